#!/usr/bin/env python3
"""Independent reader and writer of BMP, Targa and PCX pictures, with the standard library only.

read FILE            prints "WIDTH HEIGHT" then one line per row, top row first, of RRGGBB[AA]
                     values (AA for pictures that carry alpha)
write KIND FILE      writes the test picture of KIND (a name below) to FILE
"""
import struct
import sys


def read_bmp(data):
    if data[:2] != b"BM":
        raise ValueError("no BM")
    offset, = struct.unpack_from("<I", data, 10)
    _, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    info, = struct.unpack_from("<I", data, 14)
    if planes != 1 or compression != 0:
        raise ValueError("kind")
    palette = []
    if bits <= 8:
        colours, = struct.unpack_from("<I", data, 46)
        colours = colours or (1 << bits)
        for i in range(colours):
            b, g, r, _ = data[14 + info + 4 * i:18 + info + 4 * i]
            palette.append((r, g, b))
    row_bytes = (width * bits + 31) // 32 * 4
    rows = []
    for i in range(abs(height)):
        start = offset + i * row_bytes
        line = data[start:start + row_bytes]
        row = []
        for x in range(width):
            if bits == 24:
                b, g, r = line[3 * x:3 * x + 3]
                row.append((r, g, b))
            elif bits == 8:
                row.append(palette[line[x]])
            elif bits == 4:
                row.append(palette[(line[x // 2] >> (0 if x % 2 else 4)) & 15])
        rows.append(row)
    if height > 0:
        rows.reverse()
    return width, abs(height), rows, False


def read_tga(data):
    id_length, map_type, kind = data[0], data[1], data[2]
    first, length, entry_bits = struct.unpack_from("<HHB", data, 3)
    width, height, depth, descriptor = struct.unpack_from("<HHBB", data, 12)
    at = 18 + id_length
    palette = []
    if map_type:
        size = (entry_bits + 7) // 8
        for i in range(length):
            e = data[at + i * size:at + (i + 1) * size]
            palette.append((e[2], e[1], e[0]))
        at += length * size
    bpp = (depth + 7) // 8
    count = width * height
    pixels = []
    if kind < 9:
        pixels = [data[at + i * bpp:at + (i + 1) * bpp] for i in range(count)]
    else:
        while len(pixels) < count:
            h = data[at]
            at += 1
            n = (h & 0x7F) + 1
            if h & 0x80:
                pixels += [data[at:at + bpp]] * n
                at += bpp
            else:
                pixels += [data[at + i * bpp:at + (i + 1) * bpp] for i in range(n)]
                at += n * bpp
    rows = []
    for y in range(height):
        row = []
        for p in pixels[y * width:(y + 1) * width]:
            if kind in (1, 9):
                row.append(palette[(p[0] if bpp == 1 else p[0] | p[1] << 8) - first])
            elif kind in (3, 11):
                row.append((p[0], p[0], p[0]))
            elif bpp == 4:
                row.append((p[2], p[1], p[0], p[3]))
            else:
                row.append((p[2], p[1], p[0]))
        if descriptor & 0x10:
            row.reverse()
        rows.append(row)
    if not descriptor & 0x20:
        rows.reverse()
    return width, height, rows, bpp == 4 and kind in (2, 10)


def read_pcx(data):
    if data[0] != 10:
        raise ValueError("no PCX")
    bits, x0, y0, x1, y1 = struct.unpack_from("<BHHHH", data, 3)
    planes = data[65]
    line, = struct.unpack_from("<H", data, 66)
    width, height = x1 - x0 + 1, y1 - y0 + 1
    decoded = bytearray()
    at = 128
    total = line * planes * height
    while len(decoded) < total:
        b = data[at]
        at += 1
        if b >= 0xC0:
            decoded += bytes([data[at]]) * (b & 0x3F)
            at += 1
        else:
            decoded.append(b)
    palette = None
    if bits == 8 and planes == 1 and data[-769] == 12:
        palette = [tuple(data[-768 + 3 * i:-765 + 3 * i]) for i in range(256)]
    rows = []
    for y in range(height):
        base = y * line * planes
        row = []
        for x in range(width):
            if planes == 3 and bits == 8:
                row.append((decoded[base + x], decoded[base + line + x], decoded[base + 2 * line + x]))
            elif planes == 1 and bits == 8:
                row.append(palette[decoded[base + x]])
            elif bits == 1:
                index = 0
                for k in range(planes):
                    index |= ((decoded[base + k * line + x // 8] >> (7 - x % 8)) & 1) << k
                row.append(tuple(data[16 + 3 * index:19 + 3 * index]))
        rows.append(row)
    return width, height, rows, False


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
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
        return
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    name = sys.argv[2].lower()
    reader = read_bmp if name.endswith(".bmp") else read_tga if name.endswith(".tga") else read_pcx
    width, height, rows, alpha = reader(data)
    print_picture(width, height, rows, alpha)


main()
