#!/usr/bin/python3
"""Movie files whose headers claim more than they hold, for the reader's refusals.

huge-webm FILE          a WebM file whose one VP8 track claims 65536 x 65536 pixels and holds
                        one tiny block
many-mp4 SOURCE FILE    SOURCE (an MP4 file) with its time-to-sample table claiming 100,000
                        frames
huge-mp4 SOURCE FILE    SOURCE with its sample description claiming 65535 x 65535 pixels
Prints nothing.
"""
import struct
import sys


def vint(n):
    for length in range(1, 9):
        if n < (1 << (7 * length)) - 1:
            return ((1 << (7 * length)) | n).to_bytes(length, "big")
    raise ValueError(n)


def element(ident, data):
    return ident + vint(len(data)) + data


def uint(ident, value):
    return element(ident, value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big"))


def huge_webm(path):
    header = element(b"\x1a\x45\xdf\xa3", uint(b"\x42\x86", 1) + element(b"\x42\x82", b"webm") +
                     uint(b"\x42\x87", 2) + uint(b"\x42\x85", 2))
    video = element(b"\xe0", uint(b"\xb0", 65536) + uint(b"\xba", 65536))
    track = element(b"\xae", uint(b"\xd7", 1) + uint(b"\x73\xc5", 1) + uint(b"\x83", 1) +
                    element(b"\x86", b"V_VP8") + video)
    info = element(b"\x15\x49\xa9\x66", uint(b"\x2a\xd7\xb1", 1000000))
    block = element(b"\xa3", b"\x81\x00\x00\x80" + b"\x10\x02\x00\x9d\x01\x2a" + b"\x00" * 16)
    cluster = element(b"\x1f\x43\xb6\x75", uint(b"\xe7", 0) + block)
    segment = element(b"\x18\x53\x80\x67", info + element(b"\x16\x54\xae\x6b", track) + cluster)
    with open(path, "wb") as f:
        f.write(header + segment)


def patched_mp4(source, path, patch):
    data = bytearray(open(source, "rb").read())
    patch(data)
    with open(path, "wb") as f:
        f.write(bytes(data))


def many_frames(data):
    at = data.index(b"stts")
    # Version and flags, the entry count, then the first entry's sample count.
    struct.pack_into(">I", data, at + 12, 100000)


def huge_size(data):
    at = data.index(b"stsd")
    # The first entry's box starts after version, flags and count; its width and height stand
    # 32 bytes into the visual sample entry.
    entry = at + 12
    struct.pack_into(">HH", data, entry + 8 + 24, 65535, 65535)


def main():
    args = sys.argv[1:]
    if args[:1] == ["huge-webm"]:
        huge_webm(args[1])
    elif args[:1] == ["many-mp4"]:
        patched_mp4(args[1], args[2], many_frames)
    elif args[:1] == ["huge-mp4"]:
        patched_mp4(args[1], args[2], huge_size)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
