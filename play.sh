#!/usr/bin/env bash
# Builds the game when needed and starts it in data/, next to its level file,
# or in the folder given (one's own levels: a trulen.dat of one's own there).
#
#   ./play.sh [FOLDER]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
folder="${1:-$here/data}"
[ -d "$folder" ] || { echo "play.sh: there is no folder $folder" >&2; exit 2; }
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages --game
cmake -S "$here" -B "$here/build-play" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRULEN_TESTS=OFF >/dev/null
cmake --build "$here/build-play" --target trulen >/dev/null
cd "$folder"
exec "$here/build-play/trulen"
