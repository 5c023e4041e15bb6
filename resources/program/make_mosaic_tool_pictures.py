#!/usr/bin/env python3
"""Draws the Mosaic dialog's four tool buttons and writes them as interface pictures into
pictures-mosaic-tools.txt beside this script, 26 by 61 each (the button inset by two pixels):
apply 130 (tiles laid along a stroke), erase 131 (a tile crossed out), colour 132 (a tile
under a falling drop) and select 162 (the pointer over a tile framed in red). Run from this
folder."""

from icon_shapes import *

WIDTH, HEIGHT = 61, 26
TILE, GROUT, RED = (190, 120, 60), (90, 90, 90), (210, 40, 30)
OFF = 18  # the drawings are 24 wide, centred


def tile(l, t, r, b, c=TILE):
    return box(OFF + l, t, OFF + r, b, c)


def apply_tiles():
    return [tile(1, 9, 7, 17), tile(9, 8, 15, 16), tile(17, 9, 23, 17),
            seg(OFF + 1, 21, OFF + 23, 21, 1.2, GROUT)]


def erase_tile():
    return [tile(4, 3, 20, 23), seg(OFF + 3, 3, OFF + 21, 23, 2.2, RED),
            seg(OFF + 21, 3, OFF + 3, 23, 2.2, RED)]


def colour_tile():
    return [tile(3, 13, 21, 24, (60, 120, 200)), disc(OFF + 12, 8, 3.4, (60, 120, 200)),
            poly([(OFF + 9.2, 7.2), (OFF + 12, 1), (OFF + 14.8, 7.2)], (60, 120, 200))]


def select_tile():
    pointer = poly([(OFF + 9, 5), (OFF + 9, 22), (OFF + 13, 18), (OFF + 16, 24), (OFF + 18, 23),
                    (OFF + 15, 17), (OFF + 20, 17)])
    return [tile(2, 2, 16, 16), frame(OFF + 2, 2, OFF + 16, 16, 1.4, RED), pointer]


PICTURES = {130: ("mosaic apply", apply_tiles()), 131: ("mosaic erase", erase_tile()),
            132: ("mosaic colour", colour_tile()), 162: ("mosaic select", select_tile())}

with open("pictures-mosaic-tools.txt", "w") as out:
    out.write("# The Mosaic dialog's tool buttons, written by make_mosaic_tool_pictures.py: do not edit.\n")
    for number in sorted(PICTURES):
        name, shapes = PICTURES[number]
        out.write('PICTURE %d "%s" {\n    size %d %d\n    rows\n' % (number, name, WIDTH, HEIGHT))
        for row in render([box(0, 0, WIDTH, HEIGHT, (255, 255, 255))] + shapes, WIDTH, HEIGHT):
            out.write('        "%s"\n' % row)
        out.write("}\n")
