#!/usr/bin/env bash
# A portable book as a reader runs it: the whole program, the real engine, offscreen.
#   portable_book_test.sh build <ebook-build> <book folder> <book> <pieces cache>  (and <book>.lean)
#   portable_book_test.sh here <book> <work folder>
#   portable_book_test.sh replace <book> <lean book> <work folder>
#   portable_book_test.sh reader-root <book> <root folder> <work folder>
#   portable_book_test.sh reader-root-without-gl <book> <root folder> <work folder>
#   portable_book_test.sh reader-root-without-library <book> <root folder> <work folder>
#   portable_book_test.sh reader-root-noexec-cache <book> <root folder> <work folder>
#   portable_book_test.sh without-gl <lean book> <work folder>
set -euo pipefail
here=$(dirname "$(realpath "$0")")
fail() { echo "FAILED: $*" >&2; exit 1; }

# One offscreen run that ends by itself, with a cache of its own choosing; stderr kept in $2.
run() {
  local cache=$1 log=$2
  shift 2
  QT_QPA_PLATFORM=offscreen EBOOK_STARTUP_PROBE=1 XDG_CACHE_HOME=$cache \
    QT_LOGGING_RULES="qt.webenginecontext.debug=false" timeout 120 "$@" 2>"$log" ||
    fail "$* ended with $?: $(tail -n 20 "$log")"
}

# The same, to the book's first page.
start() {
  run "$@"
  grep -q 'first page complete after' "$2" || fail "${*:3} showed no first page: $(tail -n 20 "$2")"
}

# The one runtime folder in a cache, with its inode.
runtime_of() {
  local folders=("$1"/ebook/runtime-*[0-9a-f])
  if [ ${#folders[@]} -ne 1 ] || [ ! -d "${folders[0]}" ]; then
    fail "not one runtime in $1: ${folders[*]}"
  fi
  echo "${folders[0]}"
}

case $1 in
build)
  builder=$2 folder=$3 book=$4 pieces=$5
  # Packing the runtime takes minutes of one core; the pieces are kept for the next run.
  XDG_CACHE_HOME=$pieces "$builder" build "$folder" -o "$book" --portable 2>"$book.build.txt" ||
    fail "the portable build failed: $(cat "$book.build.txt")"
  # Every file of the runtime comes from a package of this system, whose licence text it carries.
  ! grep -E 'no package of this system owns|has no copyright file' "$book.build.txt" ||
    fail "the portable build could not find the licence of a runtime file"
  "$builder" licences "$book" >"$book.licences.txt" || fail "ebook-build licences failed"
  tab=$'\t'
  for line in "^ebook${tab}MIT\$" "^libqt6core6${tab}.*LGPL-3" \
    "^libqt6webenginecore6${tab}.*LGPL-3.*BSD-3-clause" "^libicu[0-9]+${tab}.*MIT" \
    "^libnss3${tab}.*MPL-2\\.0"; do
    grep -Eq "$line" "$book.licences.txt" ||
      fail "ebook-build licences has no line matching $line: $(cat "$book.licences.txt")"
  done
  size=$(stat -c %s "$book")
  echo "portable book: $size bytes"
  [ "$size" -le 100000000 ] || fail "the portable book has $size bytes, more than 100 MB"
  # The builder reads it as any book: its records follow the launcher and its runtime.
  "$builder" verify "$book" >/dev/null || fail "ebook-build verify refuses the portable book"
  "$builder" list "$book" | grep -q 'XSE1.KUVE' || fail "ebook-build list shows no settings"
  # A byte changed inside its runtime: verify names the damaged file, and a first start says the
  # book is damaged, leaving nothing in the cache.
  damaged=$book.damaged
  damaged_name=$(basename "$damaged")
  cp "$book" "$damaged"
  # Every bit of the byte flipped: a fixed value may be the one already there.
  old=$(od -A n -t u1 -j 40000000 -N 1 "$damaged" | tr -d ' ')
  printf "\\$(printf '%03o' $((255 - old)))" | dd of="$damaged" bs=1 seek=40000000 conv=notrunc status=none
  if "$builder" verify "$damaged" >"$damaged.verify" 2>&1; then
    fail "ebook-build verify takes a book whose runtime is damaged"
  fi
  grep -q "the book's runtime is damaged: piece .* does not unpack to its hash" "$damaged.verify" ||
    fail "verify of the damaged runtime: $(cat "$damaged.verify")"
  rm -rf "$damaged.cache"
  if QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$damaged.cache timeout 120 "$damaged" \
    2>"$damaged.start"; then
    fail "a book whose runtime is damaged started"
  fi
  grep -q "^ebook: $damaged_name is damaged or incomplete (part of the viewer it carries: .*, piece [0-9]* of [0-9]*). Download or copy it again.$" \
    "$damaged.start" || fail "the damaged book's start: $(cat "$damaged.start")"
  grep -q "^For the book's author: that piece does not unpack to the bytes its SHA-256 names" \
    "$damaged.start" || fail "the damaged book's start gives no detail: $(cat "$damaged.start")"
  [ -z "$(find "$damaged.cache/ebook" -mindepth 1 -not -name '*.lock')" ] ||
    fail "a damaged runtime left files in the cache: $(ls -A "$damaged.cache/ebook")"
  # Cut short, as a broken download is, inside its runtime and inside its pages: it says so and
  # unpacks nothing.
  size=$(stat -c %s "$book")
  for cut in $((size / 2)) $((size - 1000)); do
    head -c "$cut" "$book" >"$damaged" && chmod +x "$damaged"
    rm -rf "$damaged.cache"
    if QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$damaged.cache timeout 120 "$damaged" \
      2>"$damaged.start"; then
      fail "a book cut short at byte $cut of $size started"
    fi
    grep -q "^ebook: $damaged_name is damaged or incomplete (it ends after [0-9]* MB, inside .*). Download or copy it again.$" \
      "$damaged.start" || fail "the book cut short at byte $cut: $(cat "$damaged.start")"
    [ ! -e "$damaged.cache/ebook" ] || [ -z "$(find "$damaged.cache/ebook" -mindepth 1 -not -name '*.lock')" ] ||
      fail "a book cut short unpacked into the cache: $(ls -A "$damaged.cache/ebook")"
    echo "cut short at byte $cut of $size: $(head -n 1 "$damaged.start")"
  done
  rm -rf "$damaged" "$damaged".*
  # Its lean twin, for the steps that compare or replace.
  "$builder" build "$folder" -o "$book.lean" >/dev/null
  ;;
here)
  book=$2 work=$3
  rm -rf "$work" && mkdir -p "$work"
  cp "$book" "$work/book"
  cache=$work/cache
  # First start: the runtime is unpacked, private, and the viewer shows the book's first page.
  start "$cache" "$work/first.txt" "$work/book"
  runtime=$(runtime_of "$cache")
  [ "$(stat -c %a "$runtime")" = 700 ] || fail "the runtime folder is not private"
  [ "$(stat -c %U "$runtime")" = "$(id -un)" ] || fail "the runtime folder is not the reader's"
  made=$(stat -c %i "$runtime")
  # A later start takes it as it is.
  start "$cache" "$work/later.txt" "$work/book"
  [ "$(stat -c %i "$runtime")" = "$made" ] || fail "a later start made the runtime again"
  # The book is the file started, wherever it lies: the same runtime serves a moved copy.
  mkdir "$work/elsewhere" && mv "$work/book" "$work/elsewhere/moved book"
  start "$cache" "$work/moved.txt" "$work/elsewhere/moved book"
  [ "$(stat -c %i "$runtime")" = "$made" ] || fail "a moved book made the runtime again"
  # An altered library is never used: the runtime is made again and the book still opens.
  cp "$runtime/lib/libQt6Core.so.6" "$work/libQt6Core.so.6"
  printf 'x' >>"$runtime/lib/libQt6Core.so.6"
  start "$cache" "$work/altered.txt" "$work/elsewhere/moved book"
  runtime=$(runtime_of "$cache")
  cmp -s "$runtime/lib/libQt6Core.so.6" "$work/libQt6Core.so.6" || fail "an altered runtime was used"
  echo "first start: $(grep -o 'after [0-9]* ms' "$work/first.txt"), later start:" \
    "$(grep -o 'after [0-9]* ms' "$work/later.txt")"
  ;;
replace)
  # The self-replacement acts on the book files: a portable book placed as TEMP0A0.EXE beside an
  # installed copy writes itself over that copy and starts it with deltemp, which removes it.
  book=$2 lean=$3 work=$4
  rm -rf "$work" && mkdir -p "$work"
  cp "$lean" "$work/installed-book"
  cp "$book" "$work/TEMP0A0.EXE"
  # The replacer ends before any page of its own has loaded.
  run "$work/cache" "$work/replacer.txt" "$work/TEMP0A0.EXE" "$work/installed-book"
  for _ in $(seq 600); do
    [ -e "$work/TEMP0A0.EXE" ] || break
    sleep 0.1
  done
  [ ! -e "$work/TEMP0A0.EXE" ] || fail "the restarted copy did not remove TEMP0A0.EXE"
  cmp -s "$book" "$work/installed-book" || fail "the installed copy is not the portable book now"
  # The copy restarted with deltemp is the portable book, and it runs: wait for it to end.
  for _ in $(seq 600); do
    pgrep -f "$work/installed-book" >/dev/null || break
    sleep 0.1
  done
  echo "the portable book replaced the installed copy and removed TEMP0A0.EXE"
  ;;
reader-root)
  book=$2 root=$3 work=$4
  rm -rf "$work"
  # The sample's style sheet gives its pages the background #fdfcf7: it shows only when the
  # sheet was served with its type, which the runtime's MIME database gives where the root has none.
  EXPECT_COLOUR=fdfcf7 EXPECT_OWN_LOADER=0 "$here/run_in_reader_root.sh" "$root" "$book" "$work" 2
  ;;
reader-root-newer-libraries)
  # A root whose Mesa loads newer zstd, libffi, liblzma and xcb-present (a later release under the
  # same file name, known by its symbols) than the runtime carries: the viewer and the engine's
  # helpers load the root's copies (xcb-present only the viewer, whose GL speaks to the X server),
  # and the page shows, styled.
  book=$2 root=$3 work=$4
  rm -rf "$work"
  EXPECT_COLOUR=fdfcf7 EXPECT_OWN_LOADER=0 \
    EXPECT_DESKTOP_COPIES="libzstd.so.1 libffi.so.8 liblzma.so.5" \
    EXPECT_VIEWER_DESKTOP_COPIES=libxcb-present.so.0 \
    "$here/run_in_reader_root.sh" "$root" "$book" "$work" 2
  ;;
reader-root-older-c-library)
  # A root whose C library (and freetype) are older than the build machine's: the viewer and the
  # engine's helper run on the runtime's own, and the page shows, styled.
  book=$2 root=$3 work=$4
  rm -rf "$work"
  EXPECT_COLOUR=fdfcf7 EXPECT_OWN_LOADER=1 \
    EXPECT_RUNTIME_COPIES="libc.so.6 libstdc++.so.6 libfreetype.so.6" \
    "$here/run_in_reader_root.sh" "$root" "$book" "$work" 2
  ;;
reader-root-without-gl)
  # No Mesa DRI driver for the book: no OpenGL context can be made, and the page shows all the
  # same, drawn in software, styled.
  book=$2 root=$3 work=$4
  rm -rf "$work"
  WITHOUT_DRI=1 EXPECT_STDERR='^ebook: no OpenGL context can be made .* drawn in software$' \
    EXPECT_COLOUR=fdfcf7 "$here/run_in_reader_root.sh" "$root" "$book" "$work" 1
  ;;
reader-root-without-library)
  # Without libX11-xcb (its package not installed), the book names the library and the
  # packages to install, in its box and on stderr, and unpacks nothing; twice, as the second
  # start finds nothing unpacked either.
  book=$2 root=$3 work=$4
  rm -rf "$work"
  HIDE_LIBRARY=libX11-xcb.so.1 \
    EXPECT_REFUSAL='This book needs the X11 library libX11-xcb, which this system does not have: install the package libx11-xcb1 \(Debian, Ubuntu\) or libX11-xcb \(Fedora\)\.' \
    "$here/run_in_reader_root.sh" "$root" "$book" "$work" 2
  ;;
reader-root-noexec-cache)
  # A cache folder on a file system mounted noexec: the book says so, in its box too (run with
  # the reader's own environment), and unpacks nothing there, at the second start either.
  book=$2 root=$3 work=$4
  rm -rf "$work"
  NOEXEC_CACHE=1 EXPECT_REFUSAL='Programs may not run from the folder /home/reader/.cache/ebook \(its file system is mounted noexec\)' \
    "$here/run_in_reader_root.sh" "$root" "$book" "$work" 2
  ;;
without-gl)
  # A lean book on this machine's X server, with Mesa pointed at a folder without drivers.
  book=$2 work=$3
  command -v Xvfb >/dev/null || { echo "SKIPPED: no Xvfb on this machine"; exit 77; }
  rm -rf "$work" && mkdir -p "$work"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.txt" &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.txt")"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display within 10 s"
  status=0
  DISPLAY=:$(tr -d '\n' <"$work/display") LIBGL_DRIVERS_PATH=$work/no-drivers \
    XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache EBOOK_STARTUP_PROBE=1 \
    EBOOK_SCREENSHOT=$work/shot.png QT_LOGGING_RULES="qt.webenginecontext.debug=false" \
    timeout 120 "$book" 2>"$work/stderr.txt" || status=$?
  [ "$status" -eq 0 ] || fail "the book ended with $status: $(tail -n 20 "$work/stderr.txt")"
  grep -q 'first page complete after' "$work/stderr.txt" ||
    fail "no first page: $(tail -n 20 "$work/stderr.txt")"
  grep -Eq '^ebook: no OpenGL context can be made .* drawn in software$' "$work/stderr.txt" ||
    fail "the book did not say it draws in software: $(grep '^ebook:' "$work/stderr.txt")"
  picture=$(python3 "$here/check_picture.py" "$work/shot.png" fdfcf7) || fail "screenshot: $picture"
  echo "without OpenGL, drawn in software: $picture"
  ;;
*)
  fail "unknown step $1"
  ;;
esac
