/*
 * Computes square roots without a library call: KVSqrtEstimate gives a rough root, one rational
 * step turns it into 1 / √x, and two Newton steps sharpen that.
 */
#include "core/KVMath.h"

#include <cstring>

#include "platform/core/MacTypes.h"

float KVSqrtEstimate(double x) {
    UInt64 bits;
    std::memcpy(&bits, &x, 8);
    // Halving the high word halves the exponent, and the constant restores its bias: 4.0 has
    // 0x40100000, which becomes 0x40000000, or 2.0.
    const UInt32 hi = UInt32(bits >> 32) / 2 + 0x1FF80000u;
    bits = (UInt64(hi) << 32) | (bits & 0xFFFFFFFFu);
    double d;
    std::memcpy(&d, &bits, 8);
    return float(d);
}

double sqrt_(double x) {
    if (x < 1e-38) return 0;
    const float a = KVSqrtEstimate(x);
    const float a2 = a * a;
    const float xf = float(x);
    double y = (3.0 * a2 + xf) / (double(a) * (a2 + 3.0 * xf));
    y = 0.5 * y * (3.0 - x * y * y);
    y = 0.5 * y * (3.0 - x * y * y);
    return x * y;
}

double sqrtinv_(double x, double, float half, float three) {
    const float a = KVSqrtEstimate(x);
    const float a2 = a * a;
    const float xf = float(x);
    double y = float((three * a2 + xf) / (a * (a2 + three * xf)));
    y = half * y * (three - x * y * y);
    y = half * y * (three - x * y * y);
    return y;
}
