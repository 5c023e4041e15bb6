#!/usr/bin/env python3
"""Writes poof.png, the vanishing puff shown where a palette button is dropped away: five frames
of 128 by 128 pixels stacked top to bottom, a cloud of soft grey puffs that grows and fades.
Run from this folder."""
import math
import struct
import zlib

SIZE = 128
FRAMES = 5
# The puffs around the centre: angle (degrees), distance and radius, as fractions of the frame.
PUFFS = [(0, 0.0, 0.22), (30, 0.2, 0.16), (100, 0.22, 0.15), (170, 0.19, 0.17),
         (240, 0.21, 0.15), (310, 0.2, 0.16)]


def pixel(frame, x, y):
    grow = 0.55 + 0.45 * frame / (FRAMES - 1)
    fade = 1.0 - 0.8 * frame / (FRAMES - 1)
    c = (SIZE - 1) / 2
    cover = 0.0
    for angle, dist, radius in PUFFS:
        a = math.radians(angle)
        px = c + math.cos(a) * dist * SIZE * grow
        py = c + math.sin(a) * dist * SIZE * grow
        r = radius * SIZE * grow
        d = math.hypot(x - px, y - py)
        cover = max(cover, max(0.0, min(1.0, (r - d) / 4.0)))
    alpha = int(255 * cover * fade)
    # Lighter towards the top, as a lit cloud.
    shade = int(150 + 60 * (1 - y / SIZE))
    return (shade, shade, shade, alpha)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + b"".join(bytes(pixel(f, x, y)) for x in range(SIZE))
                for f in range(FRAMES) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n" +
       chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE * FRAMES, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open("poof.png", "wb") as f:
    f.write(png)
