#!/usr/bin/env python3
"""Draws the wind-direction dial's picture and writes it as an interface picture ('L3PC' 1208)
into pictures-wind.txt beside this script: a round dial of 48 by 48 pixels, clear outside the
circle and softened along its edge. The program paints the dial's face and arrow itself each
time it is drawn; only the outline, the mask, is this picture's. Run from this folder."""
import math

SIZE = 48
SAMPLES = 4


def dial_rows(size):
    c = size / 2.0
    r = size / 2.0 - 0.5
    rows = []
    for y in range(size):
        row = ""
        for x in range(size):
            cover = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    cover += math.hypot(px - c, py - c) <= r
            mask = 255 - round(255 * cover / (SAMPLES * SAMPLES))
            row += "%02X808080" % mask
        rows.append(row)
    return rows


with open("pictures-wind.txt", "w") as out:
    out.write("# The wind-direction dial's picture, written by make_wind_dial.py: do not edit.\n")
    out.write('PICTURE 1208 "wind dial" {\n    size %d %d\n    rows\n' % (SIZE, SIZE))
    for row in dial_rows(SIZE):
        out.write('        "%s"\n' % row)
    out.write("}\n")
