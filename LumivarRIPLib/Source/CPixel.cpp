/*
 * Converts a colour word to packed hue, saturation and lightness and back, working in double
 * precision and rounding only when the bytes are packed. The mask byte travels in the low byte of
 * the packed form and returns to the top. The hsv2rgb here takes a CPixel and is a separate
 * function from the integer one that takes a UInt32.
 */
#include "LumivarRIPLib/Source/CPixel.h"

#include "core/FixedMath.h"

namespace {

constexpr double kByteScale = 0.00392156862745098;

// Masks instead of limiting, so v must not exceed 1: 258 would wrap to 2. That is why hsv2rgb caps
// its channels.
UInt32 Byte(float v) { return UInt32(trueround(v * 255.0f)) & 0xFF; }

}  // namespace

UInt32 RGBToHSV(CPixel p) {
    const double r = p.Red() * kByteScale;
    const double g = p.Green() * kByteScale;
    const double b = p.Blue() * kByteScale;
    double max = g, min = r;
    if (g < r) {
        max = r;
        min = g;
    }
    if (b < min) min = b;
    if (b > max) max = b;

    const double delta = max - min;
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    if (delta != 0) {
        // Neither divisor can be zero here, because black and white both have a delta of 0.
        s = l <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
        if (s > 1) s = 1;
        if (r == max)
            h = (g - b + 2 * delta) / (6 * delta);
        else if (g == max)
            h = (b - r + 4 * delta) / (6 * delta);
        else
            h = (r - g) / (6 * delta);
    }
    const UInt32 hue = UInt32(trueround(h * 256)) & 0xFF;
    const UInt32 sat = UInt32(trueround(s * 255)) & 0xFF;
    const UInt32 light = UInt32(trueround(l * 255)) & 0xFF;
    return (hue << 24) | (sat << 16) | (light << 8) | p.Mask();
}

UInt32 hsv2rgb(CPixel p) {
    const UInt32 w = p.Get();
    const double l = ((w >> 8) & 0xFF) * kByteScale;
    const double s = ((w >> 16) & 0xFF) * kByteScale;
    // Hue is a circle of 256 steps, unlike the other bytes. Pure red, one third, is stored as 85
    // and read back as 0.332, so it lands just inside the sector before red.
    const double h = (w >> 24) / 256.0;

    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    const double span = m2 - m1;
    const double d6 = 6 * span;
    const double m1c = m1 > 1 ? 1 : m1;
    const double m2c = m2 > 1 ? 1 : m2;
    auto cap = [](double v) { return v > 1 ? 1 : v; };

    double r, g, b;
    if (h < 0.1666666667) {
        r = cap(m1c + d6 * h), g = m1c, b = m2c;
    } else if (h < 0.3333333333) {
        r = m2c, g = m1c, b = cap(m1c + span * (2 - 6 * h));
    } else if (h < 0.5) {
        r = m2c, g = m1c + d6 * (h - 0.3333333333), b = m1c;
    } else if (h < 0.6666666667) {
        r = cap(m1c + span * (4 - 6 * h)), g = m2c, b = m1c;
    } else if (h < 0.8333333333) {
        r = m1c, g = m2c, b = cap(m1c + span * (6 * h - 4));
    } else {
        r = m1c, g = cap(m1c + d6 * (1 - h)), b = m2c;
    }
    return ((w & 0xFF) << 24) | (Byte(float(r)) << 16) | (Byte(float(g)) << 8) | Byte(float(b));
}
