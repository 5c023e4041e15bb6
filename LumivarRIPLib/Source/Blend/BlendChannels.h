// Per-channel blend formulas on 0-255 integers, shared by the combine procedures and the
// scan-line kernels. Straight-line and branch-light so that pixel loops vectorise.
#pragma once

#include "platform/core/MacTypes.h"

#define RIP_BLEND_INLINE [[gnu::always_inline]] inline

// Pixel loops are built for the wider vector units too and chosen when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RIP_BLEND_LOOP [[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]]
#else
#define RIP_BLEND_LOOP
#endif

namespace rip_blend {

// floor(x / 255) for 0 <= x <= 255 * 511, exact: a multiply-shift estimate that is at most one
// too high, corrected.
RIP_BLEND_INLINE UInt32 Div255(UInt32 x) {
    const UInt32 q = (x * 0x8081u) >> 23;
    return q - (q * 255u > x);
}
RIP_BLEND_INLINE UInt32 Div510(UInt32 x) { return Div255(x) >> 1; }
// The same quotients without a multiply, so that the wider vector loops stay cheap: exact for
// 0 <= x < 65535, and with the one correction below for the whole range of Div255.
RIP_BLEND_INLINE UInt32 Div255Short(UInt32 x) { return (x + 1u + (x >> 8)) >> 8; }
RIP_BLEND_INLINE UInt32 Div255Shifts(UInt32 x) {
    return ((x + (x >> 8) + (x >> 16) + 1u) >> 8) + (x == 65535u);
}

RIP_BLEND_INLINE UInt32 Red(UInt32 w) { return (w >> 16) & 0xFFu; }
RIP_BLEND_INLINE UInt32 Green(UInt32 w) { return (w >> 8) & 0xFFu; }
RIP_BLEND_INLINE UInt32 Blue(UInt32 w) { return w & 0xFFu; }
RIP_BLEND_INLINE UInt32 Top(UInt32 w) { return w >> 24; }
RIP_BLEND_INLINE UInt32 RGB(UInt32 r, UInt32 g, UInt32 b) { return (r << 16) | (g << 8) | b; }

// Weighted luminance 30 R + 59 G + 11 B, not divided.
RIP_BLEND_INLINE UInt32 Luminance(UInt32 w) {
    return 30u * Red(w) + 59u * Green(w) + 11u * Blue(w);
}

RIP_BLEND_INLINE UInt32 Multiply(UInt32 d, UInt32 s) { return (d * s) >> 8; }
RIP_BLEND_INLINE UInt32 Screen(UInt32 d, UInt32 s) {
    return 255u - Div255Short((255u - s) * (255u - d));
}
RIP_BLEND_INLINE UInt32 Overlay(UInt32 d, UInt32 s) {
    return d >= 128u ? 255u - Div255Shifts((511u - 2u * d) * (255u - s)) : Div255Shifts(2u * d * s);
}
RIP_BLEND_INLINE UInt32 HardLight(UInt32 d, UInt32 s) { return Overlay(s, d); }
RIP_BLEND_INLINE UInt32 SoftLight(UInt32 d, UInt32 s) {
    return s >= 128u ? d + (Div255Short((s - 128u) * (255u - d)) >> 1)
                     : d - (Div255Short((128u - s) * d) >> 1);
}
RIP_BLEND_INLINE UInt32 Darken(UInt32 d, UInt32 s) { return s < d ? s : d; }
RIP_BLEND_INLINE UInt32 Lighten(UInt32 d, UInt32 s) { return s > d ? s : d; }
RIP_BLEND_INLINE UInt32 Invert(UInt32 d, UInt32) { return 255u - d; }

// d moved toward b by half / 32768 with the rounding of the colour mixers (16383).
RIP_BLEND_INLINE UInt32 MixChannel(UInt32 d, UInt32 b, SInt32 half) {
    return UInt32(SInt32(d) + (((SInt32(b) - SInt32(d)) * half + 16383) >> 15));
}
// Red, green and blue of a moved toward b by the 16-bit weight w; top byte 0.
RIP_BLEND_INLINE UInt32 MixRGB(UInt32 a, UInt32 b, UInt32 w) {
    const SInt32 half = SInt32(w >> 1);
    return RGB(MixChannel(Red(a), Red(b), half), MixChannel(Green(a), Green(b), half),
               MixChannel(Blue(a), Blue(b), half));
}

}  // namespace rip_blend
