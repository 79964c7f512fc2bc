#!/usr/bin/env bash
# The MIME type of the reader's package, read by GIO as a desktop reads it (a database of its own,
# compiled from ebook.xml alone): a book is application/x-ebook-book by its content, named without
# an extension or *.book (a name of another type, *.txt say, takes that type, as desktops rule), an old book (made before the note) by its name *.book, and the programs books are made of
# (the viewer, the launcher, the builder) are none.
#   mime_type_test.sh <ebook-build> <ebook.xml> <sample book folder> <work folder>
set -euo pipefail
builder=$1
rules=$2
sample=$3
work=$(realpath -m "$4")
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/data/mime/packages"
cp "$rules" "$work/data/mime/packages/"
XDG_DATA_HOME=$work/data update-mime-database "$work/data/mime"
type_of() {
  XDG_DATA_HOME=$work/data XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}

bin=$(dirname "$builder")
"$builder" build "$sample" -o "$work/A new book" >/dev/null
# The same book as a builder before the note made it: the viewer's own note left as it was.
python3 - "$work/A new book" <<'PY' >"$work/old"
import sys
book = open(sys.argv[1], "rb").read()
at = book.find(b"EBOOK:BOOK:1\0\0\0\0", 0, 4096)
if at < 0:
    sys.exit("the new book carries no book note near its start")
sys.stdout.buffer.write(book[:at] + b"EBOOK:PROGRAM\0\0\0" + book[at + 16:])
PY
cp "$work/old" "$work/old.book"
cp "$work/A new book" "$work/new.book"
chmod 0644 "$work"/*book*

failures=0
expect() {
  local file=$1 wanted=$2 found
  found=$(type_of "$file")
  if [ "$wanted" = book ] && [ "$found" != application/x-ebook-book ]; then
    echo "FAILED: $file is $found, not a book" >&2
    failures=$((failures + 1))
  elif [ "$wanted" = other ] && [ "$found" = application/x-ebook-book ]; then
    echo "FAILED: $file is taken for a book" >&2
    failures=$((failures + 1))
  else
    echo "$(basename "$file"): $found"
  fi
}
expect "$work/A new book" book
expect "$work/new.book" book
expect "$work/old.book" book
expect "$work/old" other
for program in ebook ebook-launcher ebook-build; do expect "$bin/$program" other; done
[ "$failures" -eq 0 ] || fail "$failures files were typed wrongly"
