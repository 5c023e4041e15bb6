#!/usr/bin/env python3
"""Draws the Align dialog's sixteen preview pictures and writes them as interface pictures
('L3PC' 133 to 148) into pictures-align.txt beside this script. Picture 133 + 4 x h + v shows
three bars of different sizes lined up by horizontal alignment h and vertical alignment v
(0 left or top edges, 1 centres, 2 right or bottom edges, 3 as they lie). Run from this folder."""

SIZE = 40
# Each bar: width, height, and where it lies when not aligned (left, top).
BARS = [(18, 6, 4, 5), (11, 14, 22, 12), (28, 5, 7, 30)]
COLOURS = ["D04040", "3060C0", "40A050"]


def place(just, size, free, extent):
    if just == 0:
        return 3
    if just == 1:
        return (extent - size) // 2
    if just == 2:
        return extent - 3 - size
    return free


def picture(h, v):
    pixels = [["00FFFFFF"] * SIZE for _ in range(SIZE)]
    for i, (w, ht, x0, y0) in enumerate(BARS):
        x = place(h, w, x0, SIZE)
        y = place(v, ht, y0, SIZE)
        if h != 3 or v != 3:
            # Spread along the free axis so that the bars stay apart.
            if v == 3 and h != 3:
                y = 4 + i * 12
            if h == 3 and v != 3:
                x = 3 + i * 12
                w = min(w, 10)
        for yy in range(max(0, y), min(SIZE, y + ht)):
            for xx in range(max(0, x), min(SIZE, x + w)):
                pixels[yy][xx] = "00" + COLOURS[i]
    return ["".join(row) for row in pixels]


with open("pictures-align.txt", "w") as out:
    out.write("# The Align dialog's preview pictures, written by make_align_icons.py: do not edit.\n")
    for h in range(4):
        for v in range(4):
            n = 133 + 4 * h + v
            out.write('PICTURE %d "align %d %d" {\n    size %d %d\n    rows\n' % (n, h, v, SIZE, SIZE))
            for row in picture(h, v):
                out.write('        "%s"\n' % row)
            out.write("}\n")
