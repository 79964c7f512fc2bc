#!/usr/bin/env bash
# The reader's package on a desktop: installed with apt in a Debian root (made by
# tests/portable/reader_root.sh with the MIME database and the tools that open files), where
#   - the desktop entry validates and is the MIME type's default application;
#   - a new book (marked by its note, named without an extension) and an old one (without the
#     note, named *.book) are both application/x-ebook-book, the bare viewer is not;
#   - each book, without its execute bit, opened as a file manager opens it (xdg-open and
#     gio open, under Xvfb), starts `ebook <book>`, which shows the book's first page (its probe
#     line and its screenshot);
#   - removing the package leaves none of its files, and the desktop forgets the type.
#   reader_desktop_test.sh <build folder> <package folder> <sample book folder> <root folder> <out>
# The root is only read: every change (the installation too) goes to an overlay of this run, in a
# mount namespace of its own. Downloaded packages are kept beside the root for the next run.
# Exits 77 with one "SKIPPED: ..." line without root, without the root folder or without
# Debian's archive.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
fail() { echo "FAILED: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

[ $# -eq 5 ] || { echo "usage: $0 <build> <packages> <sample> <root> <out>" >&2; exit 2; }
build=$(realpath "$1")
packages=$(realpath -m "$2")
sample=$(realpath "$3")
root=$(realpath -m "$4")
out=$(realpath -m "$5")
reader=reader
open_timeout=120

[ "$(id -u)" -eq 0 ] || skip "installing in a Debian root needs root (this is user $(id -un))"
[ -f "$root/.ebook-reader-root" ] ||
  skip "no desktop root in $root (reader_root.sh makes it; here it was skipped or failed)"
version=$("$build/bin/ebook-build" --version)
version=${version#ebook-build }
deb=$packages/ebook_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: the package_contents test makes it"

if [ "${EBOOK_IN_DESKTOP_NAMESPACE:-}" != 1 ]; then
  unshare --mount --pid --fork true 2>/dev/null ||
    skip "this machine lets no process have mounts and processes of its own"
  # Every mount lives in a mount namespace of this run, every process in a PID namespace that dies
  # with it.
  exec unshare --mount --propagation private --pid --fork --kill-child \
    env EBOOK_IN_DESKTOP_NAMESPACE=1 "$0" "$@"
fi

# One run at a time in this root (reader_root.sh takes the same lock to remake it).
exec 9>"$root.lock"
flock 9
rm -rf "$out"
mkdir -p "$out/upper" "$out/work" "$out/merged"
desk=$out/merged
mount -t overlay overlay -o "lowerdir=$root,upperdir=$out/upper,workdir=$out/work" "$desk"
xvfb=
stop_xvfb() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
  fi
}
# The overlay's changes (the installed Qt among them) go; the logs and screenshots stay.
finish() {
  stop_xvfb
  umount -R "$desk" 2>/dev/null || true
  rm -rf --one-file-system "$out/upper" "$out/work"
}
trap finish EXIT
mount -t proc proc "$desk/proc"
mount -t tmpfs -o mode=0755,nosuid devices "$desk/dev"
for device in null zero full random urandom tty; do
  touch "$desk/dev/$device"
  mount --bind "/dev/$device" "$desk/dev/$device"
done
mkdir -m 1777 "$desk/dev/shm"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$desk/dev/shm"
ln -s /proc/self/fd "$desk/dev/fd"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$desk/tmp"
cp /etc/resolv.conf "$desk/etc/resolv.conf"
archives=$root.apt-archives
mkdir -p "$archives/partial"
mount --bind "$archives" "$desk/var/cache/apt/archives"

in_root() { chroot "$desk" "$@"; }
uid=$(in_root id -u "$reader")
gid=$(in_root id -g "$reader")
home=/home/$reader
# As the reader, on a GNOME-like desktop (xdg-utils then asks gio), with a home of its own.
as_reader() {
  chroot --userspec="$uid:$gid" "$desk" env -i HOME="$home" USER="$reader" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 XDG_CURRENT_DESKTOP=GNOME XDG_RUNTIME_DIR=/tmp/runtime-$reader "$@"
}
install -d -o "$uid" -g "$gid" -m 0700 "$desk/tmp/runtime-$reader"

# Installed as a reader installs it: apt, with what it depends on from Debian's archive.
cp "$deb" "$desk/tmp/"
apt_in_root() {
  in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o APT::Sandbox::User=root "$@" \
    >>"$out/apt.log" 2>&1
}
if ! apt_in_root update; then
  if grep -qiE "temporary failure|could not resolve|connection (refused|timed out)|failed to fetch" \
    "$out/apt.log"; then
    skip "Debian's archive is not reachable from the root (log: $out/apt.log)"
  fi
  fail "apt-get update in the root: $(tail -n 20 "$out/apt.log")"
fi
apt_in_root install --no-install-recommends "/tmp/$(basename "$deb")" ||
  fail "apt-get install of $(basename "$deb") in the root: $(tail -n 20 "$out/apt.log")"
echo "installed $(basename "$deb") with apt in the root"
owned=$(in_root dpkg-query -L ebook | while read -r f; do [ -d "$desk$f" ] || echo "$f"; done)

in_root desktop-file-validate /usr/share/applications/ebook.desktop ||
  fail "the installed desktop entry does not validate"
default=$(as_reader xdg-mime query default application/x-ebook-book)
[ "$default" = ebook.desktop ] || fail "books open with '$default', not with ebook.desktop"

# A new book from the package's own viewer, and the same book as an older builder made it (its
# note a program's), each without its execute bit, as downloaded.
mkdir -p "$out/books"
dpkg-deb --extract "$deb" "$out/books/package"
viewer=$out/books/package/usr/libexec/ebook/ebook
"$build/bin/ebook-build" build "$sample" -o "$out/books/new" --viewer "$viewer" >/dev/null ||
  fail "ebook-build did not build the sample book"
python3 - "$out/books/new" "$out/books/old" <<'PY'
import sys
book = open(sys.argv[1], "rb").read()
note = b"EBOOK:BOOK:1\0\0\0\0"
at = book.find(note, 0, 4096)
if at < 0:
    sys.exit("the new book carries no book note near its start")
open(sys.argv[2], "wb").write(book[:at] + b"EBOOK:PROGRAM\0\0\0" + book[at + len(note):])
PY
new_book=$home/Downloads/A_new_book
old_book=$home/Downloads/An_old_one.book
install -d -o "$uid" -g "$gid" "$desk$home/Downloads"
install -o "$uid" -g "$gid" -m 0644 "$out/books/new" "$desk$new_book"
install -o "$uid" -g "$gid" -m 0644 "$out/books/old" "$desk$old_book"

type_of() { as_reader xdg-mime query filetype "$1"; }
for book in "$new_book" "$old_book"; do
  [ "$(type_of "$book")" = application/x-ebook-book ] ||
    fail "xdg-mime query filetype $book: $(type_of "$book")"
  echo "xdg-mime query filetype $book: application/x-ebook-book"
done
[ "$(type_of /usr/libexec/ebook/ebook)" != application/x-ebook-book ] ||
  fail "the bare viewer, which carries no book, is taken for a book"

display_file=$desk/tmp/display
in_root Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" \
  >"$out/xvfb.txt" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || fail "Xvfb gave no display: $(tail -n 5 "$out/xvfb.txt")"
display=:$(tr -d '\n' <"$display_file")

# The command line of the viewer that runs in the root now, if one does ("" otherwise).
viewer_command() {
  local comm
  for comm in "$desk"/proc/[0-9]*/comm; do
    if [ "$(cat "$comm" 2>/dev/null)" = ebook ]; then
      tr '\0' ' ' <"$(dirname "$comm")/cmdline" 2>/dev/null && return
    fi
  done
}

# Opens the book as a file manager does ($1: xdg-open or gio open), waits for the viewer it starts
# to end (its probe closes it after the first page), and checks what it was given and what it
# showed: its probe line and its screenshot. A problem is kept in `problems` and the run goes on,
# so that the removal is checked all the same.
problems=
open_book() {
  local how=$1 book=$2 name=$3 shot=/tmp/shot-$3.png log=$out/$3.txt waited=0 line command=
  # The opener returns when it has started the viewer, which writes to the same log.
  if ! as_reader DISPLAY="$display" QTWEBENGINE_DISABLE_SANDBOX=1 EBOOK_STARTUP_PROBE=1 \
    EBOOK_SCREENSHOT="$shot" $how "$book" >"$log" 2>&1 </dev/null; then
    problems+="
$how $book failed: $(tail -n 5 "$log")"
    return
  fi
  while :; do
    running=$(viewer_command)
    [ -z "$running" ] || command=$running
    [ -n "$running" ] || ! grep -q '^ebook: ' "$log" || break
    if [ "$waited" -ge $((open_timeout * 10)) ]; then
      problems+="
$how $book: the viewer did not end within $open_timeout s"
      return
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "$how $book started: ${command:-(ended before it was seen)}"
  if [ -n "$command" ] && [ "$command" != "ebook $book " ]; then
    problems+="
$how $book started '$command', not 'ebook $book'"
  fi
  cp "$desk$shot" "$out/shot-$name.png" 2>/dev/null || true
  line=$(grep -m1 -E '^ebook: (first page|start-up)' "$log" || true)
  case "$line" in
    *"first page complete"*"http://ebook/"*) ;;
    *) problems+="
$how $book showed no first page: ${line:-no probe line}"
      return ;;
  esac
  if ! python3 "$here/../portable/check_picture.py" "$out/shot-$name.png" fdfcf7; then
    problems+="
$how $book: the screenshot shows no page ($out/shot-$name.png)"
    return
  fi
  [ ! -x "$desk$book" ] || problems+="
$book was given its execute bit"
  echo "$how $book: ${line#ebook: }; screenshot $out/shot-$name.png"
}
open_book xdg-open "$new_book" xdg-open-new
open_book "gio open" "$old_book" gio-open-old
stop_xvfb

apt_in_root purge ebook || fail "apt-get purge ebook in the root: $(tail -n 20 "$out/apt.log")"
echo "removed it with apt"
for f in $owned; do
  [ ! -e "$desk$f" ] && [ ! -L "$desk$f" ] || fail "$f is still there after removal"
done
for folder in /usr/libexec/ebook /usr/share/doc/ebook; do
  [ ! -e "$desk$folder" ] || fail "$folder is still there after removal"
done
[ ! -e "$desk/usr/share/mime/application/x-ebook-book.xml" ] ||
  fail "the MIME database still knows application/x-ebook-book"
! grep -qs 'ebook\.desktop' "$desk/usr/share/applications/mimeinfo.cache" ||
  fail "the desktop's cache still names ebook.desktop"
[ "$(type_of "$old_book")" != application/x-ebook-book ] ||
  fail "an old book is still application/x-ebook-book after removal"
echo "nothing of the package is left"
[ -z "$problems" ] || fail "books opened from the desktop:$problems"
