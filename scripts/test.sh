#!/usr/bin/env bash
# Installs everything, then builds and runs every test three ways:
#   1. Release build: all unit and end-to-end tests;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build: all unit tests;
#   3. ThreadSanitizer build: the sample-ring and pipeline tests.
# The tests get a virtual display (Xvfb + openbox) and a JACK dummy server.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
builds="${ZUN_BUILD_ROOT:-$here/build}"
jobs="$(nproc)"

"$here/scripts/install-deps.sh" --tests

configure_and_build() {   # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

source "$here/scripts/test-services.sh"

echo "== Release build ($SECONDS s)"
configure_and_build "$builds/release"
(cd "$builds/release" && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build ($SECONDS s)"
configure_and_build "$builds/asan" -DZUN_SANITIZE=address,undefined -DZUN_BUILD_BENCH=OFF
(cd "$builds/asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs" --timeout 900 -LE e2e)

echo "== ThreadSanitizer build: rings and pipeline ($SECONDS s)"
cmake -S "$here" -B "$builds/tsan" -DCMAKE_BUILD_TYPE=Release -DZUN_SANITIZE=thread -DZUN_BUILD_BENCH=OFF >/dev/null
cmake --build "$builds/tsan" -j "$jobs" --target pipeline_tests
(cd "$builds/tsan" && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" --timeout 900 -L pipeline -LE e2e)

echo "== all tests passed ($SECONDS s)"
