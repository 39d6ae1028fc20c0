#!/usr/bin/env bash
# Builds everything and runs every test: once normally (g++, the compiler the
# package is built with), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short round of each fuzz target.
#
# The sanitizer run is built with clang, which compiles the sanitizers many
# times faster than g++ does; the fuzz targets have a clang tree of their own
# (build-fuzz/), since the coverage feedback they need in the game's code
# would slow the sanitizer run's tests several times over. Without clang the
# sanitizer run is g++'s and the fuzz round is left out. The trees build side
# by side, and the two test runs run side by side, each log shown whole when
# its run has ended.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages
jobs="$(nproc)"
normal="$here/build"
sanitize="$here/build-sanitize"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

stage() { printf '== %s (%d s)\n' "$1" "$SECONDS"; }

# configure DIR ARGS...: quiet but for what CMake warns of (a game without sound, say).
configure() {
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -G Ninja -DTRULEN_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# logged NAME COMMAND...: the command's output goes to $logs/NAME; what the
# compiler said besides the progress lines is shown in any case, the whole log
# on failure.
logged() {
    local log="$logs/$1"
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "-- $(basename "$log") FAILED:"
        cat "$log"
        return 1
    fi
    if grep -vq '^\[[0-9]*/[0-9]*\] \|^ninja: no work to do' "$log"; then
        echo "-- $(basename "$log"):"
        grep -v '^\[[0-9]*/[0-9]*\] \|^ninja: no work to do' "$log"
    fi
}

# run_tests NAME DIR [CTEST ARGS...]: the run's log goes to $logs/NAME.
run_tests() {
    local name="$1" dir="$2"; shift 2
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@") >"$logs/$name.tests" 2>&1
}

# wait_all PID...: waits for every one, fails when any failed.
wait_all() {
    local pid status=0
    for pid in "$@"; do wait "$pid" || status=1; done
    return "$status"
}

sanitize_args=(-DTRULEN_SANITIZE=ON)
fuzz=no
if command -v clang++ >/dev/null 2>&1; then
    sanitize_args+=(-DCMAKE_CXX_COMPILER=clang++)
    fuzz=yes
fi

stage "configure and build: normal, sanitizers, fuzz targets"
configure "$normal" &
pids=($!)
configure "$sanitize" "${sanitize_args[@]}" &
wait_all "${pids[@]}" $!
logged "normal build" cmake --build "$normal" -j "$jobs" &
pids=($!)
logged "sanitizer build" cmake --build "$sanitize" -j "$jobs" &
pids+=($!)
if [ "$fuzz" = yes ]; then
    logged "fuzz targets build" "$here/scripts/fuzz.sh" --build-only &
    pids+=($!)
fi
wait_all "${pids[@]}"

stage "tests, normally and under AddressSanitizer and UndefinedBehaviorSanitizer"
run_tests normal "$normal" &
tests_normal=$!
# The tests labelled builds (the Debian package, the README's commands) make builds of their
# own, whatever this tree's flags; those labelled machine use the machine's one player file
# and users under a machine-wide lock, so that a second run of them would only wait for the
# first: the normal run runs both kinds.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests sanitizers "$sanitize" -LE 'builds|machine' &
tests_sanitize=$!
status=0
wait "$tests_normal" || status=1
echo "-- tests, normal build:"
cat "$logs/normal.tests"
wait "$tests_sanitize" || status=1
echo "-- tests under AddressSanitizer and UndefinedBehaviorSanitizer:"
cat "$logs/sanitizers.tests"
[ "$status" -eq 0 ]

# The fuzz targets' seeds ran above as unit tests; here each target searches
# on for a few seconds.
stage "fuzz targets, a short bounded round each"
if [ "$fuzz" = yes ]; then
    "$here/scripts/fuzz.sh" 5 500000
else
    echo "clang++ not found: no fuzz round"
fi
stage "all tests passed"
