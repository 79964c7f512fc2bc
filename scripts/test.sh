#!/usr/bin/env bash
# Builds everything and runs every test, then the core tests again under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DEBOOK_CORE_ONLY=ON -DEBOOK_SANITIZE=ON -DEBOOK_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Every fuzz target for a short bounded time.
scripts/fuzz.sh 20
