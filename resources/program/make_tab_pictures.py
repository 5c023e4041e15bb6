#!/usr/bin/env python3
"""Draws the dialog tabs' pictures and writes them as 'PIKT' resources 12200 to 12206 into
pictures-tabs.txt beside this script: the selected tab's left end, middle and right end
(18 high), the same of a tab behind it (a lighter face, standing 2 pixels lower), and the
strip's filler under the tabs. A middle is one column wide and repeated across the tab.
Run from this folder."""

H = 18
CLEAR, FRAME, LIGHT, FACE, BACK, SHADE = None, (0x40, 0x40, 0x40), (0xFF, 0xFF, 0xFF), (0xF2, 0xF2, 0xF2), (0xD6, 0xD6, 0xD6), (0xA8, 0xA8, 0xA8)


def end(width, selected, right):
    """A tab's end: the rounded corner at the top, the side frame, the face inside."""
    top = 0 if selected else 2
    face = FACE if selected else BACK
    rows = []
    for y in range(H):
        row = []
        for x in range(width):
            # Mirrored for the right end, x counted from the outer side.
            ox = width - 1 - x if right else x
            if y < top:
                row.append(CLEAR)
            elif y == top:
                row.append(CLEAR if ox < 3 else FRAME)
            elif y == top + 1:
                row.append(CLEAR if ox < 1 else FRAME if ox < 3 else LIGHT if selected and not right else face)
            elif ox == 0:
                row.append(FRAME)
            elif ox == 1 and selected:
                row.append(SHADE if right else LIGHT)
            elif y == H - 1 and not selected:
                row.append(FRAME)
            else:
                row.append(face)
        rows.append(row)
    return width, rows


def middle(selected):
    top = 0 if selected else 2
    face = FACE if selected else BACK
    rows = []
    for y in range(H):
        if y < top:
            rows.append([CLEAR])
        elif y == top:
            rows.append([FRAME])
        elif y == top + 1 and selected:
            rows.append([LIGHT])
        elif y == H - 1 and not selected:
            rows.append([FRAME])
        else:
            rows.append([face])
    return 1, rows


def filler():
    return 1, [[CLEAR]] * (H - 1) + [[FRAME]]


PICTURES = {
    12200: ("selected tab left", end(6, True, False)),
    12201: ("selected tab middle", middle(True)),
    12202: ("selected tab right", end(6, True, True)),
    12203: ("tab left", end(5, False, False)),
    12204: ("tab middle", middle(False)),
    12205: ("tab right", end(5, False, True)),
    12206: ("tab strip filler", filler()),
}


def pixel(c):
    # The top byte is the mask: 00 shows the pixel, FF hides it.
    return "FF000000" if c is None else "00%02X%02X%02X" % c


with open("pictures-tabs.txt", "w") as out:
    out.write("# The dialog tabs' pictures, written by make_tab_pictures.py: do not edit.\n")
    for number in sorted(PICTURES):
        name, (width, rows) = PICTURES[number]
        out.write("'PIKT' %d \"%s\" {\n    rect 0 0 %d %d\n" % (number, name, len(rows), width))
        for row in rows:
            out.write('    hex "%s"\n' % "".join(pixel(c) for c in row))
        out.write("}\n")
