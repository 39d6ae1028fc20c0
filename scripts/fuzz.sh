#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for SECONDS seconds.
#
#   scripts/fuzz.sh SECONDS [MAX_RUNS]
#   scripts/fuzz.sh --build-only
#
# MAX_RUNS bounds the inputs per target as well (test.sh runs a short bounded
# round). As many targets run at once as there are processors. The committed
# seeds in tests/fuzz/corpus/<target>/ are read, never written: new inputs go
# to build-fuzz/corpus/<target>/, and a finding (the input and the log) to
# build-fuzz/findings/. Replay a finding with
#   build-fuzz/tests/fuzz/fuzz_<target> FILE
# TRULEN_FUZZ_BUILD names another build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:?usage: scripts/fuzz.sh SECONDS [MAX_RUNS] | --build-only}"
max_runs="${2:--1}"
build="${TRULEN_FUZZ_BUILD:-$here/build-fuzz}"
jobs="$(nproc)"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRULEN_FUZZ=ON -DTRULEN_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets
[ "$seconds" = --build-only ] && exit 0
# The list of targets is the build's (tests/fuzz/CMakeLists.txt).
mapfile -t targets <"$build/tests/fuzz/fuzz-targets.txt"

mkdir -p "$build/findings"
# One target's round; its verdict is its log's last line.
fuzz_one() {
    local target="$1" log="$build/findings/$1.log"
    mkdir -p "$build/corpus/$target"
    if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -runs="$max_runs" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "$build/corpus/$target" "$here/tests/fuzz/corpus/$target" >"$log" 2>&1; then
        local runs
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "fuzz $target: ${runs:-?} inputs in at most ${seconds}s, no finding" >"$log.verdict"
    else
        echo "fuzz $target: FINDING (log: $log)" >"$log.verdict"
    fi
}

running=0
for target in "${targets[@]}"; do
    rm -f "$build/findings/$target.log.verdict"
    fuzz_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=()
for target in "${targets[@]}"; do
    verdict="$build/findings/$target.log.verdict"
    if [ -f "$verdict" ]; then cat "$verdict"; else echo "fuzz $target: FINDING (no verdict)"; fi
    if ! grep -q 'no finding$' "$verdict" 2>/dev/null; then
        tail -n 40 "$build/findings/$target.log"
        failed+=("$target")
    fi
    rm -f "$verdict"
done
[ ${#failed[@]} -eq 0 ]
