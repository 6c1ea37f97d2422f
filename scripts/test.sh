#!/usr/bin/env bash
# Installs everything, then builds and runs every test three ways:
#   1. Release build: all unit and end-to-end tests;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build: all unit tests;
#   3. ThreadSanitizer build (clang): every test labelled `threads`, that is
#      every test that runs code on several threads at once.
# The tests get a virtual display (Xvfb + openbox) and a JACK dummy server
# (ZUN_DISPLAY and ZUN_JACK_NAME choose them; see scripts/test-services.sh).
# Every test must pass the first time: nothing is retried.
# Every stage runs even when an earlier one fails; the exit code says whether all passed.
# ZUN_JOBS caps parallel builds and tests (default: the number of cores).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
builds="${ZUN_BUILD_ROOT:-$here/build}"
jobs="${ZUN_JOBS:-$(nproc)}"
failed=()

"$here/scripts/install-deps.sh" --tests || exit 1

configure_and_build() {   # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

# Each stage's output also goes to a log of its own, and each ctest run writes a
# JUnit report, so that the end of the output can say what failed and why: a
# CI log is often read from its tail.
logs="$builds/logs"
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.xml

stage() {   # name, command...
    local name="$1"; shift
    local log="$logs/$(echo "$name" | tr -c 'A-Za-z0-9\n' '_' | cut -c1-40).log"
    echo "== $name ($SECONDS s)"
    "$@" 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=("$name")
}

# ctest with a JUnit report in the logs folder; label is the report's name.
run_ctest() {   # report, ctest args...
    local report="$1"; shift
    ctest --output-junit "$logs/$report.xml" "$@"
}

summarise_failures() {
    echo "== What failed"
    python3 "$here/scripts/failure-summary.py" "$logs"
}

source "$here/scripts/test-services.sh"

# The benchmarks are measurements, not tests: CI builds what the tests need.
release_tests() {
    configure_and_build "$builds/release" -DZUN_BUILD_BENCH=OFF || return 1
    cd "$builds/release" || return 1
    local status=0
    run_ctest release-unit --output-on-failure -j "$jobs" --timeout 600 -LE e2e || status=1
    run_ctest release-e2e --output-on-failure --timeout 600 -L e2e || status=1
    return $status
}

asan_tests() {
    configure_and_build "$builds/asan" -DZUN_SANITIZE=address,undefined -DZUN_BUILD_BENCH=OFF || return 1
    cd "$builds/asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        run_ctest asan --output-on-failure -j "$jobs" --timeout 900 -LE "e2e|soak"
}

# The test programs that hold tests labelled `threads`.
threads_targets=(core_tests pipeline_tests app_tests effects_tests talk_tests)

tsan_tests() {
    # GCC 12's ThreadSanitizer crashes once JUCE's X windowing starts; clang's
    # does not. Test lists are read when ctest runs, under the same address-space
    # layout as the tests: ThreadSanitizer refuses some randomised layouts.
    CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$builds/tsan" -DCMAKE_BUILD_TYPE=Release -DZUN_SANITIZE=thread \
          -DZUN_BUILD_BENCH=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null \
        && cmake --build "$builds/tsan" -j "$jobs" --target "${threads_targets[@]}" || return 1
    local fixed_layout=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi
    cd "$builds/tsan" && TSAN_OPTIONS=halt_on_error=1 \
        "${fixed_layout[@]}" ctest --output-junit "$logs/tsan.xml" --output-on-failure -j "$jobs" --timeout 900 -L threads
}

stage "Release build" release_tests
stage "AddressSanitizer + UndefinedBehaviorSanitizer build" asan_tests
stage "ThreadSanitizer build: every cross-thread test" tsan_tests

if [ ${#failed[@]} -ne 0 ]; then
    summarise_failures
    echo "== FAILED: ${failed[*]} ($SECONDS s)"
    exit 1
fi
echo "== all tests passed ($SECONDS s)"
