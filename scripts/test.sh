#!/usr/bin/env bash
# Installs everything, then builds and runs every test three ways:
#   1. Release build: all unit and end-to-end tests;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build: all unit tests;
#   3. ThreadSanitizer build: the sample-ring and pipeline tests.
# The tests get a virtual display (Xvfb + openbox) and a JACK dummy server.
# Every stage runs even when an earlier one fails; the exit code says whether all passed.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
builds="${ZUN_BUILD_ROOT:-$here/build}"
jobs="$(nproc)"
failed=()

"$here/scripts/install-deps.sh" --tests || exit 1

configure_and_build() {   # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

stage() {   # name, command...
    local name="$1"; shift
    echo "== $name ($SECONDS s)"
    "$@" || failed+=("$name")
}

source "$here/scripts/test-services.sh"

release_tests() {
    configure_and_build "$builds/release" || return 1
    cd "$builds/release" || return 1
    local status=0
    ctest --output-on-failure -j "$jobs" --timeout 600 -LE e2e || status=1
    # The end-to-end tests run in real time against the JACK server; a
    # scheduling hiccup on a busy machine earns one more try.
    ctest --output-on-failure --timeout 600 -L e2e --repeat until-pass:2 || status=1
    return $status
}

asan_tests() {
    configure_and_build "$builds/asan" -DZUN_SANITIZE=address,undefined -DZUN_BUILD_BENCH=OFF || return 1
    cd "$builds/asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j "$jobs" --timeout 900 -LE e2e
}

tsan_tests() {
    # Test lists are read when ctest runs, under the same address-space layout
    # as the tests: ThreadSanitizer refuses some randomised layouts.
    cmake -S "$here" -B "$builds/tsan" -DCMAKE_BUILD_TYPE=Release -DZUN_SANITIZE=thread -DZUN_BUILD_BENCH=OFF \
          -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null \
        && cmake --build "$builds/tsan" -j "$jobs" --target pipeline_tests core_tests || return 1
    local fixed_layout=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi
    cd "$builds/tsan" && TSAN_OPTIONS=halt_on_error=1 \
        "${fixed_layout[@]}" ctest --output-on-failure -j "$jobs" --timeout 900 -L "pipeline|core" -LE e2e
}

stage "Release build" release_tests
stage "AddressSanitizer + UndefinedBehaviorSanitizer build" asan_tests
stage "ThreadSanitizer build: rings and pipeline" tsan_tests

if [ ${#failed[@]} -ne 0 ]; then
    echo "== FAILED: ${failed[*]} ($SECONDS s)"
    exit 1
fi
echo "== all tests passed ($SECONDS s)"
