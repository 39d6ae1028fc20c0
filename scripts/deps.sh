# What a fresh Debian machine needs to build and test the game. Sourced by
# play.sh and test.sh.
# To build and play:
game_packages=(cmake ninja-build g++ pkg-config libasound2-dev)
# To build and run every test besides: GoogleTest, libvterm for the pseudo-terminal
# tests, man and dpkg-shlibdeps for the install and package tests, clang and its
# runtime libraries for the fuzz targets, localedef and its locale sources for
# the tests of terminals that are not UTF-8.
trulen_packages=("${game_packages[@]}" libgtest-dev libvterm-dev man-db dpkg-dev clang libclang-rt-dev locales)

# ensure_packages [--game] [EXTRA...]: the test list (or with --game the game's
# alone) plus EXTRA.
ensure_packages() {
    local missing=() p list=("${trulen_packages[@]}")
    if [ "${1:-}" = "--game" ]; then
        list=("${game_packages[@]}")
        shift
    fi
    for p in "${list[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Run:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}
