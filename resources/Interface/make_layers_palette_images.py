#!/usr/bin/env python3
"""Writes the Layers panel's pictures into Images/LayersPalette/: Visible.png, an open eye on a
white disc (the layer shows), Hidden.png, the same eye struck through and greyed (the layer is
hidden), both 32 by 32 pixels; and Lock.png, a padlock 64 by 64 pixels laid over a locked layer's
thumbnail. All have an alpha channel. Run from this folder."""
import os
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(name, size, colour):
    rows = b"".join(b"\x00" + b"".join(bytes(colour(x + 0.5, y + 0.5)) for x in range(size))
                    for y in range(size))
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path = os.path.join("Images", "LayersPalette", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def eye(struck):
    def colour(x, y):
        cx = cy = 16
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if d > 15:
            return (0, 0, 0, 0)
        ink = (110, 110, 110, 255) if struck else (20, 20, 20, 255)
        if struck and abs((x - 4) - (y - 4)) < 1.6 and 4 < x < 28:
            return (200, 30, 30, 255)
        # The eye: two arcs meeting at the corners, the pupil in the middle.
        inside = ((x - cx) / 11) ** 2 + ((y - cy) / 6) ** 2
        if d < 3.5:
            return ink
        if 0.75 < inside < 1.0:
            return ink
        return (255, 255, 255, 235)
    return colour


def lock(x, y):
    body = 14 <= x <= 50 and 30 <= y <= 58
    shackle = 20 <= x <= 44 and 8 <= y <= 32 and not (26 <= x <= 38 and 14 <= y <= 32)
    if body:
        hole = ((x - 32) ** 2 + (y - 42) ** 2) ** 0.5 < 4
        return (255, 255, 255, 255) if hole else (190, 140, 20, 255)
    if shackle:
        return (90, 90, 90, 255)
    return (0, 0, 0, 0)


write("Visible.png", 32, eye(False))
write("Hidden.png", 32, eye(True))
write("Lock.png", 64, lock)
