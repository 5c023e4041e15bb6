#!/usr/bin/env python3
"""Draws the shape attributes dialog's option pictures and writes them as 'PIKT' resources into
pictures-shape-options.txt beside this script: the fill rules (6010 non-zero winding, 6011
even-odd: a five-pointed star, its middle filled or left clear), the caps (6016 butt, 6017 round,
6018 square: a thick stroke's end against a thin line where its path ends) and the joins (6019
miter, 6020 round, 6021 bevel: a thick stroke's corner). 24 by 16 each. Run from this folder."""
import math

from icon_shapes import *

WIDTH, HEIGHT = 24, 16
STROKE = 8


def winding(points):
    # Inside where the outline winds round the point at all.
    def inside(x, y):
        n, turns = len(points), 0
        for i in range(n):
            (ax, ay), (bx, by) = points[i - 1], points[i]
            if ay <= y < by and (bx - ax) * (y - ay) - (x - ax) * (by - ay) > 0:
                turns += 1
            elif by <= y < ay and (bx - ax) * (y - ay) - (x - ax) * (by - ay) < 0:
                turns -= 1
        return turns != 0
    return inside


def star():
    # Drawn in one stroke, every second point: its middle is wound round twice.
    return [(12 + 7.6 * math.sin(i * 4 * math.pi / 5), 8.4 - 7.6 * math.cos(i * 4 * math.pi / 5)) for i in range(5)]


def cap(kind):
    end, half = 13, STROKE / 2
    shapes = [box(2, 8 - half, end, 8 + half)]
    if kind == "round":
        shapes.append(disc(end, 8, half))
    elif kind == "square":
        shapes.append(box(end, 8 - half, end + half, 8 + half))
    shapes.append(seg(end, 1, end, 15, 1, ACCENT))  # where the path ends
    return shapes


def offset(p, q, d):
    # The two sides of the segment p to q, d either side.
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * d, dx / length * d
    return (nx, ny)


def meet(p, u, q, v):
    # Where the line through p along u meets the line through q along v.
    det = u[0] * v[1] - u[1] * v[0]
    t = ((q[0] - p[0]) * v[1] - (q[1] - p[1]) * v[0]) / det
    return (p[0] + t * u[0], p[1] + t * u[1])


def join(kind):
    a, c, b = (2, 14.5), (12, 4.5), (22, 14.5)
    half = 3
    shapes = []
    for p, q in ((a, c), (c, b)):
        nx, ny = offset(p, q, half)
        shapes.append((poly([(p[0] + nx, p[1] + ny), (q[0] + nx, q[1] + ny), (q[0] - nx, q[1] - ny), (p[0] - nx, p[1] - ny)])[0], INK))
    for side in (1, -1):
        n1, n2 = offset(a, c, half * side), offset(c, b, half * side)
        p1, p2 = (c[0] + n1[0], c[1] + n1[1]), (c[0] + n2[0], c[1] + n2[1])
        if kind == "miter":
            tip = meet(p1, (c[0] - a[0], c[1] - a[1]), p2, (c[0] - b[0], c[1] - b[1]))
            shapes.append(poly([c, p1, tip, p2]))
        elif kind == "bevel":
            shapes.append(poly([c, p1, p2]))
    if kind == "round":
        shapes.append(disc(c[0], c[1], half))
    return shapes


PICTURES = {
    6010: ("non-zero winding", [(winding(star()), ACCENT)]),
    6011: ("even-odd", [poly(star(), ACCENT)]),
    6016: ("butt cap", cap("butt")),
    6017: ("round cap", cap("round")),
    6018: ("square cap", cap("square")),
    6019: ("miter join", join("miter")),
    6020: ("round join", join("round")),
    6021: ("bevel join", join("bevel")),
}

with open("pictures-shape-options.txt", "w") as out:
    out.write("# The shape attributes dialog's option pictures, written by make_shape_option_pictures.py: do not edit.\n")
    for number in sorted(PICTURES):
        name, shapes = PICTURES[number]
        out.write("'PIKT' %d \"%s\" {\n    rect 0 0 %d %d\n" % (number, name, HEIGHT, WIDTH))
        for row in render(shapes, WIDTH, HEIGHT):
            out.write('    hex "%s"\n' % row)
        out.write("}\n")
