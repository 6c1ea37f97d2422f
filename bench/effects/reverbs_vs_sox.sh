#!/usr/bin/env bash
# Every reverb stage's throughput against sox's reverb on the same input, on one core.
#
#   bench/effects/reverbs_vs_sox.sh [BUILD_DIR] [PASSES]
#
# Makes 30 s of stereo 48 kHz pink noise with a sweep (sox) in a temporary folder. Then,
# pinned to one core (ZUN_BENCH_CPU, default the last) and charged CPU time (user +
# system), least of PASSES (default 5) runs each:
#   - stage_costs from BUILD_DIR (default: build) renders the samples through "Early
#     Reverb", "Hall Reverb", "Plate Reverb", "Room Reverb" and "Mess Reverb" at their
#     defaults in 1024-frame blocks, the samples already in memory;
#   - `sox IN -t f32 /dev/null reverb` (sox's defaults), and `sox IN -t f32 /dev/null`
#     for sox's reading and writing alone, which is taken off: what is compared is sox's
#     effect against ours.
# Prints one line per stage with both as multiples of real time and the ratio sox / ours
# (above 1: ours is faster). With ZUN_SOX_TSV naming a file, also appends one
# tab-separated line per stage there: sox, stage, our CPU s, sox effect CPU s, audio s.
set -euo pipefail

build=${1:-build}
passes=${2:-5}
ours="$build/bench/report/stage_costs"
[[ -x "$ours" ]] || { echo "no $ours: build the benchmarks first" >&2; exit 1; }
for tool in sox python3 taskset; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
cpu=${ZUN_BENCH_CPU:-$(( $(nproc) - 1 ))}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=30
sox -n -r 48000 -c 2 -e floating-point -b 32 "$work/in.wav" synth $seconds pinknoise sine 300-3000 gain -8 2>/dev/null
sox "$work/in.wav" -t raw -e floating-point -b 32 "$work/in.f32"

taskset -c "$cpu" "$ours" file "$work/in.f32" "$passes" >"$work/ours.tsv"

python3 - "$work" "$cpu" "$passes" "${ZUN_SOX_TSV:-}" <<'PY'
import resource, subprocess, sys
work, cpu, passes, tsv = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def cpu_seconds(args):
    best = None
    for _ in range(passes):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(['taskset', '-c', cpu] + args, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best = t if best is None else min(best, t)
    return best

wav = work + '/in.wav'
reverb = cpu_seconds(['sox', '-q', wav, '-t', 'f32', '/dev/null', 'reverb'])
copy = cpu_seconds(['sox', '-q', wav, '-t', 'f32', '/dev/null'])
effect = max(reverb - copy, 1e-6)
lines = []
for line in open(work + '/ours.tsv'):
    _, name, ours, audio = line.rstrip('\n').split('\t')
    ours, audio = float(ours), float(audio)
    print('%-13s ours %6.0fx real time, sox reverb %5.0fx (effect alone; %.0fx whole command): sox / ours %.2f'
          % (name, audio / ours, audio / effect, audio / reverb, effect / ours))
    lines.append('\t'.join(['sox', name, '%.6f' % ours, '%.6f' % effect, '%.3f' % audio]))
if tsv:
    with open(tsv, 'a') as fh:
        fh.write('\n'.join(lines) + '\n')
PY
