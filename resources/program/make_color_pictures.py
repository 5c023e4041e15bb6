#!/usr/bin/env python3
"""Draws the colour palette's pictures and writes them as interface pictures ('L3PC' resources
1201 to 1207) into pictures-colors.txt beside this script: the hue ring (160 by 160, hue 0
straight below the centre and growing clockwise, clear outside the ring), the triangle's shape
(87 by 101, its pixels computed by the program for the hue; clear outside the rows the program
fills), the ring's and the triangle's indicators, the swap button and the hue strip with its
indicator. Run from this folder."""
import colorsys
import math

from icon_shapes import *

CLEAR = "FF000000"


def hue_rgb(hue, light=0.5):
    # Hue in 256 steps a turn: 0 blue, 85 red, 170 green.
    r, g, b = colorsys.hls_to_rgb(((hue - 85) / 256.0) % 1.0, light, 1.0)
    return round(r * 255), round(g * 255), round(b * 255)


def ring_picture(size, inner, outer):
    rows = []
    c = size // 2
    for y in range(size):
        row = ""
        for x in range(size):
            # Coverage of the annulus by 4 x 4 samples.
            cover = 0
            for sy in range(4):
                for sx in range(4):
                    d = math.hypot(x + (sx + 0.5) / 4 - (c + 0.5), y + (sy + 0.5) / 4 - (c + 0.5))
                    cover += inner <= d <= outer
            if not cover:
                row += CLEAR
                continue
            f = math.atan2(c - y, x - c) / (2 * math.pi)
            f = f + 1 if f < 0 else f
            hue = (-math.floor(f * 256 + 0.5) - 64) % 256
            r, g, b = hue_rgb(hue)
            row += "%02X%02X%02X%02X" % (255 - round(255 * cover / 16), r, g, b)
        rows.append(row)
    return rows


def triangle_picture(width, height):
    half = (height - 1) // 2
    rows = []
    for r in range(height):
        n = (width - 1) * (r if r <= half else height - r - 1) // half
        rows.append("".join("00808080" if j <= n else CLEAR for j in range(width)))
    return rows


def strip_picture(width, height):
    return ["".join("00%02X%02X%02X" % hue_rgb(x * 255 // (width - 1)) for x in range(width))
            for _ in range(height)]


PICTURES = {
    1201: ("hue ring", 160, 160, ring_picture(160, 62, 79)),
    1202: ("colour triangle", 87, 101, triangle_picture(87, 101)),
    1203: ("ring indicator", 9, 9, render([ring(4.5, 4.5, 3.5, 1.4), ring(4.5, 4.5, 2.2, 1, PALE)], 9, 9)),
    1204: ("triangle indicator", 9, 9, render([ring(4.5, 4.5, 3.5, 1.4), ring(4.5, 4.5, 2.2, 1, PALE)], 9, 9)),
    1205: ("swap colours", 16, 16, render([polyline([(3, 12), (3, 4), (11, 4)], 1.4), poly([(10, 1.5), (14, 4), (10, 6.5)]),
                                           poly([(1, 10), (3, 14), (5, 10)])], 16, 16)),
    1206: ("hue strip", 160, 8, strip_picture(160, 8)),
    1207: ("hue strip indicator", 7, 5, render([poly([(3.5, 0), (7, 5), (0, 5)])], 7, 5)),
}

with open("pictures-colors.txt", "w") as out:
    out.write("# The colour palette's pictures, written by make_color_pictures.py: do not edit.\n")
    for number in sorted(PICTURES):
        name, width, height, rows = PICTURES[number]
        out.write('PICTURE %d "%s" {\n    size %d %d\n    rows\n' % (number, name, width, height))
        for row in rows:
            out.write('        "%s"\n' % row)
        out.write("}\n")
