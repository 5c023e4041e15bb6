// Float-to-integer conversions for pixel arithmetic, with every input defined.
#pragma once

#include <limits>

#include "platform/core/MacTypes.h"

// Truncation toward zero as the processor's integer conversion does it: a value that is not a
// number or lies outside the 32-bit range gives the lowest 32-bit value, never undefined
// behaviour.
inline SInt32 RIP_truncate(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<SInt32>::min();
    return SInt32(x);
}
inline SInt32 RIP_truncate(float x) { return RIP_truncate(double(x)); }

// Limits a table index computed from pixel arithmetic to a table of n entries.
inline long RIP_clamp_index(long i, long n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }
