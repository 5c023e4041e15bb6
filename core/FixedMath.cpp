/*
 * Does fixed-point arithmetic by widening to 64-bit integers or to doubles, then narrowing through
 * a few helpers that differ in what an oversized result becomes: wrapped modulo 2^32, replaced by
 * -2^31, or held at the nearer limit. quick_length instead chains two lookup tables, which are
 * built on first use and then kept.
 */
#include "core/FixedMath.h"

#include <cmath>
#include <cstdlib>

#include "core/KVMath.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt32 kIntMin = SInt32(0x80000000u);
constexpr SInt32 kIntMax = 2147483647;
constexpr double kTwo30 = 1073741824.0;

// Nearest, ties to even, reduced modulo 2^32.
SInt32 roundEvenWrap(double v) {
    const double r = std::nearbyint(v);
    // Written as a negated comparison so that a NaN fails it too; the bound keeps the value within
    // 64 bits for the conversion below.
    if (!(std::fabs(r) < 9.0e18)) return kIntMin;
    return SInt32(UInt32(UInt64(SInt64(r))));
}

// Overflow in either direction gives -2^31, so a product that is too large comes out negative.
SInt32 fitInt(SInt64 v) { return (v >= kIntMin && v <= kIntMax) ? SInt32(v) : kIntMin; }

Fixed saturateFixed(double v) {
    if (v > 32767.9999847) return kIntMax;
    if (v < -32768.0) return kIntMin;
    return SInt32(v * 65536.0 + 0.5);
}

UInt16* atan_table = nullptr;
UInt16* invcos_table = nullptr;

// Entry i is the angle whose tangent is i / 4096, in units of 1/65536 of a full turn. The last
// entry, 45 degrees, is 51472 * 65536 / 411776 = 8192, which is also the last index of the other
// table. The pointer is set once the table is full, so a failed allocation is tried again at the
// next call.
bool buildAtanTable() {
    if (atan_table) return true;
    auto* t = reinterpret_cast<UInt16*>(NewPtr(4097 * sizeof(UInt16)));
    if (!t) return false;
    for (SInt32 i = 0; i <= 4096; ++i)
        t[i] = UInt16(SInt64(FixATan2(65536, 16 * i)) * 65536 / 411776);
    atan_table = t;
    return true;
}

// Entry j is 1 / cos of that angle with 16 fraction bits. The value runs from 1 to about 1.414,
// and the cast to 16 bits drops the leading 1, which quick_length adds back as 65536.
bool buildInvcosTable() {
    if (invcos_table) return true;
    auto* t = reinterpret_cast<UInt16*>(NewPtr(8193 * sizeof(UInt16)));
    if (!t) return false;
    for (SInt32 j = 0; j <= 8192; ++j) {
        const Fract c = FracCos(Fixed((j * 51472) >> 13));
        t[j] = UInt16(UInt32(SInt64(kTwo30 / c * 65536.0)));
    }
    invcos_table = t;
    return true;
}

}  // namespace

SInt32 truncInt(double v) { return (v > -2147483649.0 && v < 2147483648.0) ? SInt32(v) : kIntMin; }

Fixed DoubleToFixed(double x) { return roundEvenWrap(x * 65536.0); }
Fixed DoubleToFixed(float x) { return DoubleToFixed(double(x)); }
SInt32 double2int(double x) { return roundEvenWrap(x); }
SInt32 double2int(float x) { return double2int(double(x)); }

Fixed ZFixMul(SInt32 a, SInt32 b) { return fitInt(SInt64(a) * b / 65536); }

Fixed ZFixDiv(SInt32 a, SInt32 b) { return b == 0 ? 0 : DoubleToFixed(double(a) / b); }

Fixed ZFixRatio(SInt16 a, SInt16 b) { return b == 0 ? 0 : DoubleToFixed(double(a) / b); }

Fract ZFracMul(SInt32 a, SInt32 b) { return fitInt(SInt64(a) * b / (SInt64(1) << 30)); }

Fract ZFracDiv(SInt32 a, SInt32 b) { return b == 0 ? kIntMin : truncInt(double(a) / b * kTwo30); }

// The root of a / 2^30, scaled by 2^30 again, equals the root of a times 2^15. It is worked out in
// single precision, so low bits are approximate.
Fract ZFracSqrt(SInt32 a) { return truncInt(double(std::sqrt(float(UInt32(a))) * 32768.0f)); }

Fixed FixLog(SInt32 x) {
    if (x <= 0) return kIntMin;
    return saturateFixed(std::log(x / 65536.0));
}

Fixed FixExp(SInt32 x) { return saturateFixed(std::exp(x / 65536.0)); }

Fixed FixedPower(SInt32 base, SInt32 e) {
    if (base <= 20) return 0;
    return saturateFixed(std::pow(base / 65536.0, e / 65536.0));
}

SInt32 FixedVectorLength(SInt32 dx, SInt32 dy) {
    const SInt64 a = std::llabs(SInt64(dx)), b = std::llabs(SInt64(dy));
    const SInt64 big = a > b ? a : b, small = a > b ? b : a;
    if (small < 8) return SInt32(big);
    const SInt32 r = truncInt(double(small) / double(big) * kTwo30);
    const SInt32 s = ZFracMul(r, r);
    const SInt32 q = ZFracSqrt(SInt32(UInt32(s) + (1u << 30)));
    return fitInt(big * q / (SInt64(1) << 30));
}

Fixed quick_length(SInt16 dx, SInt16 dy) {
    if (!buildAtanTable()) return 0;
    // 32-bit magnitudes: the 16-bit magnitude of -32,768 would index before the table.
    const SInt32 a = std::abs(SInt32(dx)), b = std::abs(SInt32(dy));
    const SInt32 big = a > b ? a : b, small = a > b ? b : a;
    if (big == 0) return 0;
    const UInt16 angle = atan_table[(small * 4096) / big];
    if (!buildInvcosTable()) return 0;
    return SInt32(UInt32(big) * (UInt32(invcos_table[angle]) + 65536u));
}

// With half = 0.5 and three = 3, e is the reciprocal of a refined square root, and the last line
// is a Newton step toward 1 / sqrt(a): for a = 4 and d = 2 both give 0.5.
float fsqrtrecip(double a, float half, float three) {
    const float d = KVSqrtEstimate(a);
    const float af = float(a);
    const float e = (three * d * d + af) / (d * (af * three + d * d));
    return float(double(half) * e * (three - a * double(e) * e));
}

SInt32 trueround32(float x) { return truncInt(x < 0 ? x - 0.5f : x + 0.5f); }

// Starts from the nearest integer and steps up if that fell below x: 2.25 gives 2, then 3.
SInt32 trueceiling32(float x) {
    const SInt32 n = double2int(x);
    return x > float(n) ? SInt32(UInt32(n) + 1) : n;
}

SInt32 truefloor32(float x) {
    const SInt32 n = double2int(x);
    return x < float(n) ? SInt32(UInt32(n) - 1) : n;
}

SInt16 trueround(float x) { return SInt16(trueround32(x)); }
SInt16 trueround(double x) { return SInt16(truncInt(x < 0 ? x - 0.5 : x + 0.5)); }

SInt16 trueceiling(float x) {
    const SInt16 n = SInt16(truncInt(x));
    return x > n ? SInt16(n + 1) : n;
}
SInt16 trueceiling(double x) {
    const SInt16 n = SInt16(truncInt(x));
    return x > n ? SInt16(n + 1) : n;
}

// Truncation already floors positive values; negative fractions need one step down: -1.5 gives -1,
// then -2.
SInt16 truefloor(float x) {
    const SInt16 n = SInt16(truncInt(x));
    return x < n ? SInt16(n - 1) : n;
}
SInt16 truefloor(double x) {
    const SInt16 n = SInt16(truncInt(x));
    return x < n ? SInt16(n - 1) : n;
}

SInt16 myround(float x) {
    return SInt16(truncInt(float(x < 0 ? double(x) - 0.5 : double(x) + 0.5)));
}
