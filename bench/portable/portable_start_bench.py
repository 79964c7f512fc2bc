#!/usr/bin/env python3
"""A portable book against the lean book it was made from: its size, its first start (the runtime
unpacked into an empty cache) and its later starts (the runtime taken from the cache), each to its
first page. Run by hand, never by ctest:

    bench/portable/portable_start_bench.py [<build folder>] [--runs N] [--book-folder F]

Both books are made from the same folder (default examples/sample-book) with the build's own
ebook-build; the runs alternate lean and portable, offscreen, with the first-page probe
(EBOOK_STARTUP_PROBE=1), whose figure counts from the process's start: for the portable book that
is the launcher's start, so the check of the cached runtime is inside it. Every first start has a
cache of its own; later starts share one made beforehand. The goal: a later start at most 1.3
times the lean book's, a book of at most 100 MB."""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

args = sys.argv[1:]
runs = 7
if "--runs" in args:
    at = args.index("--runs")
    runs = int(args[at + 1])
    del args[at:at + 2]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
folder = os.path.join(root, "examples", "sample-book")
if "--book-folder" in args:
    at = args.index("--book-folder")
    folder = args[at + 1]
    del args[at:at + 2]
build = args[0] if args else os.path.join(root, "build")
builder = os.path.join(build, "bin", "ebook-build")
work = tempfile.mkdtemp(prefix="portable-bench-")
PROBE = re.compile(r"first page complete after (\d+) ms")


def run(book, cache):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", EBOOK_STARTUP_PROBE="1",
               XDG_CACHE_HOME=cache, HOME=os.path.join(work, "home"),
               QT_LOGGING_RULES="qt.webenginecontext.debug=false")
    started = time.monotonic()
    out = subprocess.run([book], env=env, capture_output=True, text=True, timeout=300)
    wall = time.monotonic() - started
    found = PROBE.search(out.stderr)
    if out.returncode != 0 or not found:
        sys.exit(f"{book} did not show its first page:\n{out.stderr}")
    return int(found.group(1)), wall


try:
    lean = os.path.join(work, "lean-book")
    portable = os.path.join(work, "portable-book")
    subprocess.run([builder, "build", folder, "-o", lean], check=True, capture_output=True)
    started = time.monotonic()
    made = subprocess.run([builder, "build", folder, "-o", portable, "--portable"], check=True,
                          capture_output=True, text=True)
    build_seconds = time.monotonic() - started
    shared = os.path.join(work, "shared-cache")
    run(portable, shared)  # makes the cache the later starts use

    lean_ms, first_ms, later_ms, first_wall = [], [], [], []
    for i in range(runs):
        lean_ms.append(run(lean, os.path.join(work, "lean-cache"))[0])
        fresh = os.path.join(work, f"first-cache-{i}")
        ms, wall = run(portable, fresh)
        first_ms.append(ms)
        first_wall.append(wall)
        shutil.rmtree(fresh)
        later_ms.append(run(portable, shared)[0])

    size = os.path.getsize(portable)
    print(f"book folder: {folder}")
    print(made.stdout.strip().splitlines()[0])
    print(f"portable build: {build_seconds:.1f} s (pieces cache as found)")
    print(f"sizes: lean {os.path.getsize(lean) / 1e6:.2f} MB, portable {size / 1e6:.1f} MB "
          f"({size / 2**20:.1f} MiB; goal at most 100 MB)")
    med = statistics.median
    print(f"first page, median of {runs} (ms): lean {med(lean_ms)}, portable first start "
          f"{med(first_ms)}, portable later start {med(later_ms)}")
    print(f"  lean {sorted(lean_ms)}\n  first {sorted(first_ms)}\n  later {sorted(later_ms)}")
    print(f"later start / lean: {med(later_ms) / med(lean_ms):.2f} (goal at most 1.3); "
          f"first start / lean: {med(first_ms) / med(lean_ms):.2f}; cores: {os.cpu_count()}")
finally:
    shutil.rmtree(work, ignore_errors=True)
