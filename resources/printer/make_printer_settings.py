#!/usr/bin/env python3
"""Writes "Lumivar Printer Settings": the printer settings that ship with the program, from the
readable description in printer-settings.txt.

Every number is written big-endian; the real numbers of the records are 12-byte extended
numbers (sign and exponent, 16 unused bits, a 64-bit significand with its integer bit). The
file is a resource file in the classic layout the program reads: 'FSEP' settings and 'FSMX'
matrices, each named.

    make_printer_settings.py [printer-settings.txt] [output]
"""
import math
import os
import shlex
import struct
import sys

SETTING_SIZE = 4400
MATRIX_HEADER = 1436


def extended(value):
    """The 12-byte extended number of a double (exact)."""
    if value == 0:
        return bytes(12)
    sign = 0x8000 if value < 0 else 0
    m, e = math.frexp(abs(value))  # value = m * 2**e, 0.5 <= m < 1
    significand = int(m * (1 << 64))
    return struct.pack(">HHQ", sign | (e - 1 + 16383), 0, significand)


def table(values, first, step):
    """A stored curve: count, first abscissa, unused, step, pointer place, the values."""
    out = struct.pack(">h", len(values)) + extended(first) + extended(0) + extended(step) + bytes(4)
    for v in values:
        out += extended(v)
    return out


def parse(path):
    blocks = []
    current = None
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = shlex.split(line)
        if words[0] in ("matrix", "setting") and current is None:
            current = {"kind": words[0], "name": words[1], "measured": {}}
        elif words[0] == "end":
            blocks.append(current)
            current = None
        elif words[0] == "measured":
            current["measured"][int(words[1])] = [float(w) for w in words[3:6]]
        else:
            current[words[0]] = words[1:]
    return blocks


def flag(block, key):
    return block.get(key, ["no"])[0] == "yes"


def gained(t, gain):
    """The printed area of a half-tone t."""
    return min(1.0, t + gain * 4 * t * (1 - t))


def compensate(x, gain):
    """The half-tone that prints as x."""
    lo, hi = 0.0, 1.0
    for _ in range(60):
        mid = (lo + hi) / 2
        if gained(mid, gain) < x:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def setting_record(block):
    inks = int(block["inks"][0])
    separate = flag(block, "separate_curves")
    flags = (0x0008 if inks == 4 else 0) | (0x0010 if separate else 0)
    rec = bytearray(SETTING_SIZE)
    struct.pack_into(">h", rec, 0, flags)
    lim = block["limits"]
    values = [int(lim[i]) for i in (1, 2, 4, 5, 7, 8, 10, 11)]
    struct.pack_into(">8h", rec, 104, *values)
    name = block["matrix"][0].encode("mac_roman")
    rec[350:350 + len(name)] = name
    gain = float(block["dot_gain"][0])
    curve = table([compensate(i / 20, gain) for i in range(21)], 0.0, 0.05)
    for k in range(4):
        rec[1174 + 294 * k:1174 + 294 * k + len(curve)] = curve
    for k in range(4):
        for b in range(256):
            struct.pack_into(">h", rec, 2350 + 512 * k + 2 * b, round(gained(b / 255, gain) * 32767))
    return bytes(rec)


def matrix_record(block):
    n = int(block["edge"][0])
    flags = (0 if flag(block, "force_white") else 0x0002) | (0x0004 if flag(block, "scale_to_white") else 0) | 0x0010
    rec = bytearray(MATRIX_HEADER + n * n * n * 8)
    struct.pack_into(">Hh", rec, 0, flags, n)
    for k in range(16):
        for i, v in enumerate(block["measured"][k]):
            rec[204 + 36 * k + 12 * i:204 + 36 * k + 12 * i + 12] = extended(v)
    for j, key in enumerate(("display_red", "display_green", "display_blue", "display_white")):
        for i, v in enumerate(block[key]):
            rec[780 + 36 * j + 12 * i:780 + 36 * j + 12 * i + 12] = extended(float(v))
    rec[932:944] = extended(float(block["gamma"][0]))
    start, top, ucr = (float(block[k][0]) for k in ("black_start", "black_max", "undercolor"))
    at = MATRIX_HEADER
    for r in range(n):
        for g in range(n):
            for b in range(n):
                c, m, y = 1 - r / (n - 1), 1 - g / (n - 1), 1 - b / (n - 1)
                grey = min(c, m, y)
                k = max(0.0, (grey - start) / (1 - start)) * top
                c, m, y = (max(0.0, v - ucr * k) for v in (c, m, y))
                struct.pack_into(">4h", rec, at, *(round(v * 4096) for v in (c, m, y, k)))
                at += 8
    return bytes(rec)


def resource_file(resources):
    """resources: (type, id, name, data) in order, grouped by type."""
    data_area = b""
    types = []
    for rtype, rid, name, data in resources:
        if not types or types[-1][0] != rtype:
            types.append((rtype, []))
        types[-1][1].append((rid, name, len(data_area)))
        data_area += struct.pack(">I", len(data)) + data
    names = b""
    type_list = struct.pack(">h", len(types) - 1)
    refs = b""
    ref_at = 2 + 8 * len(types)
    for rtype, entries in types:
        type_list += rtype + struct.pack(">hh", len(entries) - 1, ref_at + len(refs))
        for rid, name, offset in entries:
            encoded = name.encode("mac_roman")
            refs += struct.pack(">hhB", rid, len(names), 0) + offset.to_bytes(3, "big") + bytes(4)
            names += bytes([len(encoded)]) + encoded
    body = type_list + refs
    data_offset = 256
    map_offset = data_offset + len(data_area)
    name_list_offset = 28 + len(body)
    map_len = name_list_offset + len(names)
    header = struct.pack(">IIII", data_offset, map_offset, len(data_area), map_len)
    map_area = header + struct.pack(">IHH", 0, 0, 0) + struct.pack(">hh", 28, name_list_offset) + body + names
    return header + bytes(256 - len(header)) + data_area + map_area


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "printer-settings.txt")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "Lumivar Printer Settings")
    blocks = parse(source)
    settings = [b for b in blocks if b["kind"] == "setting"]
    matrices = [b for b in blocks if b["kind"] == "matrix"]
    resources = [(b"FSEP", 128 + i, b["name"], setting_record(b)) for i, b in enumerate(settings)]
    resources += [(b"FSMX", 128 + i, b["name"], matrix_record(b)) for i, b in enumerate(matrices)]
    with open(output, "wb") as f:
        f.write(resource_file(resources))


if __name__ == "__main__":
    main()
