#!/usr/bin/env bash
# Dropout benchmark: minutes of file playback recorded from JACK, idle and then
# with a load generator on the cores the program runs on. Not a CI test.
#   bench/dropouts/run.sh BUILD_DIR [MINUTES] [idle|load|both]
# Uses ZUN_DISPLAY and ZUN_JACK_NAME like the tests (scripts/test-services.sh).
# The loaded run pins the program and stress-ng to the last two cores and keeps
# both busy: a fully loaded two-core machine, without taking the others.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
minutes="${2:-10}"
which="${3:-both}"
out="$build/artefacts/dropouts"
python=/usr/bin/python3

source "$here/scripts/test-services.sh"

if [ "$which" = idle ] || [ "$which" = both ]; then
    echo "== idle, $minutes min"
    "$python" "$here/bench/dropouts/dropouts.py" "$build/Zunmerkvale" "$out/idle" "$minutes"
fi

if [ "$which" = load ] || [ "$which" = both ]; then
    # The last two cores this script may run on (all of the machine's, or the
    # set it was started on with taskset).
    cpus="$(python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print("%d,%d" % (c[-2], c[-1]))')"
    echo "== under load: stress-ng on cores $cpus, program pinned there, $minutes min"
    # The JACK server this script started runs on those cores too.
    for pid in "${zun_service_pids[@]}"; do
        if [ "$(ps -o comm= -p "$pid")" = jackd ]; then taskset -a -p -c "$cpus" "$pid" >/dev/null; fi
    done
    taskset -c "$cpus" stress-ng --cpu 2 --cpu-load 100 --timeout "$(( minutes * 60 + 60 ))s" >/dev/null 2>&1 &
    stress=$!
    "$python" "$here/bench/dropouts/dropouts.py" "$build/Zunmerkvale" "$out/load" "$minutes" "$cpus" || true
    kill -TERM "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
fi
