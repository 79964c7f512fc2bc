#!/usr/bin/env python3
"""Starts the viewer on books made to be hostile or careless, beside a plain book, and prints for
each its time to the end of the run and its peak memory as ratios to the plain book's, with the
bound each must meet. Run by hand, never by ctest:

    bench/hostile/hostile_books_bench.py [<build folder>] [--runs N]

Each run is offscreen with the first-page probe (EBOOK_STARTUP_PROBE=1), which closes the window
through its normal closing path once the first page has loaded, or at once when start-up opened
none; a fresh home and temporary folder per run. The books are written with the archive layout
itself (marker, name, 0xB6, zlib stream, end marker, name) after a copy of the viewer."""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

args = sys.argv[1:]
runs = 5
if "--runs" in args:
    at = args.index("--runs")
    runs = int(args[at + 1])
    del args[at:at + 2]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = args[0] if args else os.path.join(root, "build")
viewer = open(os.path.join(build, "bin", "ebook"), "rb").read()

MAX_RECORD = 256 << 20  # kMaxRecordContent


def record(name, content=None, raw=None):
    data = raw if raw is not None else zlib.compress(content)
    return b"#1!#" + name + b"\xb6" + data + b"!2!#" + name


def bomb(size):
    """A few megabytes of zlib stream that inflate to `size` zero bytes."""
    c = zlib.compressobj(9)
    piece = b"\0" * (1 << 24)
    return b"".join([c.compress(piece) for _ in range(size >> 24)] + [c.flush()])


def data(**flags):
    d = ["0"] * 40
    for position, value in flags.items():
        d[int(position[1:]) - 1] = value
    return "".join(d)


def settings(data_text, eve="width=400\r\nheight=300\r\n"):
    return ("[cSettings]\r\nDATA=%s\r\nhome=1.htm\r\n[cEve]\r\n%s[cInfo]\r\ntitle=Hostile\r\n"
            % (data_text, eve)).encode()


def large_bmp(width=8192, height=4096):
    """A 24-bit bitmap at the most pixels a picture may have, far larger than any button."""
    row = (width * 3 + 3) // 4 * 4
    pixels = row * height
    header = (b"BM" + (54 + pixels).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
              + (40).to_bytes(4, "little") + width.to_bytes(4, "little")
              + height.to_bytes(4, "little") + (1).to_bytes(2, "little") + (24).to_bytes(2, "little")
              + b"\0" * 24)
    return zlib.compress(header + b"\0" * pixels)


PAGE = record(b"1.HTM", b"<html><body><p>page one</p></body></html>")
LARGE_BMP = large_bmp()
BOMB = bomb(4 << 30)  # 4 GB, as the report of the fault had it
# (name, records, allowed time ratio, allowed extra memory in MiB)
BOOKS = [
    ("bomb as the first page", [record(b"XSE1.KUVE", settings(data())), record(b"1.HTM", raw=BOMB)],
     None, 1.25 * 256),
    ("bomb as the settings", [record(b"XSE1.KUVE", raw=BOMB), PAGE], None, 1.25 * 256),
    ("bomb as a button picture",
     [record(b"XSE1.KUVE", settings(data(d1="1"))), record(b"B1.KUVE", raw=BOMB), PAGE], None,
     1.25 * 256),
    ("bomb while extracting",
     [record(b"XSE1.KUVE", settings(data(d18="1"))), record(b"0.HTM", raw=BOMB), PAGE], None,
     1.25 * 256),
    ("width 2000000000, height -5",
     [record(b"XSE1.KUVE", settings(data(), "width=2000000000\r\nheight=-5\r\n")), PAGE], 1.5, 64),
    ("width 16777215", [record(b"XSE1.KUVE", settings(data(), "width=16777215\r\nheight=600\r\n")),
                        PAGE], 1.5, 64),
    # Each picture's record (96 MiB inflated) one at a time in the same memory, nothing else large.
    ("ten large toolbar pictures",
     [record(b"XSE1.KUVE", settings(data(d1="1", d2="1", d3="1", d4="1", d5="1", d16="1")))]
     + [record(b"B%d.KUVE" % n, raw=LARGE_BMP) for n in range(1, 11)]
     + [record(b"LOGO.KUVE", raw=LARGE_BMP), PAGE], 2.0, 96 + 64),
    ("32768 x 32768", [record(b"XSE1.KUVE", settings(data(), "width=32768\r\nheight=32768\r\n")),
                       PAGE], 1.5, 64),
]


def run(path):
    folder = tempfile.mkdtemp(prefix="ebook-hostile-run-")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", EBOOK_STARTUP_PROBE="1", HOME=folder,
               TMPDIR=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    start = time.monotonic()
    process = subprocess.Popen([path], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    left = [n for n in os.listdir(folder) if n.startswith("TMP")]
    subprocess.run(["rm", "-rf", folder])
    return seconds, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status), left


def measure(path):
    results = [run(path) for _ in range(runs)]
    return (statistics.median(r[0] for r in results), max(r[1] for r in results),
            {r[2] for r in results}, any(r[3] for r in results))


with tempfile.TemporaryDirectory(prefix="ebook-hostile-books-") as work:
    def write(name, records):
        path = os.path.join(work, name)
        with open(path, "wb") as out:
            out.write(viewer + b"".join(records))
        os.chmod(path, 0o755)
        return path

    plain_path = write("plain", [record(b"XSE1.KUVE", settings(data())), PAGE])
    run(plain_path)  # warm-up: the engine's files in the page cache
    plain_time, plain_peak, _, _ = measure(plain_path)
    print("plain book: %.2f s, peak %.0f MiB (median time, largest peak of %d runs)"
          % (plain_time, plain_peak, runs))
    failed = False
    for index, (name, records, time_bound, memory_bound) in enumerate(BOOKS):
        seconds, peak, codes, left = measure(write("hostile-%d" % index, records))
        extra = peak - plain_peak
        ok = codes == {0} and not left and extra <= memory_bound and (
            time_bound is None or seconds / plain_time <= time_bound)
        failed |= not ok
        print("%-30s time %5.2f x plain, memory +%4.0f MiB (bound +%.0f%s), exit %s%s  %s"
              % (name, seconds / plain_time, extra, memory_bound,
                 "" if time_bound is None else ", time %.1f x" % time_bound,
                 ",".join(map(str, sorted(codes))), ", folder left" if left else "",
                 "ok" if ok else "MISSED"))
    sys.exit(1 if failed else 0)
