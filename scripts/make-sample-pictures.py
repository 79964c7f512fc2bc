#!/usr/bin/env python3
"""Draws the pictures of the sample book (examples/sample-book/) with the standard library only.

Writes the ten toolbar buttons and the logo (24-bit BMP), the splash picture (24-bit BMP) and the
pictures the pages show (PNG). The output is the same on every run, so the committed files only
change when this script does.

    python3 scripts/make-sample-pictures.py [book-folder]
"""

import os
import struct
import sys
import zlib

# The toolbar draws a button picture's bottom-left colour as transparent; this key colour is used
# nowhere else in the buttons.
KEY = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
NAVY = (28, 48, 112)
BLUE = (52, 101, 196)
SKY = (196, 218, 246)
RED = (196, 40, 40)
GREEN = (40, 140, 70)
PAPER = (250, 246, 232)
GREY = (128, 128, 128)
LIGHT = (224, 224, 224)
GOLD = (230, 170, 40)

# A 5 x 7 pixel font: each glyph is seven rows of five bits, top row first.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001",
    "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110",
    "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110",
    "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101",
    "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010",
    "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110",
    "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111",
    "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010",
    "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110",
    "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110",
    "9": "01110 10001 10001 01111 00001 00010 01100",
    ".": "00000 00000 00000 00000 00000 01100 01100",
    "-": "00000 00000 00000 11111 00000 00000 00000",
    "/": "00001 00010 00010 00100 01000 01000 10000",
    "|": "00100 00100 00100 00100 00100 00100 00100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


class Canvas:
    """Pixels in rows from the top; (x, y) with y growing downwards."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.rows = [[background] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour, thickness=1):
        for t in range(thickness):
            self.rect(x0 + t, y0 + t, x1 - t, y0 + t, colour)
            self.rect(x0 + t, y1 - t, x1 - t, y1 - t, colour)
            self.rect(x0 + t, y0 + t, x0 + t, y1 - t, colour)
            self.rect(x1 - t, y0 + t, x1 - t, y1 - t, colour)

    def line(self, x0, y0, x1, y1, colour, thickness=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            self.rect(x, y, x + thickness - 1, y + thickness - 1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def ring(self, cx, cy, r_outer, r_inner, colour, keep=lambda x, y: True):
        for y in range(cy - r_outer, cy + r_outer + 1):
            for x in range(cx - r_outer, cx + r_outer + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r_inner * r_inner < d <= r_outer * r_outer and keep(x - cx, y - cy):
                    self.set(x, y, colour)

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule, sampling pixel centres."""
        ys = [p[1] for p in points]
        for y in range(min(ys), max(ys) + 1):
            yc = y + 0.5
            crossings = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    crossings.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            crossings.sort()
            for a, b in zip(crossings[0::2], crossings[1::2]):
                for x in range(int(a + 0.5), int(b + 0.5)):
                    self.set(x, y, colour)

    def text(self, x, y, words, colour, scale=1):
        for ch in words.upper():
            rows = FONT[ch].split()
            for gy, bits in enumerate(rows):
                for gx, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + gx * scale, y + gy * scale,
                                  x + gx * scale + scale - 1, y + gy * scale + scale - 1, colour)
            x += 6 * scale
        return x

    def paste(self, other, x0, y0, scale=1, transparent=None):
        for y in range(other.height):
            for x in range(other.width):
                colour = other.rows[y][x]
                if colour == transparent:
                    continue
                self.rect(x0 + x * scale, y0 + y * scale,
                          x0 + x * scale + scale - 1, y0 + y * scale + scale - 1, colour)


def text_width(words, scale=1):
    return len(words) * 6 * scale - scale


def bmp_bytes(canvas):
    """A 24-bit bottom-up Windows bitmap with BITMAPFILEHEADER and BITMAPINFOHEADER."""
    row_size = (canvas.width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(canvas.rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_size - len(line))
        pixels += line
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def png_bytes(canvas):
    """An 8-bit RGB PNG; no time stamp or other chunk that would change between runs."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = bytearray()
    for row in canvas.rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# The button glyphs, 24 x 24 on the key colour.

def button_back():
    c = Canvas(24, 24, KEY)
    c.polygon([(3, 12), (12, 3), (12, 8), (20, 8), (20, 16), (12, 16), (12, 21)], BLUE)
    return c


def button_next():
    c = Canvas(24, 24, KEY)
    c.polygon([(21, 12), (12, 3), (12, 8), (4, 8), (4, 16), (12, 16), (12, 21)], BLUE)
    return c


def button_reload():
    c = Canvas(24, 24, KEY)
    c.ring(12, 12, 9, 5, GREEN, keep=lambda dx, dy: not (dx > 0 and dy < 0))
    c.polygon([(12, 0), (19, 6), (12, 11)], GREEN)
    return c


def button_home():
    c = Canvas(24, 24, KEY)
    c.polygon([(2, 12), (12, 2), (22, 12)], RED)
    c.rect(5, 12, 18, 21, GOLD)
    c.rect(10, 15, 13, 21, NAVY)
    return c


def button_stop():
    c = Canvas(24, 24, KEY)
    c.polygon([(8, 2), (16, 2), (22, 8), (22, 16), (16, 22), (8, 22), (2, 16), (2, 8)], RED)
    c.rect(6, 10, 17, 13, WHITE)
    return c


def button_search():
    c = Canvas(24, 24, KEY)
    c.ring(9, 9, 7, 4, NAVY)
    c.disc(9, 9, 4, SKY)
    c.line(14, 14, 20, 20, NAVY, thickness=3)
    return c


def button_print():
    c = Canvas(24, 24, KEY)
    c.rect(6, 2, 17, 9, WHITE)
    c.frame(6, 2, 17, 9, GREY)
    c.rect(2, 9, 21, 17, GREY)
    c.rect(18, 11, 19, 12, GREEN)
    c.rect(6, 14, 17, 21, WHITE)
    c.frame(6, 14, 17, 21, GREY)
    c.rect(8, 17, 15, 17, BLACK)
    c.rect(8, 19, 13, 19, BLACK)
    return c


def button_about():
    c = Canvas(24, 24, KEY)
    c.disc(12, 12, 10, BLUE)
    c.rect(11, 5, 13, 7, WHITE)
    c.rect(11, 10, 13, 18, WHITE)
    c.rect(9, 18, 15, 19, WHITE)
    return c


def button_exit():
    c = Canvas(24, 24, KEY)
    c.rect(3, 2, 13, 21, NAVY)
    c.rect(5, 4, 11, 21, GOLD)
    c.rect(9, 11, 10, 12, NAVY)
    c.polygon([(22, 12), (17, 7), (17, 10), (12, 10), (12, 14), (17, 14), (17, 17)], RED)
    return c


def button_content():
    c = Canvas(24, 24, KEY)
    c.rect(3, 2, 20, 21, WHITE)
    c.frame(3, 2, 20, 21, NAVY)
    for y in (6, 11, 16):
        c.rect(6, y, 7, y + 1, BLUE)
        c.rect(9, y, 17, y + 1, BLACK)
    return c


BUTTONS = [
    ("back", button_back), ("next", button_next), ("reload", button_reload),
    ("home", button_home), ("stop", button_stop), ("search", button_search),
    ("print", button_print), ("about", button_about), ("exit", button_exit),
    ("content", button_content),
]


def book_icon(size):
    """An open book, the logo of the sample."""
    c = Canvas(size, size, WHITE)
    s = size / 48
    c.polygon([(int(4 * s), int(12 * s)), (int(24 * s), int(16 * s)), (int(24 * s), int(42 * s)),
               (int(4 * s), int(38 * s))], BLUE)
    c.polygon([(int(44 * s), int(12 * s)), (int(24 * s), int(16 * s)), (int(24 * s), int(42 * s)),
               (int(44 * s), int(38 * s))], NAVY)
    c.polygon([(int(7 * s), int(12 * s)), (int(23 * s), int(15 * s)), (int(23 * s), int(38 * s)),
               (int(7 * s), int(35 * s))], PAPER)
    c.polygon([(int(41 * s), int(12 * s)), (int(25 * s), int(15 * s)), (int(25 * s), int(38 * s)),
               (int(41 * s), int(35 * s))], PAPER)
    for i in range(4):
        y = int((19 + 4 * i) * s)
        c.line(int(10 * s), y, int(20 * s), y + int(2 * s), GREY)
        c.line(int(28 * s), y + int(2 * s), int(38 * s), y, GREY)
    return c


def logo():
    return book_icon(48)


def splash():
    c = Canvas(320, 160, NAVY)
    c.frame(0, 0, 319, 159, GOLD, thickness=3)
    c.paste(book_icon(48), 24, 56)
    c.text(92, 48, "EBOOK", WHITE, scale=5)
    c.text(94, 96, "A SHORT GUIDE", SKY, scale=2)
    c.text(94, 122, "TO READING AND BUILDING", SKY, scale=1)
    return c


def window_picture():
    """The viewer's window: toolbar, table of contents and page."""
    c = Canvas(360, 230, LIGHT)
    c.frame(0, 0, 359, 229, GREY)
    c.rect(1, 1, 358, 14, NAVY)
    c.text(6, 4, "SAMPLE BOOK", WHITE)
    c.rect(1, 15, 358, 48, (236, 233, 216))
    x = 6
    for _, draw in BUTTONS:
        c.paste(draw(), x, 19, transparent=KEY)
        x += 30
    c.paste(book_icon(32), 320, 16)
    c.rect(1, 49, 110, 228, WHITE)
    c.frame(1, 49, 110, 228, GREY)
    c.text(6, 54, "CONTENTS", NAVY)
    entries = [(0, "WELCOME"), (0, "READING"), (1, "THE WINDOW"), (1, "TOOLBAR"),
               (0, "FINDING"), (1, "SEARCH"), (1, "PRINTING"), (0, "BUILDING")]
    y = 70
    for depth, words in entries:
        x = 8 + depth * 12
        c.rect(x, y + 1, x + 5, y + 6, GOLD if depth == 0 else BLUE)
        c.text(x + 9, y, words, BLACK)
        y += 14
    c.rect(112, 49, 116, 228, (200, 200, 200))
    c.rect(118, 49, 358, 228, WHITE)
    c.text(128, 58, "READING A BOOK", NAVY, scale=2)
    for i in range(8):
        c.rect(128, 84 + 14 * i, 128 + (210 if i % 3 else 160), 87 + 14 * i, LIGHT)
    return c


def toolbar_picture():
    """The ten buttons enlarged, each with its number below."""
    c = Canvas(10 * 56 + 8, 84, WHITE)
    for i, (_, draw) in enumerate(BUTTONS):
        x = 8 + i * 56
        c.rect(x - 2, 6, x + 49, 57, (236, 233, 216))
        c.paste(draw(), x, 8, scale=2, transparent=KEY)
        label = str(i + 1) if i < 9 else "10"
        c.text(x + 24 - text_width(label, 2) // 2, 64, label, NAVY, scale=2)
    return c


def folder_picture():
    """A book folder laid out as the builder reads it."""
    lines = [
        (0, "SAMPLE-BOOK/", GOLD), (1, "BOOK.INI", BLUE), (1, "TOC.TXT", BLUE),
        (1, "INDEX.HTM", BLACK), (1, "STYLE.CSS", BLACK), (1, "BUILDING/", GOLD),
        (2, "INDEX.HTM", BLACK), (1, "PICTURES/", GOLD), (2, "WINDOW.PNG", BLACK),
        (1, "SPLASH/", GOLD), (2, "PICTURE.BMP", RED), (2, "SECONDS.TXT", RED),
        (1, "TOOLBAR/", GOLD), (2, "BACK.BMP", RED), (2, "LOGO.BMP", RED),
    ]
    c = Canvas(200, 16 + 14 * len(lines), PAPER)
    c.frame(0, 0, 199, c.height - 1, GREY)
    for i, (depth, words, colour) in enumerate(lines):
        x = 10 + depth * 16
        y = 10 + i * 14
        if depth:
            c.rect(x - 10, y + 3, x - 4, y + 3, GREY)
        c.text(x, y, words, colour)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    book = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "sample-book")
    outputs = {os.path.join("toolbar", name + ".bmp"): bmp_bytes(draw()) for name, draw in BUTTONS}
    outputs[os.path.join("toolbar", "logo.bmp")] = bmp_bytes(logo())
    outputs[os.path.join("splash", "picture.bmp")] = bmp_bytes(splash())
    outputs[os.path.join("pictures", "window.png")] = png_bytes(window_picture())
    outputs[os.path.join("pictures", "toolbar.png")] = png_bytes(toolbar_picture())
    outputs[os.path.join("pictures", "folder.png")] = png_bytes(folder_picture())
    for relative, data in sorted(outputs.items()):
        path = os.path.join(book, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        print(path)


if __name__ == "__main__":
    main()
