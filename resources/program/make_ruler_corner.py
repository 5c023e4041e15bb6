#!/usr/bin/env python3
"""Draws the rulers' corner box, where the rulers' origin is dragged from, and writes it as the
interface picture ('L3PC' 149) into pictures-rulers.txt beside this script, 15 by 15: a pale
square edged like the rulers on its right and bottom, with the origin's cross-hair. Run from this
folder."""
from icon_shapes import *

SIZE = 15
SHAPES = [
    box(0, 0, 15, 15, PALE),
    box(14, 0, 15, 15, INK),
    box(0, 14, 15, 15, INK),
    seg(7.5, 2, 7.5, 13, 1, ACCENT),
    seg(2, 7.5, 13, 7.5, 1, ACCENT),
    ring(7.5, 7.5, 3, 1, INK),
]

with open("pictures-rulers.txt", "w") as out:
    out.write("# The rulers' corner box, written by make_ruler_corner.py: do not edit.\n")
    out.write('PICTURE 149 "ruler corner" {\n    size %d %d\n    rows\n' % (SIZE, SIZE))
    for row in render(SHAPES, SIZE, SIZE):
        out.write('        "%s"\n' % row)
    out.write("}\n")
