#!/usr/bin/env python3
"""Draws the frame-stack window's pictures and writes them as interface pictures ('L3PC')
into pictures-frame-stack.txt beside this script: the six transport buttons (24 by 23 pixels,
normal and pressed, the play button also while playing), the current-sheet mark (15 by 9) and
the five pieces of a thumbnail's shadow. Picture 9700 + n is the window's picture n. Run from
this folder."""

W, H = 24, 23
FACE, PRESSED, EDGE, INK, LIGHT = 0xD8D8D8, 0xA8A8A8, 0x606060, 0x202020, 0xF4F4F4
PLAYING = 0x2F8F3F


def blank(w, h, colour):
    return [[colour] * w for _ in range(h)]


def frame(px, pressed):
    for x in range(W):
        px[0][x] = EDGE if pressed else LIGHT
        px[H - 1][x] = LIGHT if pressed else EDGE
    for y in range(H):
        px[y][0] = EDGE if pressed else LIGHT
        px[y][W - 1] = LIGHT if pressed else EDGE


def bar(px, x0, x1, ink):
    for y in range(6, H - 6):
        for x in range(x0, x1):
            px[y][x] = ink


def triangle(px, x0, width, right, ink):
    mid = H // 2
    half = H // 2 - 6
    for dx in range(width):
        reach = round(half * (width - dx) / width) if right else round(half * (dx + 1) / width)
        for y in range(mid - reach, mid + reach + 1):
            px[y][x0 + dx] = ink


def button(kind, pressed, playing=False):
    px = blank(W, H, PRESSED if pressed else FACE)
    frame(px, pressed)
    ink = PLAYING if playing else INK
    o = 1 if pressed else 0
    # Start |<<, back <|, stop, play >, forward |>, end >>|.
    if kind == "start":
        bar(px, 5 + o, 7 + o, ink)
        triangle(px, 8 + o, 5, False, ink)
        triangle(px, 13 + o, 5, False, ink)
    elif kind == "back":
        triangle(px, 7 + o, 7, False, ink)
        bar(px, 15 + o, 17 + o, ink)
    elif kind == "stop":
        for y in range(7, H - 7):
            for x in range(8 + o, 16 + o):
                px[y][x] = ink
    elif kind == "play":
        triangle(px, 8 + o, 9, True, ink)
    elif kind == "forward":
        bar(px, 7 + o, 9 + o, ink)
        triangle(px, 10 + o, 7, True, ink)
    elif kind == "end":
        triangle(px, 6 + o, 5, True, ink)
        triangle(px, 11 + o, 5, True, ink)
        bar(px, 17 + o, 19 + o, ink)
    return px


def mark():
    px = blank(15, 9, 0xFFFFFF)
    for y in range(9):
        reach = 4 - abs(4 - y)
        for x in range(2 * reach + 1):
            px[y][x + 2] = 0xC02020
    return px


def shadow(w, h, fall):
    return [[int(255 - 110 * fall(x, y)) * 0x010101 for x in range(w)] for y in range(h)]


pictures = {}
for n, (kind, pressed) in {9: ("play", False), 10: ("play", True), 11: ("stop", False),
                           12: ("stop", True), 13: ("forward", False), 14: ("forward", True),
                           15: ("back", False), 16: ("back", True), 17: ("start", False),
                           18: ("start", True), 19: ("end", False), 20: ("end", True)}.items():
    pictures[n] = ("%s%s" % (kind, " pressed" if pressed else ""), button(kind, pressed))
pictures[21] = ("play while playing", button("play", False, True))
pictures[6] = ("current sheet mark", mark())
# The shadow: 1 top-right corner, 2 right side row, 3 bottom-right corner, 4 bottom column,
# 5 bottom-left corner; darkest next to the thumbnail.
pictures[1] = ("shadow top right", shadow(4, 4, lambda x, y: (1 - x / 4) * (y / 4)))
pictures[2] = ("shadow right", shadow(4, 1, lambda x, y: 1 - x / 4))
pictures[3] = ("shadow bottom right", shadow(4, 4, lambda x, y: (1 - x / 4) * (1 - y / 4)))
pictures[4] = ("shadow bottom", shadow(1, 4, lambda x, y: 1 - y / 4))
pictures[5] = ("shadow bottom left", shadow(4, 4, lambda x, y: (x / 4) * (1 - y / 4)))

with open("pictures-frame-stack.txt", "w") as out:
    out.write("# The frame-stack window's pictures, written by make_frame_stack_pictures.py: do not edit.\n")
    for n in sorted(pictures):
        name, px = pictures[n]
        out.write('PICTURE %d "frame stack %s" {\n    size %d %d\n    rows\n' % (9700 + n, name, len(px[0]), len(px)))
        for row in px:
            out.write('        "%s"\n' % "".join("%08X" % (c & 0xFFFFFFFF) for c in row))
        out.write("}\n")
