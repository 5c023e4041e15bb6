#!/usr/bin/python3
"""Draws the program's icon in the desktop's hicolor sizes (icons/<n>.png): a canvas with a
curved stroke of paint. Run again after changing the drawing; the pictures are kept in the tree."""
import math
import os
from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)
BIG = 1024


def draw():
    img = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # The canvas, a warm paper with a dark edge.
    d.rounded_rectangle((64, 64, BIG - 64, BIG - 64), radius=150, fill=(246, 238, 222, 255),
                        outline=(58, 52, 70, 255), width=36)
    # The stroke: dabs along a curve, from deep blue to orange, thinning at its end.
    n = 400
    for i in range(n):
        t = i / (n - 1)
        x = 200 + 620 * t
        y = 700 - 420 * math.sin(t * math.pi * 0.9) + 120 * t
        r = 110 * (1 - 0.75 * t) + 12
        c = (int(30 + 215 * t), int(70 + 90 * t), int(190 - 150 * t), 255)
        d.ellipse((x - r, y - r, x + r, y + r), fill=c)
    return img.filter(ImageFilter.GaussianBlur(2))


def main():
    big = draw()
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    for n in SIZES:
        big.resize((n, n), Image.LANCZOS).save(os.path.join(HERE, "icons", f"{n}.png"), optimize=True)


if __name__ == "__main__":
    main()
