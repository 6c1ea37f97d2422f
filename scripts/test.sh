#!/usr/bin/env bash
# Installs everything, then builds and runs every test four ways:
#   1. Release build: every target of the default configuration, benchmarks
#      included; all unit and end-to-end tests, and every benchmark program
#      run once, as briefly as it can (label `bench`);
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build: all unit tests;
#   3. ThreadSanitizer build (clang): every test labelled `threads`, that is
#      every test that runs code on several threads at once;
#   4. libFuzzer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer):
#      the fuzzing harnesses, each replaying its committed corpus once.
# First of all, every C++ file is checked against .clang-format: a file out of
# style stops the run at once, by name.
# The tests get a virtual display (Xvfb + openbox) and a JACK dummy server
# (ZUN_DISPLAY and ZUN_JACK_NAME choose them; see scripts/test-services.sh).
# Every test must pass the first time: nothing is retried.
# Every stage runs even when an earlier one fails; the exit code says whether all passed.
# ZUN_JOBS caps parallel builds and tests (default: the number of cores).
#
# Where the time goes: the two sanitizer builds and the libFuzzer build compile
# in the background from the release unit tests on, at the lowest priority
# (nice 19, SCHED_IDLE), and stand still while the end-to-end tests run: even at
# the lowest priority, compilers on every core made the JACK server miss cycles,
# and the recordings of the program under test showed the gaps. Each sanitizer
# build compiles only the programs whose tests it runs, as the release build
# lists them, and afterwards every test of that list must have run there; the
# libFuzzer build compiles the harnesses alone.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
builds="${ZUN_BUILD_ROOT:-$here/build}"
jobs="${ZUN_JOBS:-$(nproc)}"
failed=()

"$here/scripts/install-deps.sh" --tests || exit 1

# ---------------------------------------------------------------- code style
cpp_files() {
    if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$here" ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c'
    else
        (cd "$here" && find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) -print | sed 's|^\./||')
    fi
}

# One clang-format run over every file (a run per file would take minutes):
# it names each file out of style on a line "FILE:LINE:COL: error: ...".
check_format() {
    local output bad
    output=$(cd "$here" && cpp_files | tr '\n' '\0' | xargs -0 clang-format-14 --dry-run --Werror 2>&1) && {
        echo "== every C++ file follows .clang-format"
        return 0
    }
    bad=$(echo "$output" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
    if [ -n "$bad" ]; then
        echo "== FAILED: $(echo "$bad" | wc -l) C++ file(s) do not follow .clang-format (clang-format-14 -i FILE mends them):"
        echo "$bad" | sed 's/^/   /'
    else
        echo "== FAILED: clang-format-14 could not check the C++ files:"
        echo "$output" | tail -20
    fi
    return 1
}
echo "== Code style ($SECONDS s)"
check_format || exit 1

# ---------------------------------------------------------------- builds
# lld links the many test programs, each holding the JUCE library, several
# times faster than the default linker.
linker=()
if command -v ld.lld >/dev/null; then linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld); fi

# The options are given in full: scripts/run.sh configures the same release
# folder without the tests. Only the release build has the benchmarks.
configure() {   # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZUN_BUILD_APP=ON -DZUN_BUILD_TESTS=ON -DZUN_BUILD_BENCH=OFF \
        -DZUN_BUILD_FUZZ=OFF "${linker[@]}" "$@" >/dev/null
}

# Each stage's output also goes to a log of its own, and each ctest run writes a
# JUnit report, so that the end of the output can say what failed and why: a
# CI log is often read from its tail.
logs="$builds/logs"
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.xml "$logs"/*.status

log_of() { echo "$logs/$(echo "$1" | tr -c 'A-Za-z0-9\n' '_').log"; }

stage() {   # name, command...
    local name="$1"; shift
    local log
    log="$(log_of "$name")"
    echo "== $name ($SECONDS s)"
    "$@" 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=("$name")
}

# A stage that runs in the background at the lowest priority, its output going
# to its log alone; collect_stage waits for it and shows the log. SCHED_IDLE
# (where the system has it) runs it only on time no other process wants, and
# gives way at once to any that wakes; everything it starts inherits both.
# Each runs in a process group of its own, which raise_background_stages puts
# back to the ordinary priority once nothing needs to go first: on a machine
# shared with other work a stage at the lowest priority would barely move.
background_stages=()
background_stage() {   # name, command...
    local name="$1"; shift
    local log
    log="$(log_of "$name")"
    echo "== $name: started in the background ($SECONDS s)"
    set -m
    (
        renice -n 19 -p "$BASHPID" >/dev/null 2>&1
        chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1
        "$@" >"$log" 2>&1
        echo $? >"$log.status"
    ) &
    set +m
    background_stages+=("$!")
}
# Sends a signal to every background stage (each its own process group):
# STOP to make them stand still, CONT to resume them.
signal_background_stages() {   # signal
    local group
    for group in "${background_stages[@]}"; do kill "-$1" -- "-$group" 2>/dev/null; done
    return 0
}
raise_background_stages() {
    local group pid
    for group in "${background_stages[@]}"; do
        for pid in $(pgrep -g "$group"); do
            chrt --other -p 0 "$pid" >/dev/null 2>&1
            renice -n 0 -p "$pid" >/dev/null 2>&1
        done
    done
    return 0
}
collect_stage() {   # name
    local name="$1" log
    log="$(log_of "$name")"
    echo "== $name ($SECONDS s)"
    cat "$log"
    [ "$(cat "$log.status" 2>/dev/null)" = 0 ] || failed+=("$name")
    rm -f "$log.status"
}

# ctest with a JUnit report in the logs folder; label is the report's name.
run_ctest() {   # report, ctest args...
    local report="$1"; shift
    ctest --output-junit "$logs/$report.xml" "$@"
}

# The ThreadSanitizer build's test lists are read when ctest runs, under the
# same address-space layout as its tests: ThreadSanitizer refuses some
# randomised layouts.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi

# ctest-list.py under the address-space layout the tests run under (below).
ctest_list() { "${fixed_layout[@]}" python3 "$here/scripts/ctest-list.py" "$@"; }

# The test programs a selection of the release build's tests needs.
programs_of() {   # ctest selection...
    ctest_list programs "$builds/release" "$@"
}

# Fails, naming them, when a program the release build lists for the
# selection did not run in the given build with as many tests.
check_all_ran() {   # build dir, what, ctest selection...
    local dir="$1" what="$2"; shift 2
    local release there
    release=$(ctest_list counts "$builds/release" "$@") || return 1
    there=$(ctest_list counts "$dir" "$@") || return 1
    [ "$release" = "$there" ] && return 0
    echo "== the $what build did not run every test program of the release build with all its tests"
    echo "   (program and number of tests; < release build, > $what build):"
    diff <(echo "$release") <(echo "$there") | grep '^[<>]' | sed 's/^/   /'
    return 1
}

summarise_failures() {
    echo "== What failed"
    python3 "$here/scripts/failure-summary.py" "$logs"
}

source "$here/scripts/test-services.sh" || { echo "== FAILED: the test services did not start ($SECONDS s)"; exit 1; }

# Everything the default configuration builds, the benchmarks included: what
# CI does not build rots.
release_build() {
    configure "$builds/release" -DZUN_BUILD_BENCH=ON && cmake --build "$builds/release" -j "$jobs"
}

release_unit_tests() {
    cd "$builds/release" && run_ctest release-unit --output-on-failure -j "$jobs" --timeout 600 -LE e2e
}

release_e2e_tests() {
    cd "$builds/release" && run_ctest release-e2e --output-on-failure --timeout 600 -L e2e
}

# The sanitizer builds leave the soak tests, which render minutes of audio, to
# the release build, the end-to-end tests, which drive the release program,
# and the benchmarks' runs once, which only show that they still run.
asan_selection=(-LE "e2e|soak|bench")
threads_selection=(-L threads)

asan_build() {
    local targets
    targets=$(programs_of "${asan_selection[@]}") || return 1
    [ -n "$targets" ] || { echo "the release build lists no test for the AddressSanitizer build"; return 1; }
    configure "$builds/asan" -DZUN_SANITIZE=address,undefined \
        && cmake --build "$builds/asan" -j "$jobs" --target $targets
}

asan_tests() {
    cd "$builds/asan" || return 1
    local status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        run_ctest asan --output-on-failure -j "$jobs" --timeout 900 "${asan_selection[@]}" -E '_NOT_BUILT$' || status=1
    check_all_ran "$builds/asan" "AddressSanitizer" "${asan_selection[@]}" || status=1
    return $status
}

# GCC 12's ThreadSanitizer crashes once JUCE's X windowing starts; clang's
# does not.

tsan_build() {
    local targets
    targets=$(programs_of "${threads_selection[@]}") || return 1
    [ -n "$targets" ] || { echo "the release build lists no test labelled threads"; return 1; }
    CC=clang-14 CXX=clang++-14 configure "$builds/tsan" -DZUN_SANITIZE=thread \
          -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
        && cmake --build "$builds/tsan" -j "$jobs" --target $targets
}

tsan_tests() {
    cd "$builds/tsan" || return 1
    local status=0
    TSAN_OPTIONS=halt_on_error=1 "${fixed_layout[@]}" \
        ctest --output-junit "$logs/tsan.xml" --output-on-failure -j "$jobs" --timeout 900 "${threads_selection[@]}" \
        || status=1
    check_all_ran "$builds/tsan" "ThreadSanitizer" "${threads_selection[@]}" || status=1
    return $status
}

# The harnesses alone (target fuzz_harnesses) with what they link: the mp3
# library, instrumented for coverage.
fuzz_build() {
    CC=clang-14 CXX=clang++-14 configure "$builds/fuzz" -DZUN_BUILD_APP=OFF -DZUN_BUILD_TESTS=OFF -DZUN_BUILD_FUZZ=ON \
          -DZUN_SANITIZE=address,undefined \
        && cmake --build "$builds/fuzz" -j "$jobs" --target fuzz_harnesses
}

fuzz_replays() {
    cd "$builds/fuzz" && run_ctest fuzz --output-on-failure -j "$jobs" --timeout 600 -L fuzz
}

stage "Release build" release_build
background_stage "AddressSanitizer + UndefinedBehaviorSanitizer build" asan_build
background_stage "ThreadSanitizer build" tsan_build
background_stage "libFuzzer build" fuzz_build
stage "Release unit tests" release_unit_tests
signal_background_stages STOP
stage "Release end-to-end tests" release_e2e_tests
signal_background_stages CONT
raise_background_stages
wait "${background_stages[@]}"
collect_stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
collect_stage "ThreadSanitizer build"
collect_stage "libFuzzer build"
[[ " ${failed[*]} " == *" AddressSanitizer + UndefinedBehaviorSanitizer build "* ]] \
    || stage "AddressSanitizer + UndefinedBehaviorSanitizer tests" asan_tests
[[ " ${failed[*]} " == *" ThreadSanitizer build "* ]] \
    || stage "ThreadSanitizer tests: every cross-thread test" tsan_tests
[[ " ${failed[*]} " == *" libFuzzer build "* ]] \
    || stage "libFuzzer harnesses: every committed corpus replayed once" fuzz_replays

if [ ${#failed[@]} -ne 0 ]; then
    summarise_failures
    echo "== FAILED: ${failed[*]} ($SECONDS s)"
    exit 1
fi
echo "== all tests passed ($SECONDS s)"
