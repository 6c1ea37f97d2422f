#!/usr/bin/env bash
# Ten-minute files through the program's whole file load, into fresh and into reused memory.
#
#   bench/mp3/long_loads.sh [BUILD_DIR] [PASSES]
#
# Makes a 10-minute 44.1 kHz stereo 16-bit WAV (sox) and a 192 kbps MP3 of it (lame) in a
# temporary folder, then runs file_load_passes from BUILD_DIR (default: build/release) on
# each, with fresh memory every pass and with reused memory (--reused), PASSES passes
# each (default 7), pinned to one core (ZUN_BENCH_CPU, default the last one). A pass is
# the time from the chooser's result to the first block the processing step reads:
# AudioFileSource::decode, install, readNextBlock. Prints, for the passes after the first
# (whose file read may still come from disk), the median wall time and the median CPU
# time of the loading thread, and their ratios of fresh to reused. The loading thread's
# time is the steadier on a busy machine; the wall time counts a page prefault thread
# only where it holds the loading thread up. Give it two cores (e.g. taskset -c 6,7,
# with ZUN_BENCH_CPU=6,7), as a desktop has cores to spare for that thread. Not part of CI.
set -euo pipefail
build=${1:-build/release}
passes=${2:-7}
load="$build/bench/mp3/file_load_passes"
[[ -x "$load" ]] || { echo "no $load: build the benchmarks first" >&2; exit 1; }
for tool in sox lame taskset python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
cpu=${ZUN_BENCH_CPU:-$(( $(nproc) - 1 ))}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -b 16 "$work/ten_minutes.wav" synth 600 pinknoise sine 300-3000 gain -8 2>/dev/null
lame --quiet -b 192 "$work/ten_minutes.wav" "$work/ten_minutes.mp3"

for file in ten_minutes.wav ten_minutes.mp3; do
    fresh=$(taskset -c "$cpu" "$load" --times "$work/$file" "$passes" | tail -n +3)
    reused=$(taskset -c "$cpu" "$load" --reused --times "$work/$file" "$passes" | tail -n +3)
    python3 - "$file" "$fresh" "$reused" <<'PY'
import statistics, sys
name = sys.argv[1]
fresh, reused = ([[float(x) for x in line.split()] for line in arg.splitlines()] for arg in sys.argv[2:4])
line = []
for column, what in ((0, "wall"), (1, "loading thread's CPU")):
    f, r = statistics.median(p[column] for p in fresh), statistics.median(p[column] for p in reused)
    line.append("%s time: fresh memory %.1f ms, reused memory %.1f ms, fresh / reused %.2f" % (what, f, r, f / r))
print("%s (median of %d passes each): %s" % (name, len(fresh), "; ".join(line)))
PY
done
