#!/usr/bin/env python3
"""Writes the brush drawer's pictures into Images/: selected-brush.png, the mark under the
current brush's row of the brush list, a pale blue rounded band 294 by 36 pixels with an alpha
channel. Run from this folder."""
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


rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(WIDTH))
                for y in range(HEIGHT))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
os.makedirs("Images", exist_ok=True)
with open(os.path.join("Images", "selected-brush.png"), "wb") as f:
    f.write(png)
