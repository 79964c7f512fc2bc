#!/usr/bin/env bash
# The manual page ebook-build(1): it renders without a warning, man-db reads its NAME line, and it
# names every command and option that ebook-build's own usage names.
# Arguments: the manual page (not compressed), ebook-build.
set -euo pipefail
page=$1
builder=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo failed)
[ -z "$warnings" ] || fail "man warns: $warnings"
name_line=$(lexgrog "$page" || true)
[ "$name_line" = "$page: \"ebook-build - make self-contained e-books from a folder of pages\"" ] ||
  fail "lexgrog: $name_line"

text=$(LC_ALL=C groff -man -Tascii -P-cbou "$page")
usage=$("$builder" --help)
# The usage's lines after "ebook-build": the command, then the options (-o, [--viewer, | --version).
words=$(sed -n 's/^ *\(usage: \)\{0,1\}ebook-build //p' <<<"$usage" |
  grep -Eo '(^|[ |[])-{1,2}[a-z]+|^[a-z]+' | tr -d ' |[' | sort -u)
for word in $words; do
  grep -Eq -- "(^|[^a-z-])$word([^a-z-]|$)" <<<"$text" ||
    fail "the manual page does not name '$word'"
done
for section in SYNOPSIS COMMANDS OPTIONS "THE BOOK FOLDER" "EXIT STATUS"; do
  grep -q "^$section" <<<"$text" || fail "no section $section"
done
