#!/usr/bin/env python3
# A screenshot must show something: its pixels, decoded with zlib alone, are not all one colour.
# With a second argument (six hex digits), that colour must be among them too (say the page's own
# background, which shows only when its style sheet was served with its type).
#   check_picture.py <picture.png> [colour]
import struct, sys, zlib

expected = bytes.fromhex(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None

data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG file")
pos, idat, header = 8, [], None
while pos + 8 <= len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if len(body) != length:
        sys.exit("the PNG file ends inside a chunk")
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat.append(body)
    elif kind == b"IEND":
        break
    pos += 12 + length
if header is None or not idat:
    sys.exit("the PNG file has no header or no pixels")
width, height, depth, colour, _, _, interlace = header
channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
if depth != 8 or channels is None or interlace:
    sys.exit(f"unexpected PNG kind: depth {depth}, colour type {colour}, interlace {interlace}")
raw = zlib.decompress(b"".join(idat))
stride = width * channels
if len(raw) != height * (stride + 1):
    sys.exit("the PNG pixels do not fill the picture")

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

previous = bytearray(stride)
colours = set()
for y in range(height):
    kind = raw[y * (stride + 1)]
    row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        left = row[i - channels] if i >= channels else 0
        if kind == 1:
            row[i] = (row[i] + left) & 255
        elif kind == 2:
            row[i] = (row[i] + previous[i]) & 255
        elif kind == 3:
            row[i] = (row[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            up_left = previous[i - channels] if i >= channels else 0
            row[i] = (row[i] + paeth(left, previous[i], up_left)) & 255
        elif kind != 0:
            sys.exit(f"unknown PNG filter {kind} in row {y}")
    colours.update(bytes(row[i:i + 3]) for i in range(0, stride, channels))
    if len(colours) > 1 and (expected is None or expected in colours):
        break
    previous = row
if len(colours) < 2:
    sys.exit(f"the picture ({width}x{height}) is one flat colour")
if expected is not None and expected not in colours:
    sys.exit(f"the picture ({width}x{height}) has no pixel of the colour #{expected.hex()}")
print(f"{width}x{height}, not one flat colour" +
      (f", with #{expected.hex()}" if expected is not None else ""))
