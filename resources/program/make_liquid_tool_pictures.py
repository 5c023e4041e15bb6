#!/usr/bin/env python3
"""Draws the liquid layers' tool buttons and writes them as 'PIKT' resources into
pictures-liquid-tools.txt beside this script, 16 by 16 each: Liquid Lens create 15201, erase
15202, twirl clockwise 15203, brush 15204, twirl anticlockwise 15205, bulge 15206 and pinch 15207;
Liquid Metal create 15321, select 15323 and brush 15324. Run from this folder."""
import math

from icon_shapes import *

WATER, METAL, RED = (60, 120, 200), (150, 150, 160), (200, 40, 30)


def spiral(clockwise, c=INK):
    # Two turns out from the middle, an arrow head at the outer end.
    points = []
    for k in range(41):
        a = k / 40 * 3.4 * math.pi
        r = 1 + 5.5 * k / 40
        points.append((8 + r * math.cos(a), 8 + (r if clockwise else -r) * math.sin(a)))
    return [polyline(points, 1.3, c)]


def arrows(inward):
    shapes = []
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        far, near = 7.5, 3.5
        tip = near if inward else far
        base = far if inward else near
        tx, ty = 8 + dx * tip, 8 + dy * tip
        shapes.append(seg(8 + dx * base, 8 + dy * base, tx, ty, 1.3))
        back = -1 if not inward else 1
        px, py = -dy, dx
        shapes.append(poly([(tx, ty), (tx + back * dx * 2.2 + px * 1.8, ty + back * dy * 2.2 + py * 1.8),
                            (tx + back * dx * 2.2 - px * 1.8, ty + back * dy * 2.2 - py * 1.8)]))
    return shapes


BRUSH = [seg(3, 13, 10, 6, 1.6, (130, 80, 40)), poly([(10, 6), (12, 3.5), (13.5, 2.5), (12.5, 4), (11, 7)])]
PLUS = [seg(12, 9, 12, 15, 1.4, RED), seg(9, 12, 15, 12, 1.4, RED)]

PICTURES = {
    15201: ("lens create", [disc(7, 7, 4.5, WATER)] + PLUS),
    15202: ("lens erase", [poly([(2, 10), (8, 4), (14, 10), (8, 16)], PALE), polyline([(2, 10), (8, 4), (14, 10), (8, 16), (2, 10)], 1),
                           poly([(2, 10), (5, 7), (11, 13), (8, 16)], (230, 120, 140))]),
    15203: ("lens twirl clockwise", spiral(True)),
    15204: ("lens brush", BRUSH + [seg(2, 14, 5, 14, 1.2, WATER)]),
    15205: ("lens twirl anticlockwise", spiral(False)),
    15206: ("lens bulge", [ring(8, 8, 2.5, 1.2, WATER)] + arrows(False)),
    15207: ("lens pinch", [disc(8, 8, 1.5, WATER)] + arrows(True)),
    15321: ("metal create", [disc(7, 7, 4.5, METAL), disc(5.5, 5.5, 1.3, PALE)] + PLUS),
    15323: ("metal select", [poly([(4, 2), (4, 14), (7, 11), (9.5, 15.5), (11.5, 14.5), (9, 10), (13, 10)])]),
    15324: ("metal brush", BRUSH + [seg(2, 14, 5, 14, 1.2, METAL)]),
}

write_pikt_file("pictures-liquid-tools.txt", "The liquid layers' tool buttons, written by make_liquid_tool_pictures.py: do not edit.", PICTURES, 16)
