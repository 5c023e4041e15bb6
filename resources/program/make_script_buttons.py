#!/usr/bin/env python3
"""Draws the scripts palette's tape-recorder buttons (record, play, pause, single step, stop),
each off and on, and writes them as interface pictures 13700 to 13709 into
pictures-scripts.txt beside this script. Transparent around the shape: the button's bevel
shows through. Run from this folder."""
from icon_shapes import *

W, H = 22, 20
OFF = (70, 70, 70)
RED, GREEN = (200, 40, 40), (40, 150, 60)

SHAPES = {
    "record": lambda c: [disc(11, 10, 5, c)],
    "play": lambda c: [poly([(7, 4), (7, 16), (17, 10)], c)],
    "pause": lambda c: [box(6, 4, 9, 16, c), box(13, 4, 16, 16, c)],
    "single step": lambda c: [poly([(5, 4), (5, 16), (13, 10)], c), box(14, 4, 17, 16, c)],
    "stop": lambda c: [box(6, 5, 16, 15, c)],
}
ON = {"record": RED, "play": GREEN, "pause": GREEN, "single step": GREEN, "stop": RED}

with open("pictures-scripts.txt", "w") as out:
    out.write("# The scripts palette's buttons, written by make_script_buttons.py: do not edit.\n")
    number = 13700
    for name in ["record", "play", "pause", "single step", "stop"]:
        for state, colour in (("off", OFF), ("on", ON[name])):
            out.write('PICTURE %d "%s %s" {\n    size %d %d\n    rows\n' % (number, name, state, W, H))
            for row in render(SHAPES[name](colour), W, H):
                out.write('        "%s"\n' % row)
            out.write("}\n")
            number += 1
