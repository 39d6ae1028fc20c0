# What a fresh Debian machine needs to build and test the game. Sourced by
# play.sh and test.sh.
trulen_packages=(cmake ninja-build g++ pkg-config libgtest-dev libvterm-dev libasound2-dev man-db dpkg-dev clang libclang-rt-dev)

ensure_packages() {
    local missing=() p
    for p in "${trulen_packages[@]}" "$@"; do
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
