// The 12-byte extended numbers of stored records and script tokens: a 16-bit sign and exponent,
// 16 bits not used and a 64-bit significand with an explicit integer bit, big-endian.
// Converted bit by bit in integers, so every machine reads the same double.
#pragma once

#include "platform/core/MacTypes.h"

constexpr int kExtended80Bytes = 12;

// The nearest double (ties to even), infinities and NaNs kept, values beyond the double range
// infinite and values below it zero or the nearest subnormal.
double extended80_to_double(const UInt8* in);
// Exact (every double is an extended number); the unused bits are written as `pad`.
void double_to_extended80(double value, UInt8* out, UInt16 pad = 0);
