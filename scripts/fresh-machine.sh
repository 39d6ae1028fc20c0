#!/usr/bin/env bash
# Tries the README's two commands as a new user would on a fresh machine: a
# minimal Debian root of this machine's release (minbase, git, ca-certificates)
# is made with mmdebstrap, the repository's HEAD cloned to /root/trulen in it,
# and there, as root, the test command runs to its end and the play command
# must bring up the title picture in a pseudo-terminal.
#
#   scripts/fresh-machine.sh [--keep]
#
# Everything inside runs in private mount, pid, ipc and uts namespaces with its
# own proc, sys, devpts and tmp, so nothing it mounts or starts outlives it.
# The root is removed at the end (--keep leaves it, to look into). Needs root.
# Prints what it does and the packages the test command installed; ends
# non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keep=no
[ "${1:-}" = "--keep" ] && keep=yes

say() { printf 'fresh-machine: %s\n' "$*"; }
die() { printf 'fresh-machine: %s\n' "$*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap and the namespaces)"
unshare --mount --pid --ipc --uts --fork true 2>/dev/null ||
    die "private namespaces cannot be made here (unshare --mount --pid --ipc --uts)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"
ensure_packages --only mmdebstrap git

release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[ -n "$release" ] || die "this machine's release has no code name in /etc/os-release"
head="$(git -C "$here" rev-parse HEAD)"
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
    say "note: the work tree has changes that are not committed; HEAD is tried without them"
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/trulen-fresh.XXXXXX")"
root="$work/root"
cleanup() {
    local status=$?
    # The mounts lived in the namespace alone, so nothing is mounted here;
    # --one-file-system all the same, should one have been left.
    if [ "$keep" = yes ]; then
        say "the root is kept: $root"
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The machine's own apt sources and its local apt settings (those no package
# brought), so the new root fetches from where this machine does.
sources=()
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || die "this machine has no apt sources"
options=(--aptopt='Acquire::Retries "3"')
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
    [ -f "$f" ] || continue
    dpkg-query -S "$f" >/dev/null 2>&1 || options+=(--aptopt="$f")
done

started=$SECONDS
say "making a minimal $release root in $root"
# A second try after a failed first, since the mirror may drop a connection
# that apt's own retries do not cover; mmdebstrap wants an empty target.
for try in 1 2; do
    if mmdebstrap --quiet --variant=minbase --include=git,ca-certificates "${options[@]}" \
        "$release" "$root" "${sources[@]}"; then
        break
    fi
    [ "$try" -eq 1 ] || die "mmdebstrap failed twice"
    say "mmdebstrap failed; once more"
    rm -rf --one-file-system "$root"
done
made=$SECONDS
say "root made in $((made - started)) s"
chroot "$root" dpkg-query -W -f '${Package}\n' | sort >"$work/packages-before"

say "cloning HEAD ($head) to /root/trulen"
git clone --quiet --no-checkout "$here" "$root/root/trulen"
git -C "$root/root/trulen" fetch --quiet "$here" HEAD
git -C "$root/root/trulen" checkout --quiet -B main FETCH_HEAD

# What runs inside, as pid 1 of the new pid namespace: the mounts a booted
# machine has, then the two commands in a root login's environment.
inside='
set -eu
root=$1
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
login=(chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)

echo "fresh-machine: ./test.sh in /root/trulen"
start=$(date +%s)
"${login[@]}" /bin/bash -c "cd /root/trulen && ./test.sh </dev/null"
echo "fresh-machine: ./test.sh passed in $(( $(date +%s) - start )) s"

# The play command in a terminal of 80 x 24 until the title shows; the game
# builds first, so the wait is long, but it ends as soon as the title is there.
echo "fresh-machine: ./play.sh in a pseudo-terminal"
start=$(date +%s)
log=$root/tmp/play.log
"${login[@]}" /usr/bin/script -qfec "stty cols 80 rows 24 && cd /root/trulen && exec ./play.sh" /tmp/play.log \
    </dev/null >/dev/null 2>&1 &
player=$!
seen=no
while [ $(( $(date +%s) - start )) -lt 900 ]; do
    if grep -q "Lagerhausspiel" "$log" 2>/dev/null; then seen=yes; break; fi
    kill -0 "$player" 2>/dev/null || break
    sleep 1
done
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
if [ "$seen" != yes ]; then
    echo "fresh-machine: ./play.sh showed no title; what it wrote:" >&2
    tail -c 6000 "$log" | cat -v >&2 || true
    exit 1
fi
echo "fresh-machine: ./play.sh showed the title in $(( $(date +%s) - start )) s"
'
unshare --mount --pid --ipc --uts --fork --kill-child -- /bin/bash -c "$inside" inside "$root" ||
    die "FAILED after $((SECONDS - started)) s"

chroot "$root" dpkg-query -W -f '${Package}\n' | sort >"$work/packages-after"
installed="$(comm -13 "$work/packages-before" "$work/packages-after")"
say "the root had $(wc -l <"$work/packages-before") packages; the test command installed $(printf '%s\n' "$installed" | grep -c .):"
printf '%s\n' "$installed" | paste -sd' ' | fold -s -w 100 | sed 's/^/    /'
say "passed in $((SECONDS - started)) s"
