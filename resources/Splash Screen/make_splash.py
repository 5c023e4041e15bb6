#!/usr/bin/env python3
"""Makes Default/splash.png, the splash screen's picture: a painted ground of soft strokes in
the program's colours, with a quiet band at the bottom where the messages, the version and the
copyright line are drawn. Run it again after changing it; the picture is kept beside it.

The picture is opaque and stored without compression (RGB, deflate level 0): it is decoded on
every start while the painter waits, and inflating a packed picture took twice as long as
reading the plain one."""
import math
import struct
import zlib

W, H = 620, 480


def lerp(a, b, t):
    return a + (b - a) * t


def pixel(x, y):
    # The ground: deep blue at the top to violet at the bottom.
    t = y / (H - 1)
    r, g, b = lerp(24, 64, t), lerp(34, 30, t), lerp(72, 96, t)
    # Four strokes across the picture, each a wavy band of paint that thins at its ends.
    strokes = [
        (90, 40, 0.012, (235, 160, 60)),
        (150, 28, 0.017, (90, 190, 200)),
        (205, 22, 0.010, (220, 90, 120)),
        (250, 16, 0.021, (250, 230, 170)),
    ]
    for centre, width, freq, colour in strokes:
        cy = centre + 18 * math.sin(x * freq + centre)
        taper = math.sin(math.pi * min(max((x - 40) / (W - 80), 0.0), 1.0))
        d = abs(y - cy) / max(width * taper, 0.001)
        if d < 1:
            # The bristles: fine streaks along the stroke.
            streak = 0.75 + 0.25 * math.sin(y * 1.7 + x * 0.05 + centre)
            a = (1 - d * d) * streak * 0.9
            r, g, b = lerp(r, colour[0], a), lerp(g, colour[1], a), lerp(b, colour[2], a)
    # The band for the text.
    if y >= 305:
        r, g, b = lerp(r, 245, 0.92), lerp(g, 242, 0.92), lerp(b, 236, 0.92)
    return int(r), int(g), int(b)


def main():
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 0)) + chunk(b"IEND", b"")
    with open(__file__.rsplit("/", 1)[0] + "/Default/splash.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
