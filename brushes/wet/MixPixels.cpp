/*
 * Mixes packed pixels in integer arithmetic. gPixelAlphaBlend settles empty and full coverages
 * first and passes an opaque under on to gPixelBlend, so its division never meets a zero ao.
 */
#include "brushes/wet/MixPixels.h"

UInt32 gPixelAlphaBlend(UInt32 top, UInt32 under) {
    const UInt32 at = (top >> 24) * 257, au = (under >> 24) * 257;
    if (at == 0) return under;
    if (at == 65535) return top;
    if (au == 0) return top;
    if (au == 65535) return gPixelBlend(top, under);
    const UInt32 ao = au + (((at + 1) * (65535 - au)) >> 16);
    const UInt32 wu = ((65535 - at) * au) >> 16;
    const UInt64 k = 0x01010101u / ao;
    UInt32 out = (ao >> 8) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const UInt64 ct = (top >> shift) & 0xFF, cu = (under >> shift) & 0xFF;
        out |= UInt32((((ct * at + cu * wu) * k) >> 24) & 0xFF) << shift;
    }
    return out;
}

UInt32 gPixelBlend(UInt32 top, UInt32 under) {
    const SInt32 a = SInt32(top >> 24);
    if (a == 0) return under;
    if (a == 255) return top;
    UInt32 out = under & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const SInt32 ct = (top >> shift) & 0xFF, cu = (under >> shift) & 0xFF;
        // The + 1 makes up for dividing by 256 instead of 255: a = 128 moves 100 towards 200 by
        // (101 * 128) >> 8 = 50, to 150.
        out |= UInt32((cu + (((ct - cu + 1) * a) >> 8)) & 0xFF) << shift;
    }
    return out;
}

RealPixel GetRealPixel(UInt32 pixel) {
    return {float(pixel >> 24), float((pixel >> 16) & 0xFF), float((pixel >> 8) & 0xFF),
            float(pixel & 0xFF)};
}
