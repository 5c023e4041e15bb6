#!/usr/bin/env python3
"""Draws the toolbox's tool icons and writes them as interface pictures ('L3PC' resources 1001
to 1034, one a tool id) into pictures-toolbox.txt beside this script. Each icon is 24 by 24
pixels, drawn from a few shapes with 4 x 4 samples a pixel, dark on a clear ground. Run from
this folder."""
from icon_shapes import *

SIZE = 24

ICONS = {
    1: [seg(6, 18, 15, 8, 2.5), poly([(14, 9), (18, 4), (20, 6), (16, 11)], ACCENT), disc(5.5, 18.5, 2)],
    2: [arrow(), frame(13, 13, 20, 20, 1.2, ACCENT)],
    3: [frame(5, 5, 19, 19, 1.2), box(3.5, 3.5, 6.5, 6.5, ACCENT), box(17.5, 17.5, 20.5, 20.5, ACCENT),
        box(17.5, 3.5, 20.5, 6.5, ACCENT), box(3.5, 17.5, 6.5, 20.5, ACCENT)],
    4: [dashed(4, 6, 20, 18, 1.5)],
    5: [(lambda x, y: oval(12, 12, 8, 6, 1.5)[0](x, y) and int(math.atan2(y - 12, x - 12) * 4) % 2 == 0, INK)],
    6: [polyline([(6, 16), (4, 10), (8, 5), (15, 5), (20, 9), (17, 15), (11, 16), (9, 20)], 1.5)],
    7: [polyline([(4, 18), (8, 5), (19, 8), (14, 14), (20, 19), (4, 18)], 1.5)],
    8: [seg(5, 19, 15, 9, 2.5), disc(17, 7, 2.5, ACCENT), seg(17, 2, 17, 4, 1), seg(20, 7, 22, 7, 1),
        seg(12, 7, 14, 7, 1)],
    9: [polyline([(7, 3), (7, 17), (21, 17)], 2), polyline([(3, 7), (17, 7), (17, 21)], 2)],
    10: [arrow(), dashed(13, 13, 20, 20, 1.2, ACCENT)],
    11: [poly([(12, 3), (17, 12), (14, 19), (10, 19), (7, 12)]), disc(12, 12, 1.5, PALE), seg(12, 3, 12, 11, 1, PALE)],
    12: [polyline([(4, 18), (8, 8), (12, 14), (16, 6), (20, 10)], 1.8)],
    13: [box(5, 6, 19, 18, ACCENT)],
    14: [disc(12, 12, 7.5, ACCENT)],
    15: [text_t()],
    16: [poly([(6, 4), (6, 19), (10, 15), (13, 21), (15, 20), (12, 14), (17, 14)], ACCENT)],
    17: [ring(7, 17, 3, 1.5), ring(14, 19, 3, 1.5), seg(9, 15, 18, 3, 1.8), seg(12, 16, 8, 3, 1.8)],
    18: [seg(4, 18, 20, 10, 1.2), box(10, 11, 14, 15, ACCENT), seg(18, 3, 18, 9, 1.5), seg(15, 6, 21, 6, 1.5)],
    19: [seg(4, 18, 20, 10, 1.2), box(10, 11, 14, 15, ACCENT), seg(15, 6, 21, 6, 1.5)],
    20: [polyline([(4, 16), (12, 8), (20, 16)], 1.2), box(10, 6, 14, 10, ACCENT)],
    21: [seg(12, 12, 20, 20, 2.5), ring(9, 9, 5, 2)],
    22: [polyline([(6, 20), (12, 12), (12, 4)], 2.5), disc(12, 12, 5)],
    23: [frame(3, 6, 21, 18, 1.2), seg(14, 6, 14, 18, 1.2), seg(14, 13, 21, 13, 1.2),
        (lambda x, y: ring(14, 13, 7, 1.2)[0](x, y) and x <= 14 and y <= 13, ACCENT)],
    24: [grid(4, 4, 20, 20, 4)],
    25: [seg(3, 20, 10, 6, 1.2), seg(21, 20, 14, 6, 1.2), seg(3, 20, 21, 20, 1.2), seg(10, 6, 14, 6, 1.2),
        seg(5, 15.5, 19, 15.5, 1.2), seg(7.5, 11, 16.5, 11, 1.2), seg(12, 6, 12, 20, 1.2, ACCENT)],
    26: [ring(9, 9, 4, 1.5), ring(15, 15, 4, 1.5, ACCENT), seg(12, 12, 12, 12.1, 1)],
    27: [box(9, 3, 15, 10), box(5, 10, 19, 14), box(4, 15, 20, 20, ACCENT)],
    28: [poly([(4, 14), (12, 6), (19, 13), (11, 21)]), poly([(4, 14), (8, 10), (15, 17), (11, 21)], PALE)],
    29: [seg(5, 19, 14, 10, 2), poly([(13, 7), (17, 3), (21, 7), (17, 11)]), disc(4.5, 19.5, 1.5, ACCENT)],
    30: [poly([(5, 11), (12, 4), (19, 11), (12, 18)]), poly([(19, 11), (21, 16), (20, 18), (18, 16)], ACCENT)],
    31: [ring(10, 10, 6, 2), seg(14.5, 14.5, 20, 20, 3)],
    32: [poly([(7, 11), (7, 6), (9, 6), (9, 10), (10, 4), (12, 4), (12, 10), (13, 5), (15, 5), (15, 11),
               (16, 8), (18, 8), (17, 15), (14, 20), (9, 20), (6, 16), (4, 12), (6, 11)])],
    33: [(lambda x, y: ring(12, 12, 7, 2)[0](x, y) and not (x > 12 and y < 12), INK),
         poly([(12, 2), (17, 5), (12, 8)], ACCENT)],
    34: [poly([(6, 4), (6, 19), (10, 15), (13, 21), (15, 20), (12, 14), (17, 14)], ACCENT), frame(15, 15, 21, 21, 1.2)],
}


with open("pictures-toolbox.txt", "w") as out:
    out.write("# The toolbox's tool icons, written by make_toolbox_icons.py: do not edit.\n")
    for tool in sorted(ICONS):
        out.write('PICTURE %d "tool %d" {\n    size %d %d\n    rows\n' % (1000 + tool, tool, SIZE, SIZE))
        for row in render(ICONS[tool], SIZE, SIZE):
            out.write('        "%s"\n' % row)
        out.write("}\n")
