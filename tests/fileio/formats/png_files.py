#!/usr/bin/python3
"""PNG files of every colour type and depth, laid by hand with zlib so that each chunk is the
test's own choice, for the reader's tests.

write KIND FILE [CUT]   writes the picture of KIND (a name below) to FILE, 13 x 7; CUT keeps only
                        that many bytes of the file. Prints nothing.
                        KIND "feathered" is 64 x 40 RGBA of 8 bits, a soft edge's every alpha
                        (0 to 255) over many colours.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 13, 7


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_samples(samples, depth):
    if depth >= 8:
        size = depth // 8
        return b"".join(s.to_bytes(size, "big") for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def sample(x, y, depth, channel=0):
    top = (1 << depth) - 1
    v = (x * 7 + y * 3 + channel * 5) % (top + 1 if depth < 8 else 256)
    # 16-bit samples are v * 257, whose high byte and scaled value are both v.
    return v * 257 if depth == 16 else v


def picture(kind):
    """(colour type, depth, rows of samples, extra chunks before IDAT)"""
    name, _, depth = kind.partition("-")
    depth = int(depth)
    extra = []
    # The "opaque" kinds carry alpha that covers everywhere.
    opaque = name.endswith("opaque")
    name = name.removesuffix("opaque")
    channels = {"grey": 1, "greytrns": 1, "greyalpha": 2, "palette": 1, "palettetrns": 1,
                "rgb": 3, "rgbtrns": 3, "rgba": 4}[name]
    colour_type = {"grey": 0, "greytrns": 0, "greyalpha": 4, "palette": 3, "palettetrns": 3,
                   "rgb": 2, "rgbtrns": 2, "rgba": 6}[name]
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            for c in range(channels):
                full = opaque and c == channels - 1
                row.append((1 << depth) - 1 if full else sample(x, y, depth, c))
        rows.append(row)
    if name.startswith("palette"):
        colours = 1 << depth
        extra.append(chunk(b"PLTE", b"".join(bytes(((i * 53 + 9) & 255, (i * 97 + 200) & 255,
                                                    (i * 31 + 60) & 255)) for i in range(colours))))
        if name == "palettetrns":
            # Index 0 clear, index 1 half covered.
            extra.append(chunk(b"tRNS", bytes((0, 128))))
    if name == "greytrns":
        extra.append(chunk(b"tRNS", struct.pack(">H", sample(0, 0, depth))))
    if name == "rgbtrns":
        extra.append(chunk(b"tRNS", struct.pack(">HHH", *[sample(0, 0, depth, c) for c in range(3)])))
    return colour_type, depth, rows, extra


def feathered():
    width, height = 64, 40
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            i = x + width * y
            row += [(i * 37 + 11) & 255, (i * 101 + 60) & 255, (i * 13 + 200) & 255, i & 255]
        rows.append(row)
    return width, height, 6, 8, rows, []


def write(kind, path, cut=None):
    if kind == "feathered":
        width, height, colour_type, depth, rows, extra = feathered()
    else:
        width, height = WIDTH, HEIGHT
        colour_type, depth, rows, extra = picture(kind)
    raw = b"".join(b"\0" + pack_samples(r, depth) for r in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    data += b"".join(extra)
    data += chunk(b"pHYs", struct.pack(">IIB", 5906, 5906, 1))
    data += chunk(b"IDAT", zlib.compress(raw))
    data += chunk(b"IEND", b"")
    if cut is not None:
        data = data[:cut]
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[1] != "write":
        sys.exit(__doc__)
    write(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else None)
