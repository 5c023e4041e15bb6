#!/usr/bin/env python3
"""Draws the Brush Creator's pictures and writes them as 'PIKT' resources into
pictures-brush-creator.txt beside this script: 800 the brush size slider's (a small and a large
dab), 801 the scratch pad's scale slider's (a magnifier), 802 the randomizer's amount slider's
(dabs spreading apart), 14 x 14; 803 the randomizer's bevel button (two dice) and 804 the
transposer's (two dabs swapping along arrows), 22 x 22. Transparent around the shapes: the
window and the button's bevel show through. Run from this folder."""
from icon_shapes import *

DAB, DARK = (60, 90, 160), (40, 40, 40)
RED, WHITE = (190, 50, 50), (250, 250, 250)


def dice(l, t, s, pips):
    parts = [box(l, t, l + s, t + s, DARK), box(l + 1, t + 1, l + s - 1, t + s - 1, WHITE)]
    for px, py in pips:
        parts.append(disc(l + s * px, t + s * py, s / 9, DARK))
    return parts


PICTURES = [
    (800, "brush size", 14, 14, [disc(3, 10, 2, DAB), disc(9, 7, 4.5, DAB)]),
    (801, "scratch pad scale", 14, 14,
     [ring(5.5, 5.5, 3.8, 1.6, DARK), seg(8.3, 8.3, 12.5, 12.5, 2.4, DARK)]),
    (802, "randomizer amount", 14, 14,
     [disc(7, 7, 2, DAB), disc(2.5, 3, 1.4, DAB), disc(11.5, 3.5, 1.4, DAB), disc(3, 11.5, 1.4, DAB),
      disc(11.5, 11, 1.4, DAB)]),
    (803, "randomize", 22, 22,
     dice(2, 2, 11, [(0.3, 0.3), (0.7, 0.7), (0.5, 0.5)]) +
     dice(9, 9, 11, [(0.3, 0.3), (0.7, 0.3), (0.3, 0.7), (0.7, 0.7)])),
    (804, "transpose", 22, 22,
     [disc(5.5, 6, 4, DAB), disc(16.5, 16, 4, RED),
      polyline([(11, 5), (17, 5), (17, 9)], 1.6, DARK), poly([(14.5, 8.5), (19.5, 8.5), (17, 12)], DARK),
      polyline([(11, 17), (5, 17), (5, 13)], 1.6, DARK), poly([(2.5, 13.5), (7.5, 13.5), (5, 10)], DARK)]),
]

with open("pictures-brush-creator.txt", "w") as out:
    out.write("# The Brush Creator's pictures, written by make_brush_creator_pictures.py: do not edit.\n")
    for number, name, width, height, shapes in PICTURES:
        out.write("'PIKT' %d \"%s\" {\n    rect 0 0 %d %d\n" % (number, name, height, width))
        for row in render(shapes, width, height):
            out.write('    hex "%s"\n' % row)
        out.write("}\n")
