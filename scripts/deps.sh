# shellcheck shell=bash
# What a fresh Debian machine needs to build, package and test the game.
# Sourced by play.sh, test.sh and the scripts.
# To build and play:
game_packages=(cmake ninja-build g++ pkg-config libasound2-dev)
# To build the Debian package besides: dpkg-shlibdeps (dpkg-dev) for its
# dependencies, and file, which CPack's Debian generator runs on every file.
deb_packages=("${game_packages[@]}" dpkg-dev file)
# To build and run every test besides: GoogleTest, libvterm for the pseudo-terminal
# tests, man for the manual pages, lintian, desktop-file-validate and appstreamcli
# (with its compose addon, which makes a software centre's catalogue entry)
# for the package and its desktop files, clang and its runtime libraries for the
# fuzz targets, localedef and its locale sources for the tests of terminals that
# are not UTF-8.
trulen_packages=("${deb_packages[@]}" libgtest-dev libvterm-dev man-db lintian desktop-file-utils appstream appstream-compose
    clang libclang-rt-dev locales)

# ensure_packages [--game|--deb|--only] [EXTRA...]: the test list (or with --game
# the game's alone, with --deb the package's, with --only none) plus EXTRA. As root the missing ones
# are installed; otherwise the command that installs them is printed.
ensure_packages() {
    local missing=() p list=("${trulen_packages[@]}")
    case "${1:-}" in
        --game) list=("${game_packages[@]}"); shift ;;
        --deb) list=("${deb_packages[@]}"); shift ;;
        --only) list=(); shift ;;
    esac
    for p in "${list[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
    elif command -v sudo >/dev/null 2>&1; then
        echo "Missing packages. Run:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}
