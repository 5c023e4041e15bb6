#!/usr/bin/env python3
"""Writes progress.png, the picture of the progress window: a brush stroke of colour over a
light disc, 64 by 64 pixels with an alpha channel. Run from this folder."""
import math
import struct
import zlib

SIZE = 64


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2
    d = math.hypot(x - cx, y - cy)
    if d > SIZE / 2 - 1:
        return (0, 0, 0, 0)
    edge = max(0.0, min(1.0, SIZE / 2 - 1 - d))
    # A stroke across the disc, its colour running from blue to orange.
    t = x / (SIZE - 1)
    stroke = abs((y - cy) - 10 * math.sin(x / 9.0)) < 7
    if stroke:
        r, g, b = int(40 + 200 * t), int(90 + 60 * t), int(200 - 170 * t)
    else:
        r = g = b = 236
    return (r, g, b, int(255 * edge))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open("progress.png", "wb") as f:
    f.write(png)
