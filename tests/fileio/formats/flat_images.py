#!/usr/bin/python3
"""A writer of BMP, Targa and PCX pictures laid out by hand, with the standard library only: the
layouts ImageMagick and Pillow never write (a Targa colour map starting at index 16, a top-down
Targa with alpha, runs cut at every row, PCX runs marking every high single byte).

write KIND FILE      writes the test picture of KIND (a name below) to FILE and prints "WIDTH
                     HEIGHT" then one line per row, top row first, of RRGGBB[AA] values (AA for
                     pictures that carry alpha)
"""
import struct
import sys


def picture(width, height):
    return [[((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y + 7) & 255) for x in range(width)]
            for y in range(height)]


def write(kind, path):
    w, h = 13, 9
    rows = picture(w, h)
    out = bytearray()
    if kind == "bmp24":
        row_bytes = (3 * w + 3) // 4 * 4
        out += b"BM" + struct.pack("<IHHI", 54 + row_bytes * h, 0, 0, 54)
        out += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, row_bytes * h, 2835, 2835, 0, 0)
        for row in reversed(rows):
            line = b"".join(bytes((b, g, r)) for r, g, b in row)
            out += line + bytes(row_bytes - len(line))
    elif kind in ("bmp8", "bmp4"):
        bits = 8 if kind == "bmp8" else 4
        palette = [(i * 16 & 255, 255 - i * 16 & 255, i * 7 & 255) for i in range(1 << bits)]
        rows = [[palette[(x + 3 * y) % len(palette)] for x in range(w)] for y in range(h)]
        row_bytes = (w * bits + 31) // 32 * 4
        offset = 54 + 4 * len(palette)
        out += b"BM" + struct.pack("<IHHI", offset + row_bytes * h, 0, 0, offset)
        out += struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, row_bytes * h, 3937, 3937, len(palette), 0)
        for r, g, b in palette:
            out += bytes((b, g, r, 0))
        for y in reversed(range(h)):
            line = bytearray(row_bytes)
            for x in range(w):
                index = (x + 3 * y) % len(palette)
                if bits == 8:
                    line[x] = index
                else:
                    line[x // 2] |= index << (0 if x % 2 else 4)
            out += line
    elif kind in ("tga24", "tga24rle", "tga32top", "tgagrey", "tgamapped"):
        kinds = {"tga24": 2, "tga24rle": 10, "tga32top": 2, "tgagrey": 3, "tgamapped": 1}
        depth = 32 if kind == "tga32top" else 8 if kind in ("tgagrey", "tgamapped") else 24
        descriptor = 0x28 if kind == "tga32top" else 0
        palette = [(i, 255 - i, i // 2) for i in range(0, 256, 16)]
        mapped = kind == "tgamapped"
        out += struct.pack("<BBBHHBHHHHBB", 0, 1 if mapped else 0, kinds[kind], 16 if mapped else 0,
                           len(palette) if mapped else 0, 24 if mapped else 0, 0, 0, w, h, depth, descriptor)
        if mapped:
            for r, g, b in palette:
                out += bytes((b, g, r))
        order = rows if descriptor & 0x20 else list(reversed(rows))
        if kind == "tgagrey":
            rows = [[(r, r, r) for r, g, b in row] for row in rows]
            order = list(reversed(rows))
        if mapped:
            rows = [[palette[(x + y) % 16] for x in range(w)] for y in range(h)]
            order = list(reversed(rows))
        values = []
        for row in order:
            for p in row:
                if mapped:
                    values.append(bytes((16 + palette.index(p),)))
                elif kind == "tgagrey":
                    values.append(bytes((p[0],)))
                elif depth == 32:
                    values.append(bytes((p[2], p[1], p[0], (p[0] + p[1]) & 255)))
                else:
                    values.append(bytes((p[2], p[1], p[0])))
        if kind == "tga24rle":
            # Runs of the first four pixels of every row, then raw packets, each within its row.
            for y in range(h):
                row = values[y * w:(y + 1) * w]
                out += bytes((0x80 | 3,)) + row[0]
                out += bytes((len(row) - 5,)) + b"".join(row[4:])
            rows = [[row[0]] * 4 + row[4:] for row in rows]
        else:
            out += b"".join(values)
        if depth == 32:
            rows = [[(r, g, b, (r + g) & 255) for r, g, b in row] for row in rows]
    elif kind == "pcx24":
        line = w + 1
        out += struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, w - 1, h - 1, 200, 200) + bytes(48)
        out += struct.pack("<BBHHHH", 0, 3, line, 1, 0, 0) + bytes(54)
        for row in rows:
            plain = bytearray()
            for k in range(3):
                plain += bytes(p[k] for p in row) + b"\0"
            for b in plain:
                out += bytes((0xC1, b)) if b >= 0xC0 else bytes((b,))
    elif kind == "pcx8":
        palette = [(i, (i * 3) & 255, 255 - i) for i in range(256)]
        rows = [[palette[(x * 9 + y) & 255] for x in range(w)] for y in range(h)]
        out += struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, w - 1, h - 1, 72, 72) + bytes(48)
        out += struct.pack("<BBHHHH", 0, 1, w + 1, 1, 0, 0) + bytes(54)
        for y in range(h):
            plain = bytes((x * 9 + y) & 255 for x in range(w)) + b"\0"
            i = 0
            while i < len(plain):
                n = 1
                while i + n < len(plain) and plain[i + n] == plain[i] and n < 63:
                    n += 1
                out += bytes((0xC0 | n, plain[i])) if n > 1 or plain[i] >= 0xC0 else bytes((plain[i],))
                i += n
        out += bytes((12,)) + b"".join(bytes(p) for p in palette)
    else:
        raise SystemExit("unknown kind " + kind)
    with open(path, "wb") as f:
        f.write(out)
    print_picture(w, h, rows, kind == "tga32top")


def print_picture(width, height, rows, alpha):
    print(width, height)
    for row in rows:
        print("".join("%02X" * len(p) % tuple(p) for p in row))


def main():
    if len(sys.argv) != 4 or sys.argv[1] != "write":
        raise SystemExit(__doc__)
    write(sys.argv[2], sys.argv[3])


main()
