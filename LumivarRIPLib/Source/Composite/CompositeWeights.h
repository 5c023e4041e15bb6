// Per-pixel weights of the scan-line kernels, 16.16 with 65536 full.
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

}  // namespace rip_scan
