#!/usr/bin/env python3
"""Writes the brush drawer's pictures into Images/: selected-brush.png, the mark under the
current brush's row of the brush list, a pale blue rounded band 294 by 36 pixels with an alpha
channel; drawer-icon-add.png and drawer-icon-remove.png, the favourites' add and remove signs,
a grey plus and minus 30 by 30 pixels on a clear ground; and the same signs as Presets/add.png
and Presets/minus.png, the preset control's add and delete buttons. Run from this folder."""
import os
import struct
import zlib

WIDTH, HEIGHT, RADIUS = 294, 36, 6


def pixel(x, y):
    # Distance outside the rounded rectangle's inner box decides the edge's coverage.
    dx = max(RADIUS - x - 0.5, 0, x + 0.5 - (WIDTH - RADIUS))
    dy = max(RADIUS - y - 0.5, 0, y + 0.5 - (HEIGHT - RADIUS))
    d = (dx * dx + dy * dy) ** 0.5
    cover = max(0.0, min(1.0, RADIUS - d))
    if cover == 0:
        return (0, 0, 0, 0)
    # Lighter towards the top.
    t = y / (HEIGHT - 1)
    r, g, b = int(206 - 30 * t), int(224 - 24 * t), int(250 - 10 * t)
    return (r, g, b, int(230 * cover))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(name, width, height, colour):
    rows = b"".join(b"\x00" + b"".join(bytes(colour(x, y)) for x in range(width))
                    for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path = os.path.join("Images", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def sign(vertical):
    # A bar 14 by 4 pixels across the middle, and with vertical one down it too.
    def colour(x, y):
        across = 8 <= x < 22 and 13 <= y < 17
        down = vertical and 13 <= x < 17 and 8 <= y < 22
        return (120, 120, 120, 255) if across or down else (0, 0, 0, 0)
    return colour


write("selected-brush.png", WIDTH, HEIGHT, pixel)
write("drawer-icon-add.png", 30, 30, sign(True))
write("drawer-icon-remove.png", 30, 30, sign(False))
write("Presets/add.png", 30, 30, sign(True))
write("Presets/minus.png", 30, 30, sign(False))
