#!/usr/bin/env bash
# The start-up of a large book against the sample book's: packs examples/sample-book with the
# viewer stripped of its debug information (as a release ships it), makes from it a book with
# about 1 GB of generated pages and pictures more (make_large_book; a few hundred MB of disk in a
# fresh temporary folder, removed at the end), and runs startup_bench --compare on the two.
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
"$bin/make_large_book" "$work/sample-book" "$work/large-book" "$megabytes"
"$bin/startup_bench" --compare "$@" "$work/sample-book" "$work/large-book"
