#!/usr/bin/env bash
# The start-up of large books against the sample book's: packs examples/sample-book with the
# viewer stripped of its debug information (as a release ships it), makes from it two books with
# about 1 GB of generated pages and pictures more (make_large_book; about 2 GB of disk in a fresh
# temporary folder, removed at the end): a plain one, with no contents, splash or toolbar records,
# as a folder of pages gives, and one with all of the sample's. Runs startup_bench --compare on
# each against the sample book, warm and with the files evicted from the page cache before
# every run (--load <threads> and the other startup_bench options are passed on). Then a plain
# book that extracts its pages against the served one and against the extracting sample book.
#   bench/startup/run-large-book-bench.sh [<build folder>] [--megabytes <n>] [startup_bench options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  build="$1"
  shift
fi
megabytes=1024
if [ $# -gt 1 ] && [ "$1" = --megabytes ]; then
  megabytes="$2"
  shift 2
fi
bin="$build/bin"
for program in ebook ebook-build make_large_book startup_bench; do
  if [ ! -x "$bin/$program" ]; then
    echo "$bin/$program is missing: make -C $build startup_bench" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/ebook-large-book-XXXXXX")"
trap 'rm -rf "$work"' EXIT
strip -o "$work/ebook-stripped" "$bin/ebook"
"$bin/ebook-build" build "$root/examples/sample-book" -o "$work/sample-book" \
  --viewer "$work/ebook-stripped" >/dev/null
"$bin/make_large_book" --plain "$work/sample-book" "$work/plain-book" "$megabytes"
"$bin/make_large_book" "$work/sample-book" "$work/large-book" "$megabytes"
for book in plain-book large-book; do
  for cache in warm evicted; do
    echo
    echo "=== $book against the sample book, page cache $cache"
    evict=()
    [ "$cache" = evicted ] && evict=(--evict)
    "$bin/startup_bench" --compare "${evict[@]}" "$@" "$work/sample-book" "$work/$book"
  done
done

# The same books extracting their pages (DATA position 18): the extracting large book's first page
# against the served one's, and its peak memory (the whole extraction: a probed extracting book
# ends once its last page is written) against the extracting sample's.
cp -r "$root/examples/sample-book" "$work/sample-folder"
sed -i 's/^\(DATA=.\{17\}\)./\11/' "$work/sample-folder/book.ini"
"$bin/ebook-build" build "$work/sample-folder" -o "$work/sample-extracting" \
  --viewer "$work/ebook-stripped" >/dev/null
"$bin/make_large_book" --plain "$work/sample-extracting" "$work/plain-extracting" "$megabytes"
echo
echo "=== plain-extracting against plain-book (first page: extracting against served)"
"$bin/startup_bench" --compare "$@" "$work/plain-book" "$work/plain-extracting"
echo
echo "=== plain-extracting against the extracting sample book (memory of the whole extraction)"
"$bin/startup_bench" --compare "$@" "$work/sample-extracting" "$work/plain-extracting"
