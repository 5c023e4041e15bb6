#!/usr/bin/env python3
"""Writes "Lumivar Papers.rsrc": the default paper library, 'FSPG' paper records by name.

Each paper is made from a fixed seed, so the file comes out the same on every run. A paper is
tiled under the picture, so every texture repeats across its edges: the noise lattice wraps at
the texture's size. 255 is the top of the paper's tooth, 0 the deepest pit.

A record (big-endian) is a 22-byte header: int16 kind 2, width, height, 0, 1, int32 resolution
72.0 as 16.16, 0, and the data offset 22; then height rows of width unsigned bytes.
The file is a resource file in the classic layout the program reads.
"""
import random
import struct
import sys


def lattice(seed, cells_x, cells_y):
    rng = random.Random(seed)
    return [[rng.random() for _ in range(cells_x)] for _ in range(cells_y)]


def smooth(t):
    return t * t * (3 - 2 * t)


def value_noise(width, height, cell, seed):
    """Smooth noise over cells of `cell` texels, wrapping at the texture's size."""
    cx, cy = max(1, width // cell), max(1, height // cell)
    grid = lattice(seed, cx, cy)
    out = []
    for y in range(height):
        fy = y * cy / height
        y0 = int(fy) % cy
        y1 = (y0 + 1) % cy
        ty = smooth(fy - int(fy))
        row = []
        for x in range(width):
            fx = x * cx / width
            x0 = int(fx) % cx
            x1 = (x0 + 1) % cx
            tx = smooth(fx - int(fx))
            top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
            bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
            row.append(top * (1 - ty) + bottom * ty)
        out.append(row)
    return out


def paper(width, height, layers, seed):
    """Octaves (cell size, weight) of noise, spread over 0..255."""
    total = [[0.0] * width for _ in range(height)]
    for i, (cell, weight) in enumerate(layers):
        n = value_noise(width, height, cell, seed * 100 + i)
        for y in range(height):
            for x in range(width):
                total[y][x] += n[y][x] * weight
    flat = [v for row in total for v in row]
    lo, hi = min(flat), max(flat)
    scale = 255.0 / (hi - lo) if hi > lo else 0.0
    return bytes(int(round((v - lo) * scale)) for v in flat)


PAPERS = [
    ("Basic Paper", 256, 256, [(32, 0.5), (8, 0.3), (2, 0.35)], 1),
    ("Fine Hard Grain", 128, 128, [(4, 0.4), (1, 0.6)], 2),
    ("Rough Charcoal", 200, 150, [(25, 0.6), (5, 0.3), (1, 0.25)], 3),
]


def record(width, height, texels):
    return struct.pack(">hhhhhiii", 2, width, height, 0, 1, 0x00480000, 0, 22) + texels


def resource_file(rtype, resources):
    """resources: (id, name, data) in order."""
    data_area = b""
    refs = b""
    names = b""
    for rid, name, data in resources:
        offset = len(data_area)
        data_area += struct.pack(">I", len(data)) + data
        refs += struct.pack(">hhB", rid, len(names), 0) + offset.to_bytes(3, "big") + bytes(4)
        encoded = name.encode("mac_roman")
        names += bytes([len(encoded)]) + encoded
    data_offset = 256
    map_offset = data_offset + len(data_area)
    type_list = struct.pack(">h", 0) + rtype + struct.pack(">hh", len(resources) - 1, 2 + 8)
    body = type_list + refs
    name_list_offset = 28 + len(body)
    map_len = name_list_offset + len(names)
    header = struct.pack(">IIII", data_offset, map_offset, len(data_area), map_len)
    map_area = (header + struct.pack(">IHH", 0, 0, 0) +
                struct.pack(">hh", 28, name_list_offset) + body + names)
    return header + bytes(256 - len(header)) + data_area + map_area


if __name__ == "__main__":
    resources = []
    for i, (name, w, h, layers, seed) in enumerate(PAPERS):
        resources.append((128 + i, name, record(w, h, paper(w, h, layers, seed))))
    with open(sys.argv[1] if len(sys.argv) > 1 else "Lumivar Papers.rsrc", "wb") as f:
        f.write(resource_file(b"FSPG", resources))
