#!/usr/bin/env bash
# Whole-file decoding speed against ffmpeg and mpg123, on one core.
#
#   bench/mp3/run_vs_ffmpeg.sh [BUILD_DIR] [ROUNDS]
#
# Makes three files from one 60-second stereo signal (sox, lame, twolame) in a temporary
# folder: MPEG-1 layer III at 44.1 kHz and 192 kbps, MPEG-1 layer II at 44.1 kHz and
# 256 kbps, and MPEG-2 layer III at 22.05 kHz and 64 kbps. Then compare_decoders.py times
# mp3_decode_passes from BUILD_DIR (default: build; configure it as Release) against
# `mpg123 -t` and `ffmpeg -threads 1 ... -f null -` on each: every tool pinned to the same
# core and charged its CPU time, the tools interleaved round by round, each tool's start-up taken out by timing a
# one-pass run against a ten-pass run, and medians reported beside best passes (see
# compare_decoders.py). ROUNDS defaults to 7. ZUN_BENCH_CPU picks the core (default: the
# last one); ZUN_MP3_TSV names a file that gets one tab-separated line per file (for
# bench/report.sh). A ratio above 1 means this decoder is faster. When BUILD_DIR also holds
# file_load_passes (built with the program's libraries), the program's whole file load
# joins the same rounds, with fresh memory every pass and with reused memory.
#
# Not part of CI: it takes a few minutes and needs an idle machine to mean anything.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build=${1:-build}
rounds=${2:-7}
ours="$build/bench/mp3/mp3_decode_passes"
[[ -x "$ours" ]] || { echo "no $ours: build the benchmarks first" >&2; exit 1; }
for tool in sox lame twolame ffmpeg ffprobe mpg123 taskset python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 pinknoise sine 300-3000 gain -8 2>/dev/null
lame --quiet -b 192 "$work/in.wav" "$work/layer3_44100_192k.mp3"
twolame --quiet -b 256 "$work/in.wav" "$work/layer2_44100_256k.mp2"
lame --quiet -b 64 --resample 22.05 "$work/in.wav" "$work/mpeg2_layer3_22050_64k.mp3"

load=()
[[ -x "$build/bench/mp3/file_load_passes" ]] && load=(--load "$build/bench/mp3/file_load_passes")
python3 "$here/compare_decoders.py" --ours "$ours" --rounds "$rounds" ${ZUN_MP3_TSV:+--tsv "$ZUN_MP3_TSV"} \
    "${load[@]}" \
    --cpu "${ZUN_BENCH_CPU:-$(( $(nproc) - 1 ))}" \
    "$work/layer3_44100_192k.mp3" "$work/layer2_44100_256k.mp2" "$work/mpeg2_layer3_22050_64k.mp3"
