#!/usr/bin/env python3
"""Draws the Image Slicer's tool pictures and cursors and writes them into
pictures-image-slicer.txt beside this script: 'PIKT' 15402 horizontal lines, 15401 vertical
lines, 15404 both, 15405 selection (24 x 24); 'CURS' 15402 the cross, 15403 to 15405 the
horizontal-line tool (add, remove, move), 15406 to 15408 the vertical-line tool (add, remove,
move), 15409 and 15410 the selection tool (group, ungroup). Run from this folder."""

S = 24
INK, FACE, LINE = (0x20, 0x20, 0x20), (0xF2, 0xF2, 0xF2), (0x30, 0x60, 0xD0)


def picture(rows_at, cols_at, select=False):
    grid = [[FACE] * S for _ in range(S)]
    for y in range(2, S - 2):
        for x in range(2, S - 2):
            if x in (2, S - 3) or y in (2, S - 3):
                grid[y][x] = INK
    for y in rows_at:
        for x in range(3, S - 3):
            grid[y][x] = LINE if (x // 2) % 2 == 0 else FACE
    for x in cols_at:
        for y in range(3, S - 3):
            grid[y][x] = LINE if (y // 2) % 2 == 0 else FACE
    if select:
        for y in range(7, 17):
            for x in range(7, 17):
                if x in (7, 16) or y in (7, 16):
                    grid[y][x] = LINE
    return grid


def pikt(number, name, grid):
    out = ["'PIKT' %d \"%s\" {" % (number, name), "    rect 0 0 %d %d" % (S, S)]
    for row in grid:
        out.append('    hex "%s"' % "".join("00%02X%02X%02X" % c for c in row))
    out.append("}")
    return "\n".join(out)


def cursor(number, name, lines, mark):
    """A 16 x 16 cursor: a cross hair at (7, 7), the tool's line beside it, and its mark."""
    rows = [["."] * 16 for _ in range(16)]
    for i in range(16):
        rows[7][i] = "#" if i not in (6, 7, 8) else "."
        rows[i][7] = "#" if i not in (6, 7, 8) else "."
    if "h" in lines:
        for x in range(9, 16):
            rows[11][x] = "#"
    if "v" in lines:
        for y in range(9, 16):
            rows[y][11] = "#"
    if mark == "minus":
        for x in range(1, 6):
            rows[12][x] = "#"
    if mark == "move":
        for y in range(10, 15):
            rows[y][3] = "#"
        for x in range(1, 6):
            rows[12][x] = "#"
    if mark == "box":
        for y in range(10, 16):
            for x in range(9, 16):
                if y in (10, 15) or x in (9, 15):
                    rows[y][x] = "#"
    if mark == "split":
        for y in range(10, 16):
            for x in range(9, 16):
                if (y in (10, 15) or x in (9, 15)) and x != 12:
                    rows[y][x] = "#"
    out = ['CURS %d "%s" {' % (number, name), "    hotspot 7 7", "    rows"]
    out += ['        "%s"' % "".join(r) for r in rows]
    out.append("}")
    return "\n".join(out)


parts = [
    "# The Image Slicer's tool pictures and cursors, written by make_slicer_pictures.py: do not edit.",
    pikt(15402, "slicer horizontal lines", picture([8, 15], [])),
    pikt(15401, "slicer vertical lines", picture([], [8, 15])),
    pikt(15404, "slicer both lines", picture([11], [11])),
    pikt(15405, "slicer selection", picture([], [], True)),
    cursor(15402, "Slicer cross", "hv", None),
    cursor(15403, "Slicer add row", "h", None),
    cursor(15404, "Slicer remove row", "h", "minus"),
    cursor(15405, "Slicer move row", "h", "move"),
    cursor(15406, "Slicer add column", "v", None),
    cursor(15407, "Slicer remove column", "v", "minus"),
    cursor(15408, "Slicer move column", "v", "move"),
    cursor(15409, "Slicer group", "", "box"),
    cursor(15410, "Slicer ungroup", "", "split"),
]
with open("pictures-image-slicer.txt", "w") as f:
    f.write("\n".join(parts) + "\n")
