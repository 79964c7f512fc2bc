#!/usr/bin/env bash
# Builds everything, packs the sample book into a book file and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
build/bin/ebook-build build examples/sample-book -o build/sample-book
echo "Built build/sample-book; its records:"
build/bin/ebook-build list build/sample-book
echo "The book, started:"
build/sample-book
