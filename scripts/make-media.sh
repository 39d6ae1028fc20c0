#!/usr/bin/env bash
# Makes the pictures kept in the repository from their sources: the icon's
# PNG sizes from packaging/icons/trulen.svg, and the screenshot of the title
# picture (packaging/screenshots/title.png) from the running game, as the
# end-to-end tests' pseudo-terminal shows it. Run it after changing the icon or
# the title picture, and commit what it changed.
#
#   scripts/make-media.sh [build-folder]     (default: build/ in the source tree)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages librsvg2-bin fonts-dejavu-core
build="${1:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target trulen-title-svg >/dev/null
for size in 64 128; do
    rsvg-convert -w "$size" -h "$size" "$here/packaging/icons/trulen.svg" -o "$here/packaging/icons/trulen-$size.png"
done
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
"$build/tests/trulen-title-svg" "$work/title.svg"
mkdir -p "$here/packaging/screenshots"
rsvg-convert "$work/title.svg" -o "$here/packaging/screenshots/title.png"
echo "made packaging/icons/trulen-64.png, trulen-128.png and packaging/screenshots/title.png"
