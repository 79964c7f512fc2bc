#!/usr/bin/env python3
"""Cuts a bare archive (a book built onto an empty viewer) into small fuzzing seeds: each record
alone, the first few together, and the settings and table-of-contents contents inflated."""
import os
import sys
import zlib

archive_path, out = sys.argv[1], sys.argv[2]
data = open(archive_path, "rb").read()
start = data.find(b"#1!#")
data = data[start:]
starts = []
at = data.find(b"#1!#")
while at >= 0:
    starts.append(at)
    at = data.find(b"#1!#", at + 1)
records = [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]
for folder in ("archive", "settings", "toc"):
    os.makedirs(os.path.join(out, folder), exist_ok=True)
small = [r for r in records if len(r) <= 16384]
for i, record in enumerate(small):
    open(os.path.join(out, "archive", "record-%d" % i), "wb").write(record)
open(os.path.join(out, "archive", "first-records"), "wb").write(b"".join(small[:4]))
for record in records:
    name_end = record.find(b"\xb6")
    name = record[4:name_end]
    if name in (b"XSE1.KUVE", b"XTOC.KUVE"):
        end = record.find(b"!2!#" + name, name_end)
        content = zlib.decompress(record[name_end + 1:end])
        folder = "settings" if name == b"XSE1.KUVE" else "toc"
        open(os.path.join(out, folder, name.decode()), "wb").write(content)
