// Per-pixel weights of the scan-line kernels (16.16, 65536 full) and their normal-mode loop.
#pragma once

#include "platform/core/MacTypes.h"

namespace rip_scan {

constexpr Fixed kFullOpacity = 65536;

// From an 8-bit coverage k (255 full); 65534 at full coverage and opacity, so a mix keeps the
// destination's top byte.
inline SInt32 ByteWeight(UInt32 k, Fixed opacity) {
    return SInt32((((257u * k) >> 1) * (UInt32(opacity) >> 3)) >> 12);
}

// From a 16.16 coverage; 65536 at full coverage and opacity, so a mix replaces the whole pixel.
inline SInt32 FixedWeight(Fixed c, Fixed opacity) {
    return SInt32((SInt64(c >> 1) * SInt64(opacity >> 3)) >> 12);
}

// Normal mode through an 8-bit coverage k: k = 0 paints nothing; at full opacity full coverage
// is written by full(d, s) and partial coverage mixes by 257 k; other opacities mix by the
// scaled weight.
template <class Pixel, class Mix, class Source, class Coverage, class Full>
void NormalByByte(Fixed opacity, Pixel* dst, int count, Mix mix, Source source, Coverage coverage,
                  Full full) {
    for (int i = 0; i < count; ++i) {
        const UInt32 k = coverage(i);
        if (k == 0u) continue;
        if (opacity != kFullOpacity) {
            dst[i] = mix(dst[i], source(i), ByteWeight(k, opacity));
        } else if (k == 255u) {
            dst[i] = full(dst[i], source(i));
        } else {
            dst[i] = mix(dst[i], source(i), SInt32(257u * k));
        }
    }
}

}  // namespace rip_scan
