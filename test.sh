#!/usr/bin/env bash
# Builds everything and runs every test: once normally, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages
jobs="$(nproc)"

run_suite() {
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -G Ninja -DTRULEN_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== build and tests"
run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== build and tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite "$here/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRULEN_SANITIZE=ON
# The fuzz targets' seeds ran above as unit tests; here each target searches
# on for a few seconds (libFuzzer needs clang; without it the round is left out).
echo "== fuzz targets, a short bounded round each"
if command -v clang++ >/dev/null 2>&1; then
    "$here/scripts/fuzz.sh" 5 500000
else
    echo "clang++ not found: no fuzz round"
fi
