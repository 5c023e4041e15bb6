#!/usr/bin/env python3
"""Writes the document window's button pictures into Images/window/ as doc-button-N.png, N the
button's picture number: 20 to 22 the selection drawing modes (anywhere, outside, inside), 27
tracing paper, 28 grid, 29 and 173 colour management on and off, 31 and 32 impasto off and on,
199 the navigator. Each is 16 by 14 pixels on the window's light grey. Run from this folder."""
import os
import struct
import zlib

W, H = 16, 14
GROUND = (214, 214, 214)
INK = (40, 40, 40)
GREY = (150, 150, 150)
RED = (200, 40, 40)
BLUE = (40, 90, 170)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(number, colour):
    rows = b"".join(b"\x00" + b"".join(bytes(colour(x, y)) for x in range(W)) for y in range(H))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    os.makedirs("Images/window", exist_ok=True)
    with open("Images/window/doc-button-%d.png" % number, "wb") as f:
        f.write(png)


def box(x, y, l, t, r, b):
    return l <= x <= r and t <= y <= b


def frame(x, y, l, t, r, b):
    return box(x, y, l, t, r, b) and (x in (l, r) or y in (t, b))


def selection_mode(inside):
    # A dashed square with paint marked where this mode lets it land.
    def colour(x, y):
        if frame(x, y, 4, 3, 11, 10) and (x + y) % 2 == 0:
            return INK
        if 6 <= y <= 7:
            within = 4 < x < 11
            if inside is None or inside == within:
                return BLUE
        return GROUND
    return colour


def tracing(x, y):
    if frame(x, y, 3, 2, 12, 11):
        return INK
    if box(x, y, 5, 4, 10, 9) and (x + y) % 2 == 0:
        return GREY
    return GROUND


def grid(x, y):
    if box(x, y, 2, 1, 13, 12) and (x in (2, 6, 9, 13) or y in (1, 5, 8, 12)):
        return INK
    return GROUND


def colour_management(on):
    def colour(x, y):
        d = ((x - 7.5) ** 2 + (y - 6.5) ** 2) ** 0.5
        if d <= 5:
            if not on:
                return GREY
            return RED if x < 7 else (BLUE if y > 7 else (60, 150, 60))
        if not on and abs((x - 7.5) + (y - 6.5)) < 1:
            return INK
        return GROUND
    return colour


def impasto(on):
    # A raised stroke: lit above, shaded below when shown; flat when not.
    def colour(x, y):
        if 3 <= x <= 12 and 5 <= y <= 8:
            if on and y == 5:
                return (250, 250, 250)
            if on and y == 8:
                return (90, 90, 90)
            return (190, 120, 60) if on else GREY
        return GROUND
    return colour


def navigator(x, y):
    if frame(x, y, 2, 2, 13, 11):
        return INK
    if frame(x, y, 5, 5, 9, 8):
        return RED
    return GROUND


write(20, selection_mode(None))
write(21, selection_mode(False))
write(22, selection_mode(True))
write(27, tracing)
write(28, grid)
write(29, colour_management(True))
write(173, colour_management(False))
write(31, impasto(False))
write(32, impasto(True))
write(199, navigator)
