// The toolbox's run-length packing of bytes: runs of 2 to 128 equal bytes as a count byte
// (1 - n) and the byte, other bytes as a count byte (n - 1) and up to 128 of them.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

// Packs srcBytes bytes from *src to *dst, both pointers advanced past what was read and
// written; *dst needs srcBytes + (srcBytes + 126) / 127 bytes.
void PackBits(Ptr* src, Ptr* dst, short srcBytes);

// Unpacks from src (at most src_bytes of it) until out_bytes bytes are made; the packed bytes
// used, or 0 when the input ends first or a run would pass the end of out.
size_t UnpackBitsBounded(const UInt8* src, size_t src_bytes, UInt8* out, size_t out_bytes);
