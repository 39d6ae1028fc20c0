#!/usr/bin/env bash
# Builds the Debian package of the game: a release build under /usr, laid out
# as Debian lays out games (/usr/games, /usr/share/games/trulen), packed by
# CPack. Prints the path of the package.
#
#   scripts/build-deb.sh [output-folder [build-folder]]
#
# Both folders default to build-deb/ in the source tree.
set -euo pipefail
# The package's modes are the install's (folders 0755, files 0644 or 0755),
# not the builder's: CPack makes some of the staging folders itself, and those
# would take a umask of 077 into the package.
umask 022
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages --deb
out="${1:-$here/build-deb}"
build="${2:-$here/build-deb}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRULEN_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DTRULEN_DEBIAN_LAYOUT=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
package="$out/trulen_${version}-1_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "build-deb.sh: no package at $package" >&2; exit 1; }
echo "$package"
