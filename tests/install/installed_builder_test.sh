#!/usr/bin/env bash
# Installs the build into a fresh prefix and makes the sample book with the installed ebook-build
# alone: run by its installed path, from another folder, with nothing of the build folder on PATH,
# so that it can only have found the viewer installed beside it. Then the book is verified and
# started offscreen until its first page has loaded.
# Arguments: the build folder, the sample book's folder.
set -euo pipefail
build=$1
sample=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAILED: $*" >&2; exit 1; }
. "$(dirname "$0")/checks.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null
builder=$prefix/bin/ebook-build
viewer=$prefix/libexec/ebook/ebook

# What an installation holds, and nothing more: no test programs, no benchmarks.
id=$(readelf -n "$viewer" 2>/dev/null | sed -n 's/^ *Build ID: *//p')
debug=lib/debug/.build-id/${id:0:2}/${id:2}.debug
expected=$(printf '%s\n' bin/ebook bin/ebook-build libexec/ebook/ebook libexec/ebook/ebook-launcher \
  "$debug" share/applications/ebook.desktop share/metainfo/ebook.metainfo.xml \
  share/mime/packages/ebook.xml share/icons/hicolor/scalable/apps/ebook.svg \
  $(for size in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x$size/apps/ebook.png"; done) \
  share/man/man1/ebook.1.gz share/man/man1/ebook-build.1.gz share/lintian/overrides/ebook-build \
  $(for package in ebook ebook-build ebook-dbgsym; do
      echo "share/doc/$package/changelog.gz"
      echo "share/doc/$package/copyright"
    done) | sort)
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"
for program in "$builder" "$viewer" "$prefix/libexec/ebook/ebook-launcher"; do [ -x "$program" ] || fail "$program is not executable"; done

check_debug_link "$viewer" "$prefix/$debug"
[ "$(readlink -f "$prefix/bin/ebook")" = "$(readlink -f "$viewer")" ] ||
  fail "bin/ebook is not the installed viewer"

cd "$tmp"
run() { env -i PATH=/usr/bin:/bin HOME="$tmp" TMPDIR="$tmp" "$@"; }
[ "$(run "$builder" --version)" = "$("$build/bin/ebook-build" --version)" ] ||
  fail "the installed ebook-build reports another version"

summary=$(run "$builder" build "$sample" -o "$tmp/sample.book" 2>"$tmp/build.err") ||
  fail "the installed ebook-build did not build the sample book: $(cat "$tmp/build.err")"
[ "$summary" = "$tmp/sample.book: built, 0 errors, 0 warnings" ] || fail "summary: $summary"
[ ! -s "$tmp/build.err" ] || fail "messages while building: $(cat "$tmp/build.err")"
run "$builder" verify "$tmp/sample.book" >/dev/null || fail "the sample book does not verify"
# The book begins with the installed viewer, byte for byte but for the text of its note (a
# program's there, a book's here).
size=$(stat -c %s "$viewer")
note=$(grep -obUa 'EBOOK:PROGRAM' "$viewer" | head -n 1 | cut -d: -f1)
[ -n "$note" ] && [ "$note" -lt 4096 ] || fail "the installed viewer carries no note near its start"
[ "$(dd if="$tmp/sample.book" bs=1 skip="$note" count=16 status=none | tr -d '\0')" = EBOOK:BOOK:1 ] ||
  fail "the book's program is not marked as a book"
cmp -s -n "$note" "$viewer" "$tmp/sample.book" &&
  cmp -s -i $((note + 16)) -n $((size - note - 16)) "$viewer" "$tmp/sample.book" ||
  fail "the book was not made from the installed viewer"

# Without its installed viewer the builder finds none, and says where it looked last.
mv "$viewer" "$tmp/viewer-away"
if run "$builder" build "$sample" -o "$tmp/none.book" >/dev/null 2>"$tmp/none.err"; then
  fail "the builder made a book without its installed viewer"
fi
grep -q "^$prefix/bin/ebook: error: cannot read the viewer program" "$tmp/none.err" ||
  fail "without a viewer: $(cat "$tmp/none.err")"
mv "$tmp/viewer-away" "$viewer"

check_first_page "$tmp/sample.book" "$tmp"
