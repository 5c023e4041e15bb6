/*
 * Hashes lattice coordinates with the low half of the seed into 16-bit values and blends
 * neighbours into noise, all in wrapping unsigned arithmetic.
 */
#include "brushes/wet/gCRandom.h"

UInt32 gCRandom::Hash(UInt32 x) const {
    const UInt32 p = x * 214013u + fLow;
    const UInt32 q = 0x41C618B1u - x * 709807431u;
    return p * q + x * 0x41C618B1u - 0x4A257F17u;
}

UInt32 gCRandom::Rand(UInt32 x) const {
    const UInt32 h = Hash(x);
    return (h ^ (h >> 16)) & 0xFFFF;
}

UInt32 gCRandom::Rand(UInt32 x, UInt32 y) const {
    const UInt32 h = Hash(x);
    const UInt32 m = (y * 214013u + 0x9E3779B9u) * (y + 0x9E3779B9u) * h;
    const UInt32 g = m ^ h;
    return (g ^ (g >> 16)) & 0xFFFF;
}

// Computes 3t^2 - 2t^3 on 16-bit fractions: 0x8000 gives (0x4000 * 0x20000) >> 16 = 0x8000.
UInt32 gCRandom::Smooth(UInt32 t) { return (((t * t) >> 16) * (0x30000u - 2 * t)) >> 16; }

// With b below a the difference wraps and the mask repairs it: a = 10, b = 5, t = 0x8000 gives
// 0xFFFD + 10, masked to 7.
UInt32 gCRandom::Lerp(UInt32 a, UInt32 b, UInt32 t) { return ((((b - a) * t) >> 16) + a) & 0xFFFF; }

UInt32 gCRandom::Noise(UInt32 x) const {
    const UInt32 i = x >> 16;
    return SLerp(Rand(i), Rand(i + 1), x & 0xFFFF);
}

UInt32 gCRandom::SNoise(SInt32 x, SInt32 y) const {
    // The signed shift rounds down, so -1 lies in cell -1 at fraction 0xFFFF.
    const UInt32 ix = UInt32(x >> 16), iy = UInt32(y >> 16);
    const UInt32 fx = UInt32(x) & 0xFFFF, fy = UInt32(y) & 0xFFFF;
    const UInt32 e = SLerp(Rand(ix, iy), Rand(ix, iy + 1), fy);
    const UInt32 k = SLerp(Rand(ix + 1, iy), Rand(ix + 1, iy + 1), fy);
    return SLerp(e, k, fx);
}
