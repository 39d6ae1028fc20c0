#!/usr/bin/env bash
# Builds the Debian package of the game: a build under /usr with the
# distribution's flags as they are (as a Debian package build makes it), laid out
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
mkdir -p "$out" "$build"
out="$(cd "$out" && pwd)"
build="$(cd "$build" && pwd)"

# The distribution's hardening flags, all of them (fortify, stack protector,
# relro, bindnow), as dpkg-buildflags gives them; asked for in the source tree,
# so that the file paths in the program are mapped to paths relative to it.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The build folder is mapped away too, so that it does not matter where it is.
cxxflags="$(cd "$here" && dpkg-buildflags --get CPPFLAGS) $(cd "$here" && dpkg-buildflags --get CXXFLAGS)"
cxxflags="$cxxflags -ffile-prefix-map=$build=."
ldflags="$(cd "$here" && dpkg-buildflags --get LDFLAGS)"
# The same tree gives the same package, byte for byte: every time stamp in it
# is the last commit's (or SOURCE_DATE_EPOCH when given).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct 2>/dev/null || stat -c %Y "$here/CMakeLists.txt")"
fi
export SOURCE_DATE_EPOCH

# The build type None adds no flags of CMake's own (Release would put -O3 over
# the distribution's -O2), and the game's own hardening, which gives what these
# flags already give, stays off.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DTRULEN_TESTS=OFF -DTRULEN_HARDENING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DTRULEN_DEBIAN_LAYOUT=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
rm -rf "$build/_CPack_Packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
package="$out/trulen_${version}-1_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "build-deb.sh: no package at $package" >&2; exit 1; }
echo "$package"
