#!/usr/bin/env bash
# Builds everything, packs the sample book into a book file and opens it. Without a display
# ($DISPLAY empty) the book runs under Xvfb, a picture of its window is saved once its first page
# has loaded, and the picture's path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The same build type as scripts/test.sh gives build/, so that neither rebuilds all of the other's.
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
build/bin/ebook-build build examples/sample-book -o build/sample-book
echo "Built build/sample-book; its records:"
build/bin/ebook-build list build/sample-book

if [ -n "${DISPLAY:-}" ]; then
  echo "The book, started:"
  exec build/sample-book
fi

picture="$PWD/build/sample-book.png"
rm -f "$picture"
echo "No display: the book runs under Xvfb until its first page has loaded."
QT_LOGGING_RULES="qt.webenginecontext.debug=false" EBOOK_SCREENSHOT="$picture" timeout 120 \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/sample-book
if [ ! -s "$picture" ]; then
  echo "No picture of the window was saved." >&2
  exit 1
fi
echo "A picture of the window: $picture"
