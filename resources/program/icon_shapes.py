"""The shapes the program's icon scripts draw with, and the renderer that samples them into
rows of interface-picture pixels (eight hex digits a pixel, the top byte its transparency:
00 opaque, FF clear)."""
import math

SAMPLES = 4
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


def render(shapes, width, height):
    rows = []
    for y in range(height):
        row = ""
        for x in range(width):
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




def write_pikt_file(path, header, pictures, side):
    """Writes pictures ({number: (name, shapes)}, each side by side pixels) as 'PIKT' resources
    into path, the header its first comment line; a number may be a (type, number) pair for a
    picture kept under another type of the same layout."""
    with open(path, "w") as out:
        out.write("# %s\n" % header)
        for key in sorted(pictures, key=lambda k: k if isinstance(k, tuple) else ("PIKT", k)):
            kind, number = key if isinstance(key, tuple) else ("PIKT", key)
            name, shapes = pictures[key]
            out.write("'%s' %d \"%s\" {\n    rect 0 0 %d %d\n" % (kind, number, name, side, side))
            for row in render(shapes, side, side):
                out.write('    hex "%s"\n' % row)
            out.write("}\n")
