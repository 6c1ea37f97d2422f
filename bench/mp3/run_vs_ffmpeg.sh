#!/usr/bin/env bash
# Frame decoder throughput against ffmpeg's mp3float decoder on one core.
#
#   bench/mp3/run_vs_ffmpeg.sh [BUILD_DIR]
#
# Makes a 60-second stereo 44.1 kHz 192 kbps file (sox + lame) in a temporary folder,
# runs mp3_frame_bench from BUILD_DIR (default: build) on it (its fastest pass), and times
# `ffmpeg -threads 1 -c:a mp3float -i FILE -f null -` (best of 5). ffmpeg's process start
# and probing cost about as much as decoding the whole minute, so it is also timed with
# -stream_loop 9 (ten passes): the difference divided by nine is its time per pass.
# Prints both ratios ffmpeg time / our time (above 1 means faster than ffmpeg).
set -euo pipefail

build=${1:-build}
bench="$build/bench/mp3/mp3_frame_bench"
[[ -x "$bench" ]] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
for tool in sox lame ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 pinknoise sine 300-3000 gain -8 2>/dev/null
lame --quiet -b 192 "$work/in.wav" "$work/bench.mp3"

time_ffmpeg() {
    local best=1000000000
    for _ in 1 2 3 4 5; do
        local t0 t1
        t0=$(date +%s%N)
        ffmpeg -v error -threads 1 "$@" -c:a mp3float -i "$work/bench.mp3" -f null -
        t1=$(date +%s%N)
        local us=$(( (t1 - t0) / 1000 ))
        (( us < best )) && best=$us
    done
    echo "$best"
}

ffmpeg_us=$(time_ffmpeg)
ffmpeg_loop_us=$(time_ffmpeg -stream_loop 9)

ZUN_MP3_BENCH_FILE="$work/bench.mp3" "$bench" --benchmark_filter=BM_Mp3DecodeFile \
    --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null

python3 - "$work/bench.json" "$ffmpeg_us" "$ffmpeg_loop_us" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
b = [x for x in data['benchmarks'] if x['name'].startswith('BM_Mp3DecodeFile')][0]
mean_ms = b['real_time'] if b.get('time_unit') == 'ms' else b['real_time'] / 1e6
ours_ms = b['best_ms']
ff_ms = int(sys.argv[2]) / 1000.0
ff_loop_ms = int(sys.argv[3]) / 1000.0
per_pass = (ff_loop_ms - ff_ms) / 9.0
print('ours:   %.1f ms best pass, %.1f ms mean, for %.1f s of audio (%.0fx real time on the mean)' % (ours_ms, mean_ms, b['audio_seconds'], b['x_realtime']))
print('ffmpeg: %.1f ms one pass, %.1f ms ten passes: %.1f ms per pass without start-up' % (ff_ms, ff_loop_ms, per_pass))
print('ratio ffmpeg / ours, whole command: %.2f' % (ff_ms / ours_ms))
print('ratio ffmpeg / ours, per pass:      %.2f' % (per_pass / ours_ms))
PY
