#!/usr/bin/env bash
# Builds everything and runs every test, then the tests again under ASan + UBSan, then every fuzz
# target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The release build a user makes (-O3, where the compiler warns of more), warnings as errors.
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DEBOOK_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

# The tests again under ASan + UBSan: the layers without a window always; with EBOOK_FULL_ASAN=1
# the whole suite, window tests included (twice the build time). For the web engine two checks
# stay off, because they trip inside its own code (its allocator pairs new and delete by size),
# and leaks are reported for our code only: the engine, Qt and the font libraries keep some at exit.
asan_scope=(-DEBOOK_CORE_ONLY=ON)
[ "${EBOOK_FULL_ASAN:-0}" = 1 ] && asan_scope=(-DEBOOK_CORE_ONLY=OFF)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Unoptimised with line tables only: it builds much faster, and the reports still name lines.
scripts/build.sh build-asan -DEBOOK_SANITIZE=ON -DEBOOK_BENCH=OFF "${asan_scope[@]}" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DEBOOK_WERROR=ON
ctest --test-dir build-asan --output-on-failure -j"$jobs"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# Every fuzz target for a short bounded time.
scripts/fuzz.sh 10
