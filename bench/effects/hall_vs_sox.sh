#!/usr/bin/env bash
# Hall engine throughput against sox's reverb on the same input, on one core.
#
#   bench/effects/hall_vs_sox.sh [BUILD_DIR]
#
# Makes 30 s of stereo 48 kHz pink noise with a sweep (sox) in a temporary folder, runs
# effects_hall_bench from BUILD_DIR (default: build) on those samples (BM_HallFile, the
# engine's defaults), and times `sox IN OUT reverb` and, for sox's file reading and
# writing alone, `sox IN OUT` (best of 5 each). Prints both engines as multiples of real
# time and the ratio ours / sox (above 1 means faster than sox).
set -euo pipefail

build=${1:-build}
bench="$build/bench/effects/effects_hall_bench"
[[ -x "$bench" ]] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
for tool in sox python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=30
sox -n -r 48000 -c 2 -e floating-point -b 32 "$work/in.wav" synth $seconds pinknoise sine 300-3000 gain -8 2>/dev/null
sox "$work/in.wav" -t raw -e floating-point -b 32 "$work/in.f32"

best_us() {
    local best=1000000000
    for _ in 1 2 3 4 5; do
        local t0 t1
        t0=$(date +%s%N)
        "$@"
        t1=$(date +%s%N)
        local us=$(( (t1 - t0) / 1000 ))
        (( us < best )) && best=$us
    done
    echo "$best"
}

sox_reverb_us=$(best_us sox "$work/in.wav" "$work/out.wav" reverb)
sox_copy_us=$(best_us sox "$work/in.wav" "$work/copy.wav")

ZUN_HALL_BENCH_FILE="$work/in.f32" "$bench" --benchmark_filter=BM_HallFile \
    --benchmark_repetitions=5 --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null

python3 - "$work/bench.json" "$sox_reverb_us" "$sox_copy_us" "$seconds" <<'PY'
import json, sys
runs = [x for x in json.load(open(sys.argv[1]))['benchmarks']
        if x['name'].startswith('BM_HallFile') and x.get('run_type') == 'iteration']
ours_ms = min(r['real_time'] for r in runs)
audio = runs[0]['audio_seconds']
sox_ms = int(sys.argv[2]) / 1000.0
copy_ms = int(sys.argv[3]) / 1000.0
secs = float(sys.argv[4])
effect_ms = max(sox_ms - copy_ms, 1e-3)
print('ours: %.1f ms for %.1f s of audio: %.0fx real time' % (ours_ms, audio, audio * 1000.0 / ours_ms))
print('sox reverb: %.1f ms whole command, %.1f ms file copy alone: %.0fx real time whole, %.0fx for the effect alone'
      % (sox_ms, copy_ms, secs * 1000.0 / sox_ms, secs * 1000.0 / effect_ms))
print('ratio sox / ours, whole command:  %.2f' % (sox_ms / ours_ms))
print('ratio sox / ours, effect alone:   %.2f' % (effect_ms / ours_ms))
PY
