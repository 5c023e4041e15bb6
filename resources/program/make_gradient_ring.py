#!/usr/bin/env python3
"""Draws the gradient palette's angle ring and its indicator and writes them as interface
pictures ('L3PC' 15403 and 15404) into pictures-gradient-ring.txt beside this script. The ring
is 64 by 64 pixels, a grey band clear inside and outside (the top byte is the mask, 255 clear);
a press on the band turns the gradient's angle. The indicator is a dark dot of 7 by 7 pixels.
Run from this folder."""
import math

SIZE, OUTER, INNER, DOT = 64, 31.5, 22.0, 7
SAMPLES = 4


def cover(px, py, inside):
    n = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            n += inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
    return n / (SAMPLES * SAMPLES)


def ring_rows():
    c = SIZE / 2.0
    rows = []
    for y in range(SIZE):
        row = ""
        for x in range(SIZE):
            k = cover(x, y, lambda u, v: INNER <= math.hypot(u - c, v - c) <= OUTER)
            row += "%02X%06X" % (255 - round(255 * k), 0xA8A8B0)
        rows.append(row)
    return rows


def dot_rows():
    c = DOT / 2.0
    rows = []
    for y in range(DOT):
        row = ""
        for x in range(DOT):
            k = cover(x, y, lambda u, v: math.hypot(u - c, v - c) <= c)
            row += "%02X%06X" % (255 - round(255 * k), 0x202020)
        rows.append(row)
    return rows


with open("pictures-gradient-ring.txt", "w") as out:
    out.write("# The gradient palette's angle ring and indicator, written by make_gradient_ring.py: do not edit.\n")
    for number, name, size, rows in ((15403, "gradient angle ring", SIZE, ring_rows()),
                                     (15404, "gradient angle indicator", DOT, dot_rows())):
        out.write('PICTURE %d "%s" {\n    size %d %d\n    rows\n' % (number, name, size, size))
        for row in rows:
            out.write('        "%s"\n' % row)
        out.write("}\n")
