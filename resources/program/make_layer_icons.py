#!/usr/bin/env python3
"""Draws the layer list's pictures and writes them as 'PIKT' resources 128 to 158 into
pictures-layers.txt beside this script: the eye shown and hidden (15 by 14), the lock, the
layer kinds' icons, the group's disclosure closed and open, the fourteen frames of a wet
watercolour layer's flow and the clone source (14 by 14); then the layers palette's buttons
(move to the top, up one, down one, to the bottom, group, ungroup, collapse and delete) as
interface pictures 1101 to 1108, as large as the buttons and opaque. Run from this folder."""
import math

from icon_shapes import *

WATER = (60, 120, 200)
SHEET = [box(2, 3, 11, 11, PALE), frame(2, 3, 11, 11, 1)]


def drop(cx, cy, r, c):
    return poly([(cx, cy - 2.2 * r), (cx - r * 0.95, cy - r * 0.3), (cx - r, cy + r * 0.2),
                 (cx - r * 0.6, cy + r * 0.85), (cx, cy + r), (cx + r * 0.6, cy + r * 0.85),
                 (cx + r, cy + r * 0.2), (cx + r * 0.95, cy - r * 0.3)], c)


def flow(frame_number):
    # A ripple spreading out from under the drop, once around in fourteen frames.
    spread = 1.5 + 4.5 * frame_number / 13
    return [drop(7, 6, 3, WATER), oval(7, 11.5, spread, spread / 3, 1, WATER)]


PICTURES = {
    128: (15, 14, "eye shown", [oval(7.5, 7, 6, 3.5, 1.2), disc(7.5, 7, 2)]),
    129: (15, 14, "eye hidden", [(lambda x, y: y >= 7 and oval(7.5, 7, 6, 3.5, 1.2)[0](x, y), INK)]),
    130: (14, 14, "lock", [ring(7, 5.5, 2.5, 1.3), box(3, 6.5, 11, 12), box(6.5, 8, 7.5, 10.5, PALE)]),
    131: (14, 14, "image layer", SHEET + [poly([(3, 10), (6, 6.5), (8, 8.5), (9, 7.5), (10.5, 10)], ACCENT)]),
    132: (14, 14, "watercolour layer", [drop(7, 7, 3.5, WATER)]),
    133: (14, 14, "liquid ink layer", [drop(7, 7, 3.5, INK), disc(6, 8, 1, PALE)]),
    134: (14, 14, "dynamic layer", SHEET + [ring(6.5, 7, 2.2, 1.2, ACCENT)]),
    135: (14, 14, "plug-in layer", SHEET + [box(5, 5, 8, 9, ACCENT), box(5.8, 3.5, 7.2, 5, ACCENT)]),
    136: (14, 14, "text layer", [seg(3, 3, 11, 3, 2), seg(7, 3, 7, 12, 2)]),
    137: (14, 14, "shape layer", [ring(5, 5, 3, 1.2), box(6, 6, 12, 12, ACCENT)]),
    138: (14, 14, "layer mask", [box(1, 1, 13, 13, INK), disc(7, 7, 4, PALE)]),
    139: (14, 14, "reference layer", SHEET + [seg(4, 9, 9, 5, 1.2, ACCENT), poly([(7, 4), (10, 4), (10, 7)], ACCENT)]),
    140: (14, 14, "gel layer", [box(2, 3, 11, 11, (150, 190, 235)), frame(2, 3, 11, 11, 1)]),
    141: (14, 14, "member of a holder", SHEET + [ring(5.5, 7, 1.8, 1, ACCENT), ring(8.5, 7, 1.8, 1, ACCENT)]),
    142: (14, 14, "group closed", [poly([(4, 3), (11, 7), (4, 11)])]),
    143: (14, 14, "group open", [poly([(3, 4), (11, 4), (7, 11)])]),
    158: (14, 14, "clone source", SHEET + [disc(6.5, 7, 2.5, ACCENT), seg(6.5, 3, 6.5, 11, 0.8)]),
}
for n in range(14):
    PICTURES[144 + n] = (14, 14, "watercolour flow %d" % (n + 1), flow(n))


# A button's face under its symbol: a light bevel, dark along the bottom and right.
BUTTON_W, BUTTON_H = 22, 20
FACE = [box(0, 0, BUTTON_W, BUTTON_H, (214, 214, 214)), box(0, 0, BUTTON_W, 1, (250, 250, 250)),
        box(0, 0, 1, BUTTON_H, (250, 250, 250)), box(0, BUTTON_H - 1, BUTTON_W, BUTTON_H, (120, 120, 120)),
        box(BUTTON_W - 1, 0, BUTTON_W, BUTTON_H, (120, 120, 120))]


def sheet(x, y, c=PALE):
    return [box(x, y, x + 8, y + 6, c), frame(x, y, x + 8, y + 6, 1)]


BUTTONS = {
    1101: ("move to top", [seg(5, 4, 17, 4, 1.5)] + [poly([(11, 6), (16, 11), (13, 11), (13, 16), (9, 16), (9, 11), (6, 11)])]),
    1102: ("move up one", [poly([(11, 4), (16, 10), (13, 10), (13, 16), (9, 16), (9, 10), (6, 10)])]),
    1103: ("move down one", [poly([(11, 16), (16, 10), (13, 10), (13, 4), (9, 4), (9, 10), (6, 10)])]),
    1104: ("move to bottom", [seg(5, 16, 17, 16, 1.5)] + [poly([(11, 14), (16, 9), (13, 9), (13, 4), (9, 4), (9, 9), (6, 9)])]),
    1105: ("group", [frame(3, 3, 19, 17, 1, ACCENT)] + sheet(5, 5) + sheet(9, 9)),
    1106: ("ungroup", [dashed(3, 3, 19, 17, 1, ACCENT)] + sheet(4, 5) + sheet(10, 9)),
    1107: ("collapse", sheet(4, 4) + sheet(10, 10) + [seg(13, 5, 13, 9, 1.2, ACCENT), seg(11, 7, 15, 7, 1.2, ACCENT)]),
    1108: ("delete", [box(7, 6, 15, 17, PALE), frame(7, 6, 15, 17, 1), seg(5, 5, 17, 5, 1.5), seg(9, 3, 13, 3, 1.2),
                      seg(9.5, 8, 9.5, 15, 1), seg(12.5, 8, 12.5, 15, 1)]),
}


with open("pictures-layers.txt", "w") as out:
    out.write("# The layer list's pictures, written by make_layer_icons.py: do not edit.\n")
    for number in sorted(PICTURES):
        width, height, name, shapes = PICTURES[number]
        out.write("'PIKT' %d \"%s\" {\n    rect 0 0 %d %d\n" % (number, name, height, width))
        for row in render(shapes, width, height):
            out.write('    hex "%s"\n' % row)
        out.write("}\n")
    for number in sorted(BUTTONS):
        name, shapes = BUTTONS[number]
        out.write('PICTURE %d "%s" {\n    size %d %d\n    rows\n' % (number, name, BUTTON_W, BUTTON_H))
        for row in render(FACE + shapes, BUTTON_W, BUTTON_H):
            out.write('        "%s"\n' % row)
        out.write("}\n")
