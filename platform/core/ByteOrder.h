// Big-endian helpers: everything the program writes to files is big-endian.
#pragma once

#include <bit>
#include <cstring>

#include "platform/core/MacTypes.h"

// The shifts work on int, so the cast has to drop what passes bit 15: 0x1234 gives 0x123400 |
// 0x12, cut to 0x3412.
constexpr UInt16 EndianU16_Swap(UInt16 v) { return UInt16((v >> 8) | (v << 8)); }
constexpr UInt32 EndianU32_Swap(UInt32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// Swaps the bytes within each half and exchanges the halves.
constexpr UInt64 EndianU64_Swap(UInt64 v) {
    return (UInt64(EndianU32_Swap(UInt32(v))) << 32) | EndianU32_Swap(UInt32(v >> 32));
}

// Known at compile time, so each conversion below comes down to a swap or to nothing.
constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

constexpr UInt16 EndianU16_BtoN(UInt16 v) { return kHostIsBigEndian ? v : EndianU16_Swap(v); }
constexpr UInt32 EndianU32_BtoN(UInt32 v) { return kHostIsBigEndian ? v : EndianU32_Swap(v); }
constexpr UInt64 EndianU64_BtoN(UInt64 v) { return kHostIsBigEndian ? v : EndianU64_Swap(v); }
// Signed values pass through the unsigned type of the same width, so only their bit pattern is
// swapped: on a little-endian host -2 (0xFFFE) becomes 0xFEFF, which is -257.
constexpr SInt16 EndianS16_BtoN(SInt16 v) { return SInt16(EndianU16_BtoN(UInt16(v))); }
constexpr SInt32 EndianS32_BtoN(SInt32 v) { return SInt32(EndianU32_BtoN(UInt32(v))); }
constexpr SInt64 EndianS64_BtoN(SInt64 v) { return SInt64(EndianU64_BtoN(UInt64(v))); }
// A swap undoes itself, so the way out is the same function as the way in.
constexpr UInt16 EndianU16_NtoB(UInt16 v) { return EndianU16_BtoN(v); }
constexpr UInt32 EndianU32_NtoB(UInt32 v) { return EndianU32_BtoN(v); }
constexpr UInt64 EndianU64_NtoB(UInt64 v) { return EndianU64_BtoN(v); }
constexpr SInt16 EndianS16_NtoB(SInt16 v) { return EndianS16_BtoN(v); }
constexpr SInt32 EndianS32_NtoB(SInt32 v) { return EndianS32_BtoN(v); }
constexpr SInt64 EndianS64_NtoB(SInt64 v) { return EndianS64_BtoN(v); }

// Unaligned big-endian reads and writes on byte buffers.
inline UInt16 ReadBigEndian16(const void* p) {
    const UInt8* b = static_cast<const UInt8*>(p);
    // Builds the value from single bytes, so neither the host's order nor the alignment of p
    // matters: 0x12, 0x34 reads as 0x1234.
    return UInt16((b[0] << 8) | b[1]);
}
inline UInt32 ReadBigEndian32(const void* p) {
    const UInt8* b = static_cast<const UInt8*>(p);
    // Each byte is widened first, because a byte of 0x80 or more shifted by 24 does not fit a
    // signed int.
    return (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
}
inline UInt64 ReadBigEndian64(const void* p) {
    const UInt8* b = static_cast<const UInt8*>(p);
    return (UInt64(ReadBigEndian32(b)) << 32) | ReadBigEndian32(b + 4);
}
inline void WriteBigEndian16(void* p, UInt16 v) {
    UInt8* b = static_cast<UInt8*>(p);
    b[0] = UInt8(v >> 8);
    b[1] = UInt8(v);
}
inline void WriteBigEndian32(void* p, UInt32 v) {
    UInt8* b = static_cast<UInt8*>(p);
    b[0] = UInt8(v >> 24);
    b[1] = UInt8(v >> 16);
    b[2] = UInt8(v >> 8);
    b[3] = UInt8(v);
}
inline void WriteBigEndian64(void* p, UInt64 v) {
    UInt8* b = static_cast<UInt8*>(p);
    // The high word goes first, at the lower address.
    WriteBigEndian32(b, UInt32(v >> 32));
    WriteBigEndian32(b + 4, UInt32(v));
}
