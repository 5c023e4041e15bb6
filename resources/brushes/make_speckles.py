#!/usr/bin/env python3
"""Writes Speckles.rsrc: the static-bristle speckle point set, resource 'PST2' id 1.

The points are a blue-noise set in the unit cell, made by dart throwing with a fixed seed: a
candidate is kept when it lies at least MIN_DIST from every kept point, distances taken across
the cell's edges (the cell repeats in both directions). Each record holds x, y and the squared
distance to the nearest other point (again across the edges), all as fractions of 2^32.

Resource data (big-endian): int16 count, then count records of three uint32.
The file is a resource file in the classic layout the program reads.
"""
import math
import random
import struct
import sys

COUNT = 128
MIN_DIST = 0.06
SEED = 1234


def torus_d2(a, b):
    dx = abs(a[0] - b[0])
    dy = abs(a[1] - b[1])
    dx = min(dx, 1 - dx)
    dy = min(dy, 1 - dy)
    return dx * dx + dy * dy


def make_points():
    rng = random.Random(SEED)
    pts = []
    tries = 0
    while len(pts) < COUNT:
        tries += 1
        if tries > 2_000_000:
            sys.exit("could not place the points")
        c = (rng.random(), rng.random())
        if all(torus_d2(c, p) >= MIN_DIST * MIN_DIST for p in pts):
            pts.append(c)
    return pts


def fraction(v):
    return min(int(v * 2**32), 2**32 - 1)


def resource_data(pts):
    out = struct.pack(">h", len(pts))
    for i, p in enumerate(pts):
        nn = min(torus_d2(p, q) for j, q in enumerate(pts) if j != i)
        out += struct.pack(">III", fraction(p[0]), fraction(p[1]), fraction(nn))
    return out


def resource_file(rtype, rid, data):
    data_area = struct.pack(">I", len(data)) + data
    data_offset = 256
    map_offset = data_offset + len(data_area)
    type_list = struct.pack(">h", 0) + rtype + struct.pack(">hh", 0, 2 + 8)
    ref = struct.pack(">hhB", rid, -1, 0) + (0).to_bytes(3, "big") + struct.pack(">I", 0)
    body = type_list + ref
    map_len = 28 + len(body)
    header = struct.pack(">IIII", data_offset, map_offset, len(data_area), map_len)
    map_area = header + struct.pack(">IHH", 0, 0, 0) + struct.pack(">hh", 28, map_len) + body
    return header + bytes(256 - len(header)) + data_area + map_area


if __name__ == "__main__":
    data = resource_data(make_points())
    with open(sys.argv[1] if len(sys.argv) > 1 else "Speckles.rsrc", "wb") as f:
        f.write(resource_file(b"PST2", 1, data))
