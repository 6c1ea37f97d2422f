#!/usr/bin/env bash
# Frame decoder throughput against ffmpeg's mp3float decoder on one core.
#
#   bench/mp3/run_vs_ffmpeg.sh [BUILD_DIR]
#
# Makes a 60-second stereo 44.1 kHz 192 kbps file (sox + lame) in a temporary folder,
# runs mp3_frame_bench from BUILD_DIR (default: build) and times
# `ffmpeg -threads 1 -c:a mp3float -i FILE -f null -` (best of 5), then prints the ratio
# ffmpeg time / our time (above 1 means faster than ffmpeg). ffmpeg's time includes its
# process start and demuxing, so the ratio against ffmpeg decoding a 1-second file
# subtracted is printed as well.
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
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 1 pinknoise sine 300-3000 gain -8 2>/dev/null
lame --quiet -b 192 "$work/short.wav" "$work/short.mp3"

time_ffmpeg() {
    local best=1000000
    for _ in 1 2 3 4 5; do
        local t0 t1
        t0=$(date +%s%N)
        ffmpeg -v error -threads 1 -c:a mp3float -i "$1" -f null -
        t1=$(date +%s%N)
        local ms=$(( (t1 - t0) / 1000 ))
        (( ms < best )) && best=$ms
    done
    echo "$best"
}

ffmpeg_us=$(time_ffmpeg "$work/bench.mp3")
ffmpeg_short_us=$(time_ffmpeg "$work/short.mp3")

ZUN_MP3_BENCH_FILE="$work/bench.mp3" "$bench" --benchmark_filter=BM_Mp3DecodeFile \
    --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null

python3 - "$work/bench.json" "$ffmpeg_us" "$ffmpeg_short_us" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
b = [x for x in data['benchmarks'] if x['name'].startswith('BM_Mp3DecodeFile')][0]
ours_ms = b['real_time'] if b.get('time_unit') == 'ms' else b['real_time'] / 1e6
ff_ms = int(sys.argv[2]) / 1000.0
ff_short_ms = int(sys.argv[3]) / 1000.0
print('ours:   %.1f ms for %.1f s of audio (%.0fx real time)' % (ours_ms, b['audio_seconds'], b['x_realtime']))
print('ffmpeg: %.1f ms (best of 5; %.1f ms for a 1-second file)' % (ff_ms, ff_short_ms))
print('ratio ffmpeg / ours: %.2f' % (ff_ms / ours_ms))
print('ratio without ffmpeg start-up: %.2f' % ((ff_ms - ff_short_ms) / ours_ms))
PY
