#!/usr/bin/env python3
"""Cuts a bare archive (a book's records without the viewer) into fuzzing seeds: each record alone,
the first few together, and the settings and table-of-contents contents inflated. Then the large
and structured ones: the whole book, a book of many pages, a large page, records that inflate up
to and past the fuzz build's bound on one record's content, names that extraction must refuse, and
settings texts at the extremes of every number the window uses, with a dictionary of their keys."""
import os
import random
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


# The fuzz build's bound on one record's content (EBOOK_FUZZ_INFLATE_LIMIT in CMakeLists.txt).
INFLATE_LIMIT = 1 << 20


def record(name, content=None, raw=None):
    data = raw if raw is not None else zlib.compress(content)
    return b"#1!#" + name + b"\xb6" + data + b"!2!#" + name


def write(folder, name, data):
    open(os.path.join(out, folder, name), "wb").write(data)


book = b"".join(records)
whole_file = open(archive_path, "rb").read()
write("archive", "whole-book", book)
write("archive", "whole-file", whole_file)
page = b"<html><body><p>" + b"A page of the book. " * 20 + b"</p></body></html>"
write("archive", "many-pages",
      b"".join(record(b"P%d.HTM" % i, page + b"%d" % i) for i in range(1000)))
noise = random.Random(16).randbytes(400 * 1024)
write("archive", "large-page", book + record(b"LARGE.HTM", noise))
at_bound = record(b"AT.HTM", b"\0" * INFLATE_LIMIT)
past_bound = record(b"PAST.HTM", b"\0" * (INFLATE_LIMIT + 1))
write("archive", "inflate-at-bound", at_bound)
write("archive", "inflate-past-bound", past_bound)
hostile = [
    record(b"../UP.HTM", b"up"),
    record(b"/ABS.HTM", b"absolute"),
    record(b"C:DRIVE.HTM", b"drive"),
    record(b"SUB\\BACK.HTM", b"backslash"),
    record(b"A.HTM", b"file"),
    record(b"A.HTM/B.HTM", b"a file and a folder of one name"),
    record(b"DIR/", b"no file"),
    record(b"./DOT.HTM", b"dot"),
    record(b"N\0UL.HTM", b"nul"),
    record(b"X" * 300 + b".HTM", b"long piece"),
    record(b"DEEP/" * 60 + b"P.HTM", b"deep"),
    record((b"L" * 250 + b"/") * 17 + b"P.HTM", b"a path longer than the system takes"),
    record(b"", b"no name"),
    record(b"EMPTY.HTM", b""),
    record(b"BAD.HTM", raw=b"x\x9c not a stream"),
    record(b"CUT.HTM", raw=zlib.compress(page)[:-6]),
]
write("archive", "hostile-names", b"".join(hostile))
write("archive", "book-and-hostile", book + b"".join(hostile) + past_bound +
      b"#1!#TRUNCATED.HTM\xb6" + zlib.compress(page))

# Settings at the extremes: sizes, colours, the interval, every border and placement.
def settings(data, tool=(), eve=(), nav=(), info=()):
    lines = ["[cSettings]", "DATA=" + data, "home=index.htm", "[cNav]", *nav, "[cEve]", *eve,
             "[cInfo]", *info, "[cTool]", *tool]
    return "\r\n".join(lines).encode()


def data(**flags):
    text = ["1"] * 10 + ["0"] * 24
    for position, flag in flags.items():
        text[int(position[1:]) - 1] = flag
    return "".join(text)


extremes = {
    "largest-sizes": (["buttonwidth=2147483647", "buttonheight=2147483647"],
                      ["width=2147483647", "height=2147483647"], ["interval=2147483647"]),
    "smallest-sizes": (["buttonwidth=-2147483648", "buttonheight=-2147483648"],
                       ["width=-2147483648", "height=-2147483648"], ["interval=-2147483648"]),
    "hex-sizes": (["buttonwidth=$7FFFFFFF", "buttonheight=0xFFFFFFFA"],
                  ["width=$80000000", "height=x10"], ["interval=-1"]),
    "near-extent": (["buttonwidth=1864135", "buttonheight=16777209"],
                    ["width=16777216", "height=0"], ["interval=4294968"]),
    "minus-one": (["buttonwidth=-1", "buttonheight=-7"], ["width=-1", "height=-1"],
                  ["interval=0"]),
}
for name, (tool, eve, nav) in extremes.items():
    write("settings", name, settings(data(p27="1"), tool, eve, nav))
colours = ["clBtnFace", "clnone", "CLDEFAULT", "$FFFFFFFF", "$80000019", "-2147483648", "$1FFFFFFF",
           "0x20000000", "255", "clMenuBar", "bogus", "$", "-0"]
for i, colour in enumerate(colours):
    write("settings", "colour-%d" % i,
          settings(data(), ["bgColor=" + colour, "txColor=" + colours[-1 - i]]))
for border in "012345":
    for placement in "0123":
        flags = {"p29": border, "p30": placement, "p31": "0", "p33": "0", "p34": "1"}
        write("settings", "frame-%s%s" % (border, placement), settings(data(**flags)))
write("settings", "no-toolbar", settings(data(p19="1", p16="1")))
write("settings", "long-lines", settings("1" * 5000, ["BL1=" + "b" * 5000],
                                         info=["title=" + "/.." * 2000, "enumber=%2F"]))
write("settings", "dot-title", settings(data(), info=["title= . ", "enumber=."]))

# Keys and values of the settings, for the settings targets' -dict.
words = ["[cSettings]", "[cNav]", "[cEve]", "[cInfo]", "[cTool]", "[search]", "[PFiles]", "DATA=",
         "home=", "interval=", "width=", "height=", "bookmark=", "title=", "enumber=", "bgColor=",
         "txColor=", "buttonheight=", "buttonwidth=", "BL10=", "UseTOC=", "2147483647",
         "-2147483648", "$7FFFFFFF", "0x80000000", "clBtnFace", "clNone", "clDefault", "\r\n",
         "1111111111", "0000000000", "order=", "match=", "relevance", "text"]
with open(os.path.join(out, "settings.dict"), "w") as dictionary:
    for word in words:
        dictionary.write('"%s"\n' % "".join(
            c if " " <= c <= "~" and c not in '"\\' else "\\x%02X" % ord(c) for c in word))
