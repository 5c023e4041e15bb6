#!/usr/bin/env python3
"""Makes Welcome.png, the picture under the welcome and about pages: a ground in the
program's colours with a title band at the top and two light panels where the pages lie
(their places are in each page folder's layout.xml). Run it again after changing it."""
import struct
import zlib

W, H = 760, 470
PANELS = [(20, 70, 350, 380), (390, 70, 350, 380)]


def pixel(x, y):
    t = y / (H - 1)
    r, g, b = int(24 + 40 * t), int(34 - 4 * t), int(72 + 24 * t)
    for px, py, pw, ph in PANELS:
        if px - 2 <= x < px + pw + 2 and py - 2 <= y < py + ph + 2:
            r, g, b = 200, 200, 215
    return r, g, b


def png(path):
    rows = b"".join(b"\0" + b"".join(struct.pack("BBBB", *pixel(x, y), 255) for x in range(W)) for y in range(H))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


for page in ("Welcome", "About"):
    png(f"{page}/Welcome.png")
