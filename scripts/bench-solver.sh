#!/usr/bin/env bash
# Builds the level solver's benchmark in a Release build of its own and runs
# it on one core: our hard corpus and the shipped set unless level files are
# given (--seconds T and --states S set the limits per level).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TRULEN_BENCH_BUILD:-$root/build-bench}"
# shellcheck source=scripts/deps.sh
source "$root/scripts/deps.sh"
ensure_packages
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRULEN_SANITIZE=OFF -DTRULEN_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target bench_solver >/dev/null
exec taskset -c "${TRULEN_BENCH_CORE:-1}" "$build/tests/bench/bench_solver" "$@"
