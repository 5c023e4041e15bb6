"""Writes a picture as the flat-file benchmarks' peers do, on request, timed by the benchmark.

Reads lines from standard input and answers each with one line:
  load RAW WIDTH HEIGHT     the picture's 8-bit RGB rows, top row first, from the file RAW
  pillow FORMAT PATH        Pillow saves it (FORMAT: TIFF or BMP, uncompressed)
  magick PATH               ImageMagick's MagickWand library writes it, the kind by PATH's ending
Answers "ok", or "error" and the reason. Staying up between requests keeps the interpreter's
start and the libraries' loading out of the times.
"""
import ctypes
import sys

picture = None
wand = None
magick = None


def open_magick(raw, width, height):
    global magick, wand
    if magick is None:
        for name in ("libMagickWand-6.Q16.so.6", "libMagickWand-7.Q16HDRI.so.10"):
            try:
                magick = ctypes.CDLL(name)
                break
            except OSError:
                continue
        if magick is None:
            return
        magick.MagickWandGenesis()
        magick.NewMagickWand.restype = ctypes.c_void_p
        magick.MagickConstituteImage.argtypes = [ctypes.c_void_p, ctypes.c_size_t,
                                                 ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                                 ctypes.c_char_p]
        magick.MagickSetImageDepth.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
        magick.MagickSetImageCompression.argtypes = [ctypes.c_void_p, ctypes.c_int]
        magick.MagickWriteImage.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        magick.DestroyMagickWand.argtypes = [ctypes.c_void_p]
    if wand:
        magick.DestroyMagickWand(wand)
    wand = magick.NewMagickWand()
    char_pixel = 1
    if not magick.MagickConstituteImage(wand, width, height, b"RGB", char_pixel, raw):
        wand = None
        return
    magick.MagickSetImageDepth(wand, 8)
    no_compression = 1
    magick.MagickSetImageCompression(wand, no_compression)


def answer(words):
    global picture
    if words[0] == "load":
        with open(words[1], "rb") as f:
            raw = f.read()
        width, height = int(words[2]), int(words[3])
        try:
            from PIL import Image
            picture = Image.frombytes("RGB", (width, height), raw)
        except ImportError:
            picture = None
        open_magick(raw, width, height)
        return "ok"
    if words[0] == "pillow":
        if picture is None:
            return "error Pillow is not installed"
        picture.save(words[2], words[1], compression=None) if words[1] == "TIFF" else \
            picture.save(words[2], words[1])
        return "ok"
    if words[0] == "magick":
        if wand is None:
            return "error ImageMagick's library is not installed"
        return "ok" if magick.MagickWriteImage(wand, words[1].encode()) else "error write failed"
    return "error unknown request"


for line in sys.stdin:
    try:
        reply = answer(line.split())
    except Exception as e:  # the benchmark reports it and goes on
        reply = "error " + str(e).replace("\n", " ")
    sys.stdout.write(reply + "\n")
    sys.stdout.flush()
