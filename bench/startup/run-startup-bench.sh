#!/usr/bin/env bash
# Packs the sample book four ways into a fresh folder and runs startup_bench on them: as
# ebook-build makes it by default and without its splash, each once with the viewer as built and
# once with the viewer stripped of its debug information (as a release ships it).
#   bench/startup/run-startup-bench.sh [<build folder>] [startup_bench options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  build="$1"
  shift
fi
bin="$build/bin"
for program in ebook ebook-build minimal_view startup_bench; do
  if [ ! -x "$bin/$program" ]; then
    echo "$bin/$program is missing: make -C $build startup_bench" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/ebook-startup-books-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/sample-book" "$work/no-splash"
rm -rf "$work/no-splash/splash"
strip -o "$work/ebook-stripped" "$bin/ebook"

pack() {  # <folder> <book> [<viewer>]
  "$bin/ebook-build" build "$1" -o "$2" ${3:+--viewer "$3"} >/dev/null
}
pack "$root/examples/sample-book" "$work/sample-book"
pack "$work/no-splash" "$work/sample-book-no-splash"
pack "$root/examples/sample-book" "$work/sample-book-stripped" "$work/ebook-stripped"
pack "$work/no-splash" "$work/sample-book-stripped-no-splash" "$work/ebook-stripped"

"$bin/startup_bench" "$@" "$work/sample-book" "$work/sample-book-no-splash" \
  "$work/sample-book-stripped" "$work/sample-book-stripped-no-splash"
