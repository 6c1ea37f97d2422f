#!/usr/bin/env bash
# One-command performance report: builds what it needs (Release) and prints one
# markdown table.
#
#   bash bench/report.sh [BUILD_DIR] [--quick] [--only mp3]
#
# BUILD_DIR defaults to build/release. The full run takes several minutes (each stage
# 3000 timed blocks, the decoders 5 rounds, the reverbs against sox 5 passes, the
# running program 60 s ten times); --quick takes about two (500 blocks, 2 rounds, 2
# passes, 15 s each run once); --only mp3 measures the MP3 rows alone (decoder and whole
# file loads against ffmpeg and mpg123). Run it on an idle machine, ideally pinned away from other work
# (e.g. `taskset -c 2-7 bash bench/report.sh`): the benchmarks run on the last core
# of the set it is given (ZUN_BENCH_CPU overrides). The running program is measured
# under a virtual display and a JACK dummy server (scripts/test-services.sh, with
# ZUN_DISPLAY and ZUN_JACK_NAME as for the tests). Not part of CI.
#
# Needs the test packages (bash scripts/install-deps.sh --tests) and the reference
# tools ffmpeg, mpg123, sox, lame and twolame, which it installs with apt-get when
# missing (as root).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/release"
quick=0
only=""
while (( $# )); do
    case "$1" in
        --quick) quick=1 ;;
        --only) (( $# > 1 )) || { echo "--only takes mp3" >&2; exit 2; }; only="$2"; shift ;;
        *) build="$(mkdir -p "$1" && cd "$1" && pwd)" ;;
    esac
    shift
done
[[ -z "$only" || "$only" == mp3 ]] || { echo "--only takes mp3" >&2; exit 2; }
if (( quick )); then blocks=500 rounds=2 passes=2 seconds=15 runs=1; else blocks=3000 rounds=5 passes=5 seconds=60 runs=3; fi
warmup=200

missing=()
for pair in ffmpeg:ffmpeg mpg123:mpg123 sox:sox lame:lame twolame:twolame ffprobe:ffmpeg taskset:util-linux; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
if (( ${#missing[@]} )); then
    echo "installing ${missing[*]}" >&2
    SUDO=""; [[ $(id -u) -eq 0 ]] || SUDO=sudo
    $SUDO apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
echo "building in $build" >&2
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUN_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
targets=(mp3_decode_passes file_load_passes)
[[ -n "$only" ]] || targets+=(stage_costs Zunmerkvale)
cmake --build "$build" -j"$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target "${targets[@]}" >/dev/null

# The last core this script may run on.
cpu=${ZUN_BENCH_CPU:-$(taskset -cp $$ | python3 -c '
import sys
spec = sys.stdin.read().split(":")[-1].strip()
cores = []
for part in spec.split(","):
    a, _, b = part.partition("-")
    cores += range(int(a), int(b or a) + 1)
print(max(cores))')}
export ZUN_BENCH_CPU=$cpu

out="$build/artefacts/report"
mkdir -p "$out"
rows="$out/rows.tsv"
: >"$rows"

if [[ -z "$only" ]]; then
    echo "stage costs per block ($blocks blocks after $warmup of warm-up, core $cpu)" >&2
    taskset -c "$cpu" "$build/bench/report/stage_costs" blocks "$blocks" "$warmup" >>"$rows"

    echo "reverbs against sox ($passes passes)" >&2
    ZUN_SOX_TSV="$rows" bash "$here/bench/effects/reverbs_vs_sox.sh" "$build" "$passes" >&2
fi

echo "MP3 decoder and whole file loads against ffmpeg and mpg123 ($rounds rounds)" >&2
ZUN_MP3_TSV="$rows" bash "$here/bench/mp3/run_vs_ffmpeg.sh" "$build" "$rounds" >&2

if [[ -n "$only" ]]; then
    python3 "$here/bench/report/report.py" "$rows" --cpu "$cpu" --quick "$quick"
    exit 0
fi

echo "the running program, $seconds s each: no stage once, the two lightest reverbs $runs times, and" \
     "the two heaviest $runs times, each time also on a display that reports no refresh rate" >&2
(
    # The services' clean-up waits for the servers it stops, which reports their signal:
    # the status of this part is that of the measurements alone.
    set +e
    source "$here/scripts/test-services.sh" >&2
    status=0
    measure() {     # STAGES LABEL RUN
        /usr/bin/python3 "$here/bench/report/program_cost.py" "$build/Zunmerkvale" "$out/program-$2-$3" \
            "$seconds" "$1" "$2" || status=1
    }
    measure none none 1
    for run in $(seq "$runs"); do measure light light "$run"; done
    # With and without a refresh rate in turn, so that both see the same spells of
    # the machine's other load.
    for run in $(seq "$runs"); do
        measure reverbs reverbs "$run"
        if zun_display_rate 0; then
            measure reverbs reverbs-norate "$run"
            zun_display_rate 60 || status=1
        fi
    done
    exit $status
) >>"$rows"

python3 "$here/bench/report/report.py" "$rows" --cpu "$cpu" --quick "$quick"
