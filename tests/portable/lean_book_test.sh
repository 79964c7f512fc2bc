#!/usr/bin/env bash
# A lean book (the viewer without its runtime) must not start in the reader's root: the root has
# no Qt. This proves both that the root is free of Qt and that the run script really runs books
# there, so that a portable book showing its first page in the same root means something.
#   lean_book_test.sh <ebook-build> <sample book folder> <book file to make> <root folder>
set -euo pipefail
builder=$1
sample=$2
book=$3
root=$4
here=$(dirname "$0")
fail() { echo "FAILED: $*" >&2; exit 1; }

"$builder" build "$sample" -o "$book" >/dev/null
out=$book.runs
rm -rf "$out"
status=0
"$here/run_in_reader_root.sh" "$root" "$book" "$out" 1 || status=$?
[ "$status" -ne 77 ] || exit 77
[ "$status" -ne 0 ] || fail "the lean book showed its first page in a root without Qt"
grep -q 'error while loading shared libraries: libQt6' "$out/stderr-1.txt" ||
  fail "the lean book failed, but not for want of Qt: $(tail -n 20 "$out/stderr-1.txt")"
echo "as expected, the lean book cannot start without Qt: $(grep -m1 'libQt6' "$out/stderr-1.txt")"
