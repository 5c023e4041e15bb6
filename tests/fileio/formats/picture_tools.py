#!/usr/bin/python3
"""Pictures read and written by ImageMagick (/usr/bin/convert) and Pillow, the tests' outside readers
and writers.

read TOOL FILE [alpha]   prints "WIDTH HEIGHT" then one line per row, top row first, of RRGGBB
                         values (RRGGBBAA with alpha) as TOOL reads FILE
write TOOL KIND FILE     has TOOL write the test picture of KIND (a name below) to FILE and prints
                         its listing as read does, with alpha for the kinds that carry it
A missing tool ends with status 2 and says which.
"""
import os
import subprocess
import sys

CONVERT = "/usr/bin/convert"


def fail(message):
    sys.stderr.write(message + "\n")
    print(message)
    sys.exit(2)


def pillow():
    try:
        from PIL import Image
    except ImportError:
        fail("Pillow is missing: install python3-pil")
    return Image


def magick():
    if not os.access(CONVERT, os.X_OK):
        fail("ImageMagick is missing: install imagemagick")
    return CONVERT


def listing(width, height, pixels, alpha):
    lines = ["%d %d" % (width, height)]
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        lines.append("".join(("%02X%02X%02X%02X" % p) if alpha else ("%02X%02X%02X" % p[:3])
                             for p in row))
    return "\n".join(lines) + "\n"


def read(tool, path, alpha):
    if tool == "pil":
        image = pillow().open(path)
        image.load()
        rgba = image.convert("RGBA")
        data = rgba.tobytes()
        width, height = rgba.size
    else:
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h\n", path + "[0]"],
                              capture_output=True, text=True, check=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        # ImageMagick keeps a Targa's rows in their stored order until told to orient them.
        data = subprocess.run([magick(), path + "[0]", "-auto-orient", "-depth", "8", "rgba:-"],
                              capture_output=True, check=True).stdout
    pixels = [tuple(data[4 * i:4 * i + 4]) for i in range(width * height)]
    return listing(width, height, pixels, alpha)


# The test pictures: 23 x 9 (rows that need padding), full colour, few colours, grey, or with alpha.
WIDTH, HEIGHT = 23, 9


def pixel(form, x, y):
    if form == "bilevel":
        v = 255 if (x // 3 + y) % 2 else 0
        return (v, v, v, 255)
    if form.startswith("grey"):
        v = (x * 29 + y * 13) & 255
        return (v, v, v, (x * 19 + y * 41) & 255 if form == "greyalpha" else 255)
    if form.startswith("colours"):
        c = (x + 3 * y) % int(form[7:])
        return ((c * 53 + 9) & 255, (c * 97 + 200) & 255, (c * 31 + 60) & 255, 255)
    a = (x * 19 + y * 41) & 255 if form == "alpha" else 255
    return ((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y + 7) & 255, a)


# kind: (form, ImageMagick output and options, Pillow format, mode and options)
KINDS = {
    "bmp24": ("rgb", ["-type", "TrueColor", "BMP3:"], ("BMP", "RGB", {})),
    "bmpv5": ("rgb", ["-type", "TrueColor", "BMP:"], None),
    # ImageMagick packs palette BMPs in runs unless told not to; runs are a kind we refuse.
    "bmp8": ("colours40", ["-type", "Palette", "-compress", "None", "BMP3:"], ("BMP", "P", {})),
    "bmp4": ("colours12", ["-type", "Palette", "-compress", "None", "BMP3:"], None),
    "bmpgrey": ("grey", None, ("BMP", "L", {})),
    # 32 bits a pixel in bit fields, with alpha: a kind the reader refuses.
    "bmp32": ("alpha", ["-type", "TrueColorAlpha", "BMP:"], None),
    "tga24": ("rgb", ["-type", "TrueColor", "-orient", "TopLeft", "-compress", "None", "TGA:"], ("TGA", "RGB", {})),
    "tga24rle": ("rgb", ["-type", "TrueColor", "-flip", "-orient", "BottomLeft", "-compress", "RLE", "TGA:"],
                 ("TGA", "RGB", {"compression": "tga_rle"})),
    "tgagrey": ("grey", ["-type", "Grayscale", "-orient", "TopLeft", "-compress", "None", "TGA:"], ("TGA", "L", {})),
    "tgamapped": ("colours40", ["-type", "Palette", "-flip", "-orient", "BottomLeft", "-compress", "None",
                                "TGA:"],
                  ("TGA", "P", {})),
    "tga32": ("alpha", ["-type", "TrueColorAlpha", "-orient", "TopLeft", "-compress", "None",
                        "TGA:"],
              ("TGA", "RGBA", {})),
    "tifrgb": ("rgb", ["-type", "TrueColor", "-compress", "None", "TIFF:"], ("TIFF", "RGB", {})),
    "tiflzw": ("rgb", ["-type", "TrueColor", "-compress", "LZW", "TIFF:"],
               ("TIFF", "RGB", {"compression": "tiff_lzw"})),
    "tifpackbits": ("rgb", ["-type", "TrueColor", "-compress", "RLE", "TIFF:"],
                    ("TIFF", "RGB", {"compression": "packbits"})),
    "tifmsb": ("rgb", ["-type", "TrueColor", "-endian", "MSB", "-compress", "None", "TIFF:"], None),
    "tifgrey": ("grey", ["-type", "Grayscale", "-compress", "None", "TIFF:"], ("TIFF", "L", {})),
    # Grey with an unassociated alpha sample: BitsPerSample and the like hold two values.
    "tifgreyalpha": ("greyalpha", ["-type", "GrayscaleAlpha", "-compress", "None", "TIFF:"],
                     ("TIFF", "LA", {})),
    "tifpalette16": ("colours16", ["-type", "Palette", "-compress", "None", "TIFF:"], None),
    "tifpalette": ("colours40", ["-type", "Palette", "-compress", "None", "TIFF:"],
                   ("TIFF", "P", {})),
    "tifalpha": ("alpha", ["-type", "TrueColorAlpha", "-compress", "None", "TIFF:"],
                 ("TIFF", "RGBA", {})),
    "tifbilevel": ("bilevel", ["-type", "Bilevel", "-depth", "1", "-define",
                               "quantum:polarity=min-is-white", "-compress", "None", "TIFF:"],
                   ("TIFF", "1", {})),
    # 16 bits a sample: a depth the reader refuses.
    "tif16": ("rgb", ["-type", "TrueColor", "-depth", "16", "-compress", "None", "TIFF:"], None),
    # The alpha form's four bytes taken as cyan, magenta, yellow and black samples.
    "tifcmyk": ("alpha", None, ("TIFF", "CMYK", {})),
    "pcx24": ("rgb", ["-type", "TrueColor", "PCX:"], ("PCX", "RGB", {})),
    "pcx8": ("colours40", ["-type", "Palette", "PCX:"], ("PCX", "P", {})),
    "gif": ("colours40", ["-type", "Palette", "GIF:"], ("GIF", "P", {})),
    "gifinterlaced": ("colours12", ["-type", "Palette", "-interlace", "GIF", "GIF:"],
                      ("GIF", "P", {"interlace": True})),
}


def write(tool, kind, path):
    if kind not in KINDS:
        fail("unknown kind " + kind)
    form, options, pil = KINDS[kind]
    pixels = [pixel(form, x, y) for y in range(HEIGHT) for x in range(WIDTH)]
    alpha = form in ("alpha", "greyalpha")
    raw = b"".join(bytes(p) for p in pixels)
    if tool == "pil":
        if pil is None:
            fail("Pillow does not write " + kind)
        Image = pillow()
        image = Image.frombytes("RGBA", (WIDTH, HEIGHT), raw)
        fmt, mode, extra = pil
        if mode == "CMYK":
            image = Image.frombytes("CMYK", (WIDTH, HEIGHT), raw)
        elif mode == "P":
            image = image.convert("RGB").quantize(colors=256, method=Image.Quantize.MAXCOVERAGE,
                                                  dither=Image.Dither.NONE)
        else:
            image = image.convert(mode)
        image.save(path, fmt, **extra)
    else:
        if options is None:
            fail("ImageMagick does not write " + kind)
        subprocess.run([magick(), "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgba:-"] +
                       ([] if alpha else ["-alpha", "off"]) + options[:-1] + [options[-1] + path],
                       input=raw, check=True)
    sys.stdout.write(listing(WIDTH, HEIGHT, pixels, alpha))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "read":
        sys.stdout.write(read(sys.argv[2], sys.argv[3], "alpha" in sys.argv[4:]))
    elif len(sys.argv) == 5 and sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        fail(__doc__)


main()
