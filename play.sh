#!/usr/bin/env bash
# Builds the game when needed and starts it in data/, next to its level file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages --game
cmake -S "$here" -B "$here/build-play" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRULEN_TESTS=OFF >/dev/null
cmake --build "$here/build-play" --target trulen >/dev/null
cd "$here/data"
exec "$here/build-play/trulen"
