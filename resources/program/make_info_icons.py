#!/usr/bin/env python3
"""Draws the Info section's four row icons and writes them as interface pictures ('L3PC'
12500 to 12503) into pictures-info.txt beside this script, 12 by 12 each: the selection's top-left
corner, its bottom-right corner (both a dashed square with the corner marked), and, for the
dropper, an HSV icon (a hue disc) and an RGB icon (three bars). Run from this folder."""
from icon_shapes import *

SIZE = 12
RED, GREEN, BLUE = (210, 40, 40), (40, 160, 60), (40, 80, 210)


def hue_disc():
    import colorsys
    import math

    # One shape a twelfth of a turn, each its own colour.
    shapes = []
    for k in range(12):
        lo, hi = k / 12.0, (k + 1) / 12.0
        mid = (k + 0.5) / 12.0
        c = colorsys.hsv_to_rgb(mid, 1.0, 1.0)
        inside = (lambda lo, hi: lambda x, y: math.hypot(x - 6, y - 6) <= 5 and
                  lo <= (math.atan2(y - 6, x - 6) / (2 * math.pi)) % 1.0 < hi)(lo, hi)
        shapes.append((inside, tuple(round(v * 255) for v in c)))
    shapes.append(ring(6, 6, 5, 1))
    return shapes


PICTURES = {
    12500: ("info top left", [dashed(2, 2, 10, 10, 1), box(1, 1, 4, 4)]),
    12501: ("info bottom right", [dashed(2, 2, 10, 10, 1), box(8, 8, 11, 11)]),
    12502: ("info hsv", hue_disc()),
    12503: ("info rgb", [box(1, 2, 3.5, 10, RED), box(4.75, 2, 7.25, 10, GREEN), box(8.5, 2, 11, 10, BLUE)]),
}

with open("pictures-info.txt", "w") as out:
    out.write("# The Info section's row icons, written by make_info_icons.py: do not edit.\n")
    for number in sorted(PICTURES):
        name, shapes = PICTURES[number]
        out.write('PICTURE %d "%s" {\n    size %d %d\n    rows\n' % (number, name, SIZE, SIZE))
        for row in render(shapes, SIZE, SIZE):
            out.write('        "%s"\n' % row)
        out.write("}\n")
