/*
 * Turns 16.16 blur lengths and angles into pass counts, directions and whole-pixel margins.
 * MotionBlurSidebearingFor gets its direction from BlurDirection, and both margin functions
 * lengthen the blur by a quarter first.
 */
#include "LumivarRIPLib/Source/Untiled/UntiledBlur.h"

#include <cmath>

#include "core/FixedMath.h"

bool SplitBlurLength(long value, BlurSplit& split) {
    if (value <= 0) return false;
    const Fixed q = DoubleToFixed(std::log2(double(value) / 65536.0));
    // The shift rounds down, so a value under one pixel gives a negative k and is refused. For 3
    // pixels log2 is about 1.585: k is 1 and f about 38336.
    split.k = q >> 16;
    split.f = long(q) - 65536L * split.k;
    return split.k >= 0 && split.k < 15;
}

void BlurDirection(long angle, Fixed& cx, Fixed& sy) {
    const float theta = float(angle) / 65536.0f;
    cx = DoubleToFixed(std::cos(theta));
    sy = DoubleToFixed(std::sin(theta));
}

short DefocusSidebearingFor(long radius) {
    if (radius == 0) return 0;
    return short((radius + radius / 4) / 65536 + 1);
}

void MotionBlurSidebearingFor(long length, long angle, short* horizontal, short* vertical) {
    short h = 0, v = 0;
    if (length != 0) {
        const long l = length + length / 4;
        Fixed cx, sy;
        BlurDirection(angle, cx, sy);
        const double px = std::trunc(double(l) * double(cx) / 65536.0);
        const double py = std::trunc(double(l) * double(sy) / 65536.0);
        h = short(long(std::fabs(px)) / 65536 + 1);
        v = short(long(std::fabs(py)) / 65536 + 1);
    }
    if (horizontal) *horizontal = h;
    if (vertical) *vertical = v;
}
