#!/usr/bin/env python3
"""Draws the three pictures of the path-drawing mode pop-up and writes them as 'PIKT' resources
7 to 9 into pictures-path-modes.txt beside this script: painting that ignores the selection,
painting kept outside it and painting kept inside it (40 by 40, a dashed selection with a wavy
stroke across it). Run from this folder."""
import math

from icon_shapes import *

SIZE = 40
SELECTION = (10, 10, 30, 30)


def stroke(keep):
    # A wavy stroke from left to right, shown only where the mode lets paint land.
    wave = [(3 + i * 34 / 16, 20 + 7 * math.sin(i * math.pi / 4)) for i in range(17)]
    inside_test, _ = box(*SELECTION)
    line, _ = polyline(wave, 3, ACCENT)
    return (lambda x, y: line(x, y) and keep(inside_test(x, y))), ACCENT


PICTURES = {
    7: ("paint everywhere", [stroke(lambda inside: True), dashed(*SELECTION, 1.2)]),
    8: ("paint outside the selection", [stroke(lambda inside: not inside), dashed(*SELECTION, 1.2)]),
    9: ("paint inside the selection", [stroke(lambda inside: inside), dashed(*SELECTION, 1.2)]),
}

with open("pictures-path-modes.txt", "w") as out:
    out.write("# The path-drawing mode pop-up's pictures, written by make_path_mode_pictures.py: do not edit.\n")
    for number in sorted(PICTURES):
        name, shapes = PICTURES[number]
        out.write("'PIKT' %d \"%s\" {\n    rect 0 0 %d %d\n" % (number, name, SIZE, SIZE))
        for row in render(shapes, SIZE, SIZE):
            out.write('    hex "%s"\n' % row)
        out.write("}\n")
