// The hue-saturation-brightness word conversions in straight-line form, so that pixel loops
// that inline them vectorise. Hue 24-31 (blue 0, red 85, green 171), saturation 16-23,
// brightness (the largest channel) 8-15, the colour's top byte carried in 0-7.
#pragma once

#include "platform/core/MacTypes.h"

namespace rip_hsb {

#define RIP_HSB_INLINE [[gnu::always_inline]] inline

// a where c holds, else b, without a branch.
RIP_HSB_INLINE int Select(bool c, int a, int b) { return b ^ ((a ^ b) & -int(c)); }
RIP_HSB_INLINE int Max(int a, int b) { return a > b ? a : b; }
RIP_HSB_INLINE int Min(int a, int b) { return a < b ? a : b; }

// Truncating division of integers below 2^24 in magnitude: the single-precision quotient is
// close enough that truncating it gives the exact integer quotient.
RIP_HSB_INLINE int Quotient(int n, int d) { return int(float(n) / float(d)); }

RIP_HSB_INLINE UInt32 FromRGB(UInt32 color) {
    const int r = int((color >> 16) & 0xFF), g = int((color >> 8) & 0xFF), b = int(color & 0xFF);
    const int max = Max(r, Max(g, b));
    const int min = Min(r, Min(g, b));
    const int delta = max - min;
    // Ties go to red, then green.
    const bool red = r == max, green = !red && g == max;
    const int num = Select(red, g - b, Select(green, b - r, r - g)) * 256;
    const int offset = Select(red, 85, Select(green, 171, 0));
    // Divisors are kept non-zero so that both quotients can be formed unconditionally.
    const bool grey = delta == 0;
    const int hue = Select(grey, 0, Quotient(num, 6 * Max(delta, 1)) + offset);
    const int sat = Select(grey, 0, Quotient(delta * 255, Max(max, 1)));
    return (UInt32(hue & 0xFF) << 24) | (UInt32(sat) << 16) | (UInt32(max) << 8) | (color >> 24);
}

RIP_HSB_INLINE UInt32 ToRGB(UInt32 hsb) {
    const int h = int(hsb >> 24), s = int((hsb >> 16) & 0xFF), v = int((hsb >> 8) & 0xFF);
    const int sv = s * v;
    const int q = (sv * 0x8081) >> 23;
    const int c = q - int(q * 255 > sv);  // s v / 255, truncated
    const int m = v - c;
    // Six sectors: in each one channel is v, one m, and one rises or falls between them.
    const bool s1 = h >= 43, s2 = h >= 85, s3 = h >= 128, s4 = h >= 171, s5 = h >= 213;
    const int t =
        Select(s5, 255 - h,
               Select(s4, h - 171, Select(s3, 170 - h, Select(s2, h - 85, Select(s1, 85 - h, h)))));
    const int x = m + ((6 * c * t) >> 8);
    const int r = Select(s4, m, Select(s3, x, Select(s1, v, x)));
    const int g = Select(s5, x, Select(s3, v, Select(s2, x, m)));
    const int b = Select(s5, v, Select(s4, x, Select(s2, m, Select(s1, x, v))));
    return ((hsb & 0xFF) << 24) | (UInt32(r) << 16) | (UInt32(g) << 8) | UInt32(b);
}

#undef RIP_HSB_INLINE

}  // namespace rip_hsb
