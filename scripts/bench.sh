#!/usr/bin/env bash
# Builds the game and its benchmark in a Release build of their own and runs
# the benchmark: the game driven through a pseudo-terminal, one table of
# figures on standard output. Extra arguments go to the benchmark
# (--moves N, --idle SECONDS, --levels FILE, --level-tool PATH, --game PATH,
# --echo PATH, --part escape for the lone-Esc rows alone, --size COLUMNSxROWS:
# the terminal, 80x24 unless given).
# Exits 1 when a figure misses its target.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TRULEN_BENCH_BUILD:-$root/build-bench}"
# shellcheck source=scripts/deps.sh
source "$root/scripts/deps.sh"
# strace counts the game's write calls once more, beside its own counter.
ensure_packages strace
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRULEN_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target bench_game >/dev/null
exec "$build/tests/bench/bench_game" "$@"
