#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for SECONDS seconds.
#
#   scripts/fuzz.sh SECONDS [MAX_RUNS]
#
# MAX_RUNS bounds the inputs per target as well (test.sh runs a short bounded
# round). The committed seeds in tests/fuzz/corpus/<target>/ are read, never
# written: new inputs go to build-fuzz/corpus/<target>/, and a finding (the
# input and the log) to build-fuzz/findings/. Replay a finding with
#   build-fuzz/tests/fuzz/fuzz_<target> FILE
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:?usage: scripts/fuzz.sh SECONDS [MAX_RUNS]}"
max_runs="${2:--1}"
build="${TRULEN_FUZZ_BUILD:-$here/build-fuzz}"
targets=(key_decoder terminal_input play player_file game level_text level_tool)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRULEN_FUZZ=ON -DTRULEN_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/findings"
failed=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    log="$build/findings/$target.log"
    if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -runs="$max_runs" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "$build/corpus/$target" "$here/tests/fuzz/corpus/$target" >"$log" 2>&1; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "fuzz $target: ${runs:-?} inputs in at most ${seconds}s, no finding"
    else
        echo "fuzz $target: FINDING (log: $log)"
        tail -n 40 "$log"
        failed+=("$target")
    fi
done
[ ${#failed[@]} -eq 0 ]
