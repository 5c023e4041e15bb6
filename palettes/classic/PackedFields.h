// The fields of the objects' stored tails: big-endian in the resource, written in the machine's
// order unless the pack mode asks for swapping.
#pragma once

#include <cstring>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDRects.h"

inline short packed_get16(const char* at) { return short((UInt8(at[0]) << 8) | UInt8(at[1])); }
inline UInt32 packed_get32(const char* at) {
    return (UInt32(UInt8(at[0])) << 24) | (UInt32(UInt8(at[1])) << 16) | (UInt32(UInt8(at[2])) << 8) |
           UInt32(UInt8(at[3]));
}
inline long packed_get_signed32(const char* at) { return long(SInt32(packed_get32(at))); }
inline void packed_put16(char* at, short v, bool swapped) {
    const UInt16 u = UInt16(v);
    if (swapped) {
        at[0] = char(u >> 8), at[1] = char(u & 0xFF);
    } else {
        std::memcpy(at, &u, 2);
    }
}
inline void packed_put32(char* at, UInt32 v, bool swapped) {
    if (swapped) {
        for (int i = 0; i < 4; ++i) at[i] = char(v >> (24 - 8 * i));
    } else {
        std::memcpy(at, &v, 4);
    }
}
// A rectangle as four 16-bit edges: top, left, bottom, right.
inline Rect packed_get_rect(const char* at) {
    return Rect{packed_get16(at), packed_get16(at + 2), packed_get16(at + 4), packed_get16(at + 6)};
}
inline void packed_put_rect(char* at, const Rect& r, bool swapped) {
    packed_put16(at, r.top, swapped), packed_put16(at + 2, r.left, swapped);
    packed_put16(at + 4, r.bottom, swapped), packed_put16(at + 6, r.right, swapped);
}
inline bool packed_swapped(short mode) { return mode == 1 || mode == 2; }
// Whether the rectangle meets the area being drawn (no area: never).
inline bool area_meets(const Rect& r, const Rect* area) {
    Rect common;
    return area && SectRect(&r, area, &common);
}
