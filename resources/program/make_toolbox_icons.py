#!/usr/bin/env python3
"""Draws the toolbox's tool icons and writes them as interface pictures ('L3PC' resources 1001
to 1034, one a tool id) into pictures-toolbox.txt beside this script. Each icon is 24 by 24
pixels, drawn from a few shapes with 4 x 4 samples a pixel, dark on a clear ground. Run from
this folder."""
import math

SIZE, SAMPLES = 24, 4
INK, ACCENT, PALE = (40, 40, 40), (40, 90, 170), (235, 235, 235)


def seg(x0, y0, x1, y1, w, c=INK):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy or 1)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2
    return inside, c


def disc(cx, cy, r, c=INK):
    return (lambda x, y: math.hypot(x - cx, y - cy) <= r), c


def ring(cx, cy, r, w, c=INK):
    return (lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2), c


def oval(cx, cy, rx, ry, w, c=INK):
    return (lambda x, y: abs(math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry) <= w / 2), c


def box(l, t, r, b, c=INK):
    return (lambda x, y: l <= x <= r and t <= y <= b), c


def frame(l, t, r, b, w, c=INK):
    def inside(x, y):
        if not (l - w / 2 <= x <= r + w / 2 and t - w / 2 <= y <= b + w / 2):
            return False
        return min(abs(x - l), abs(x - r)) <= w / 2 or min(abs(y - t), abs(y - b)) <= w / 2
    return inside, c


def dashed(l, t, r, b, w, c=INK):
    f, _ = frame(l, t, r, b, w)
    return (lambda x, y: f(x, y) and int((x + y) / 2.5) % 2 == 0), c


def poly(points, c=INK):
    def inside(x, y):
        n, hit = len(points), False
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[i - 1]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside, c


def polyline(points, w, c=INK):
    parts = [seg(*points[i], *points[i + 1], w, c) for i in range(len(points) - 1)]
    return (lambda x, y: any(p[0](x, y) for p in parts)), c


def arrow(c=INK):
    return poly([(6, 4), (6, 19), (10, 15), (13, 21), (15, 20), (12, 14), (17, 14)], c)


def text_t(c=INK):
    return (lambda x, y: box(6, 5, 18, 7.5)[0](x, y) or box(10.8, 5, 13.2, 19)[0](x, y)), c


def grid(l, t, r, b, n, c=INK):
    lines = [seg(l + (r - l) * i / n, t, l + (r - l) * i / n, b, 1.2) for i in range(n + 1)]
    lines += [seg(l, t + (b - t) * i / n, r, t + (b - t) * i / n, 1.2) for i in range(n + 1)]
    return (lambda x, y: any(p[0](x, y) for p in lines)), c


ICONS = {
    1: [seg(6, 18, 15, 8, 2.5), poly([(14, 9), (18, 4), (20, 6), (16, 11)], ACCENT), disc(5.5, 18.5, 2)],
    2: [arrow(), frame(13, 13, 20, 20, 1.2, ACCENT)],
    3: [frame(5, 5, 19, 19, 1.2), box(3.5, 3.5, 6.5, 6.5, ACCENT), box(17.5, 17.5, 20.5, 20.5, ACCENT),
        box(17.5, 3.5, 20.5, 6.5, ACCENT), box(3.5, 17.5, 6.5, 20.5, ACCENT)],
    4: [dashed(4, 6, 20, 18, 1.5)],
    5: [(lambda x, y: oval(12, 12, 8, 6, 1.5)[0](x, y) and int(math.atan2(y - 12, x - 12) * 4) % 2 == 0, INK)],
    6: [polyline([(6, 16), (4, 10), (8, 5), (15, 5), (20, 9), (17, 15), (11, 16), (9, 20)], 1.5)],
    7: [polyline([(4, 18), (8, 5), (19, 8), (14, 14), (20, 19), (4, 18)], 1.5)],
    8: [seg(5, 19, 15, 9, 2.5), disc(17, 7, 2.5, ACCENT), seg(17, 2, 17, 4, 1), seg(20, 7, 22, 7, 1),
        seg(12, 7, 14, 7, 1)],
    9: [polyline([(7, 3), (7, 17), (21, 17)], 2), polyline([(3, 7), (17, 7), (17, 21)], 2)],
    10: [arrow(), dashed(13, 13, 20, 20, 1.2, ACCENT)],
    11: [poly([(12, 3), (17, 12), (14, 19), (10, 19), (7, 12)]), disc(12, 12, 1.5, PALE), seg(12, 3, 12, 11, 1, PALE)],
    12: [polyline([(4, 18), (8, 8), (12, 14), (16, 6), (20, 10)], 1.8)],
    13: [box(5, 6, 19, 18, ACCENT)],
    14: [disc(12, 12, 7.5, ACCENT)],
    15: [text_t()],
    16: [poly([(6, 4), (6, 19), (10, 15), (13, 21), (15, 20), (12, 14), (17, 14)], ACCENT)],
    17: [ring(7, 17, 3, 1.5), ring(14, 19, 3, 1.5), seg(9, 15, 18, 3, 1.8), seg(12, 16, 8, 3, 1.8)],
    18: [seg(4, 18, 20, 10, 1.2), box(10, 11, 14, 15, ACCENT), seg(18, 3, 18, 9, 1.5), seg(15, 6, 21, 6, 1.5)],
    19: [seg(4, 18, 20, 10, 1.2), box(10, 11, 14, 15, ACCENT), seg(15, 6, 21, 6, 1.5)],
    20: [polyline([(4, 16), (12, 8), (20, 16)], 1.2), box(10, 6, 14, 10, ACCENT)],
    21: [seg(12, 12, 20, 20, 2.5), ring(9, 9, 5, 2)],
    22: [polyline([(6, 20), (12, 12), (12, 4)], 2.5), disc(12, 12, 5)],
    23: [frame(3, 6, 21, 18, 1.2), seg(14, 6, 14, 18, 1.2), seg(14, 13, 21, 13, 1.2),
        (lambda x, y: ring(14, 13, 7, 1.2)[0](x, y) and x <= 14 and y <= 13, ACCENT)],
    24: [grid(4, 4, 20, 20, 4)],
    25: [seg(3, 20, 10, 6, 1.2), seg(21, 20, 14, 6, 1.2), seg(3, 20, 21, 20, 1.2), seg(10, 6, 14, 6, 1.2),
        seg(5, 15.5, 19, 15.5, 1.2), seg(7.5, 11, 16.5, 11, 1.2), seg(12, 6, 12, 20, 1.2, ACCENT)],
    26: [ring(9, 9, 4, 1.5), ring(15, 15, 4, 1.5, ACCENT), seg(12, 12, 12, 12.1, 1)],
    27: [box(9, 3, 15, 10), box(5, 10, 19, 14), box(4, 15, 20, 20, ACCENT)],
    28: [poly([(4, 14), (12, 6), (19, 13), (11, 21)]), poly([(4, 14), (8, 10), (15, 17), (11, 21)], PALE)],
    29: [seg(5, 19, 14, 10, 2), poly([(13, 7), (17, 3), (21, 7), (17, 11)]), disc(4.5, 19.5, 1.5, ACCENT)],
    30: [poly([(5, 11), (12, 4), (19, 11), (12, 18)]), poly([(19, 11), (21, 16), (20, 18), (18, 16)], ACCENT)],
    31: [ring(10, 10, 6, 2), seg(14.5, 14.5, 20, 20, 3)],
    32: [poly([(7, 11), (7, 6), (9, 6), (9, 10), (10, 4), (12, 4), (12, 10), (13, 5), (15, 5), (15, 11),
               (16, 8), (18, 8), (17, 15), (14, 20), (9, 20), (6, 16), (4, 12), (6, 11)])],
    33: [(lambda x, y: ring(12, 12, 7, 2)[0](x, y) and not (x > 12 and y < 12), INK),
         poly([(12, 2), (17, 5), (12, 8)], ACCENT)],
    34: [poly([(6, 4), (6, 19), (10, 15), (13, 21), (15, 20), (12, 14), (17, 14)], ACCENT), frame(15, 15, 21, 21, 1.2)],
}


def render(shapes):
    rows = []
    for y in range(SIZE):
        row = ""
        for x in range(SIZE):
            cover, rgb = 0, [0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px, py = x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES
                    # The last shape drawn at a sample is the one seen there.
                    hit = None
                    for inside, colour in shapes:
                        if inside(px, py):
                            hit = colour
                    if hit:
                        cover += 1
                        rgb = [a + b for a, b in zip(rgb, hit)]
            if cover == 0:
                row += "FF000000"
                continue
            r, g, b = (int(v / cover) for v in rgb)
            clear = 255 - round(255 * cover / (SAMPLES * SAMPLES))
            row += "%02X%02X%02X%02X" % (clear, r, g, b)
        rows.append(row)
    return rows


with open("pictures-toolbox.txt", "w") as out:
    out.write("# The toolbox's tool icons, written by make_toolbox_icons.py: do not edit.\n")
    for tool in sorted(ICONS):
        out.write('PICTURE %d "tool %d" {\n    size %d %d\n    rows\n' % (1000 + tool, tool, SIZE, SIZE))
        for row in render(ICONS[tool]):
            out.write('        "%s"\n' % row)
        out.write("}\n")
