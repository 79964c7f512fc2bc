#!/usr/bin/env bash
# Makes (once) and keeps a minimal Debian root that stands for a reader's desktop: X, GL, the X
# client libraries, fonts, zlib and libstdc++, and nothing of Qt. Portable books must open there.
#   reader_root.sh <root folder> [suite] [more packages]
# The suite is Debian 12 (bookworm) unless named: bullseye (Debian 11) has an older C library and
# freetype than the machine books are built on. More packages (one argument, separated by spaces)
# make a root for another desktop, say one with the MIME database and the tools that open files.
# A root whose stamp names another package list, or that was never finished, is made again. Exits
# 77 with one "SKIPPED: ..." line when this machine cannot make it (not root, no debootstrap, no
# archive).
set -euo pipefail

# What a reader's desktop is assumed to have, beside minbase (which brings glibc). The point of the
# root is what is missing: any Qt, and what portable books carry for desktops that lack it too:
# the xcb-util helpers (icccm, image, keysyms, render-util, util) and the MIME database
# (shared-mime-info, without which the engine would take a page for a download and show nothing).
packages="xvfb
libgl1 libegl1 libgbm1 libdrm2 libgl1-mesa-dri
libx11-6 libx11-xcb1 libxcb1
libxcb-glx0 libxcb-randr0 libxcb-render0 libxcb-shape0 libxcb-shm0 libxcb-sync1 libxcb-xfixes0
libxcb-xkb1
libxext6 libxrender1 libxrandr2 libxcomposite1 libxdamage1 libxfixes3 libxtst6 libxi6
fontconfig fonts-dejavu-core libfreetype6
zlib1g libstdc++6"
suite=${2:-bookworm}
if [ -n "${3:-}" ]; then packages="$packages
$3"; fi
mirror=http://deb.debian.org/debian
arch=amd64
reader=reader

fail() { echo "FAILED: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

[ $# -ge 1 ] && [ $# -le 3 ] || { echo "usage: $0 <root folder> [suite] [more packages]" >&2; exit 2; }
root=$(realpath -m "$1")
stamp_file=$root/.ebook-reader-root
package_list=$(tr -s ' \n' ' ' <<<"$packages" | sed 's/ *$//')
stamp="suite=$suite
mirror=$mirror
arch=$arch
user=$reader
packages=$package_list"

# Qt anywhere but in the reader's home, where portable books unpack their own.
qt_files() {
  find "$1" -xdev -path "$1/home" -prune -o -name 'libQt6*' -print | head -n 5
}

complete() {
  [ -f "$stamp_file" ] && [ "$(cat "$stamp_file")" = "$stamp" ] && [ -x "$root/usr/bin/Xvfb" ] &&
    grep -q "^$reader:" "$root/etc/passwd" && [ -d "$root/home/$reader" ] &&
    [ -z "$(qt_files "$root")" ]
}

[ "$(id -u)" -eq 0 ] || skip "making the reader's root needs root (this is user $(id -un))"
[ "$(dpkg --print-architecture 2>/dev/null || uname -m)" = amd64 ] ||
  skip "the reader's root is for amd64; this machine is $(uname -m)"
mkdir -p "$(dirname "$root")"
# One maker at a time; the run script takes the same lock while it uses the root.
exec 9>"$root.lock"
flock 9

if complete; then
  echo "$root: the reader's root is there already ($(du -sh --one-file-system "$root" | cut -f1))"
  exit 0
fi

if ! command -v debootstrap >/dev/null; then
  command -v apt-get >/dev/null || skip "no debootstrap, and no apt-get to install it"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 debootstrap \
    >/dev/null 2>&1 || skip "no debootstrap, and apt-get could not install it"
fi
unshare --mount --propagation private true 2>/dev/null ||
  skip "this machine lets no process have mounts of its own (a container without the right?)"
wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$suite/Release" 2>/dev/null ||
  skip "Debian's archive ($mirror) is not reachable from this machine"

# Never follow a mount out of a root when removing it: a run that died could have left one only
# in its own mount namespace, but a hand-made one would take the host's files with it.
remove_root() {
  local folder=$1
  if findmnt -rn -o TARGET | grep -q "^$folder\(/\|$\)"; then
    fail "$folder has something mounted in it; unmount it first"
  fi
  rm -rf --one-file-system "$folder"
}
for left in "$root".new-* "$root".old-*; do
  if [ -e "$left" ]; then remove_root "$left"; fi
done

new=$root.new-$$
trap 'remove_root "$new" 2>/dev/null || true' EXIT
started=$(date +%s)
echo "$root: making the reader's root with debootstrap ($suite, $arch, minbase) ..."
# debootstrap mounts /proc and /sys in the root while it works: in a namespace of its own they go
# with it, even when it is killed.
bootstrap() {
  unshare --mount --propagation private \
    debootstrap --variant=minbase --arch="$arch" --include="${package_list// /,}" \
    "$suite" "$new" "$mirror" >"$root.debootstrap.log" 2>&1
}
# A download that fails half way is tried once more; one that fails again is the network's fault,
# not the book's, and the test is skipped saying so.
if ! bootstrap && ! { remove_root "$new" && bootstrap; }; then
  tail -n 30 "$root.debootstrap.log" >&2
  if [ -f "$new/debootstrap/debootstrap.log" ]; then
    tail -n 30 "$new/debootstrap/debootstrap.log" >&2
  fi
  if grep -qiE "couldn't download|failed getting|temporary failure|connection (refused|timed out)" \
    "$root.debootstrap.log" "$new/debootstrap/debootstrap.log" 2>/dev/null; then
    skip "debootstrap could not download from $mirror twice (log: $root.debootstrap.log)"
  fi
  fail "debootstrap did not make the root (log: $root.debootstrap.log)"
fi
chroot "$new" useradd --create-home --shell /bin/sh "$reader" ||
  fail "could not make the user $reader in the root"
# Leave no downloaded packages behind: they double the root's size.
rm -rf "$new"/var/cache/apt/archives/*.deb

qt=$(qt_files "$new")
[ -z "$qt" ] || fail "the reader's root holds Qt, which it must not:
$qt"
[ -x "$new/usr/bin/Xvfb" ] || fail "the reader's root has no Xvfb"

printf '%s\n' "$stamp" >"$new/.ebook-reader-root"
if [ -e "$root" ]; then
  mv "$root" "$root.old-$$"
  remove_root "$root.old-$$"
fi
mv "$new" "$root"
trap - EXIT
echo "$root: made in $(($(date +%s) - started)) s, $(du -sh --one-file-system "$root" | cut -f1)," \
  "$(chroot "$root" dpkg-query -W -f '.\n' | wc -l) packages, user $reader" \
  "(uid $(chroot "$root" id -u "$reader"))"
