#!/usr/bin/env python3
"""Draws the built-in dynamic layers' icons for the layers palette and writes them as 'PIKT'
resources into pictures-dynamic-layers.txt beside this script, each 14 by 14 and numbered as
its plug-in's names list: Liquid Lens 15200, Brightness and Contrast 15230, Burn 15250, Tear
15251, Bevel Edge 15252, Equalize 15270, Glass Distortion 15290, Kaleidoscope 15300, Liquid
Metal 15320, Posterize 15340 and Image Slicer 15400; and 'PICH' 1, the icon kept for a plug-in's
kind that brings none. Run from this folder."""
from icon_shapes import *

FLAME, WATER, METAL, GLASS = (215, 90, 20), (60, 120, 200), (150, 150, 160), (120, 190, 220)
SHEET = [box(2, 3, 12, 11, PALE), frame(2, 3, 12, 11, 1)]


def half_disc(cx, cy, r, c):
    return (lambda x, y: x >= cx and (x - cx) ** 2 + (y - cy) ** 2 <= r * r), c


ICONS = {
    15200: ("liquid lens", [disc(7, 7, 5.5, WATER), disc(5.5, 5.5, 1.5, PALE), ring(7, 7, 5.5, 1)]),
    15230: ("brightness and contrast", [ring(7, 7, 5.5, 1), half_disc(7, 7, 5.5, INK)]),
    15250: ("burn", SHEET + [poly([(7, 1.5), (10.5, 7), (9.5, 11), (7, 12.5), (4.5, 11), (3.5, 7)], FLAME),
                             disc(7, 9.5, 1.8, (250, 210, 60))]),
    15251: ("tear", [poly([(2, 3), (12, 3), (12, 11), (9, 9), (7, 11.5), (5, 9), (2, 11)], PALE),
                     polyline([(2, 11), (5, 9), (7, 11.5), (9, 9), (12, 11)], 1), frame(2, 3, 12, 3.5, 1)]),
    15252: ("bevel edge", [box(2, 2, 12, 12, METAL), box(2, 2, 12, 3.5, PALE), box(2, 2, 3.5, 12, PALE),
                            box(2, 10.5, 12, 12, INK), box(10.5, 2, 12, 12, INK)]),
    15270: ("equalize", [box(2, 8, 4, 12), box(4.5, 5, 6.5, 12), box(7, 3, 9, 12), box(9.5, 6, 11.5, 12),
                         seg(1, 12.5, 13, 12.5, 1, ACCENT)]),
    15290: ("glass distortion", [box(2, 2, 12, 12, GLASS), frame(2, 2, 12, 12, 1),
                                 polyline([(3, 5), (5, 4), (7, 6), (9, 4), (11, 5)], 1, PALE),
                                 polyline([(3, 9), (5, 8), (7, 10), (9, 8), (11, 9)], 1, PALE)]),
    15300: ("kaleidoscope", [poly([(7, 7), (7, 1), (12, 4)], ACCENT), poly([(7, 7), (12, 10), (7, 13)], FLAME),
                             poly([(7, 7), (2, 10), (2, 4)], (60, 160, 80)), poly([(7, 7), (12, 4), (12, 10)], WATER),
                             poly([(7, 7), (7, 13), (2, 10)], ACCENT), poly([(7, 7), (2, 4), (7, 1)], FLAME)]),
    15320: ("liquid metal", [disc(5, 8, 3.5, METAL), disc(9.5, 6, 3, METAL), disc(4, 7, 1, PALE),
                             disc(8.5, 5, 1, PALE)]),
    15340: ("posterize", [box(2, 2, 5.5, 12, INK), box(5.5, 2, 9, 12, (130, 130, 130)), box(9, 2, 12, 12, PALE),
                          frame(2, 2, 12, 12, 1)]),
    15400: ("image slicer", SHEET + [seg(7, 3, 7, 11, 1, ACCENT), seg(2, 7, 12, 7, 1, ACCENT)]),
    # The icon kept for a plug-in's kind that brings none of its own.
    ("PICH", 1): ("dynamic layer", SHEET + [disc(7, 7, 2.5, ACCENT), ring(7, 7, 2.5, 1)]),
}

write_pikt_file("pictures-dynamic-layers.txt", "The built-in dynamic layers' icons, written by make_dynamic_layer_icons.py: do not edit.", ICONS, 14)
