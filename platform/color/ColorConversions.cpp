/*
 * Converts colours by way of doubles from 0 to 1, except for the ink model, which stays in
 * integers. HSV and HSL share one pair of hue helpers and differ in how they relate saturation and
 * brightness to the largest and smallest channel.
 */
#include "platform/color/ColorConversions.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamping comes first so that a slight overshoot cannot wrap around in 16 bits; rounding to
// nearest lets a value survive unit and fract unchanged.
SmallFract fract(double v) { return SmallFract(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }
double unit(SmallFract v) { return v / 65535.0; }

// The hue of the largest and smallest of r, g and b, as a fraction of a turn.
double hue_of(double r, double g, double b, double high, double low) {
    const double d = high - low;
    if (d <= 0) return 0;
    // The largest channel sets the base of 0, 2 or 4 sixths, with ties going to red, then green.
    // Full red and blue without green give -1, then -1/6, which wraps to 5/6.
    double h = high == r ? (g - b) / d : high == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    h /= 6;
    return h < 0 ? h + 1 : h;
}

// r, g, b of a hue (turns) at full saturation, between low and high.
void from_hue(double h, double low, double high, double& r, double& g, double& b) {
    // Dropping whole turns makes a hue of 65535 land on red, just as 0 does.
    h = (h - std::floor(h)) * 6;
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    // In each sector one channel stays high, one stays low and the third moves between them, so
    // colours join smoothly at the sector borders.
    const double up = low + (high - low) * f, down = high - (high - low) * f;
    switch (sector) {
        case 0:
            r = high, g = up, b = low;
            break;
        case 1:
            r = down, g = high, b = low;
            break;
        case 2:
            r = low, g = high, b = up;
            break;
        case 3:
            r = low, g = down, b = high;
            break;
        case 4:
            r = up, g = low, b = high;
            break;
        default:
            r = high, g = low, b = down;
            break;
    }
}

void put(RGBColor* rgb, double r, double g, double b) {
    rgb->red = fract(r);
    rgb->green = fract(g);
    rgb->blue = fract(b);
}

}  // namespace

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv) {
    const double r = unit(rgb->red), g = unit(rgb->green), b = unit(rgb->blue);
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    hsv->hue = fract(hue_of(r, g, b, high, low));
    hsv->saturation = fract(high > 0 ? (high - low) / high : 0);
    hsv->value = fract(high);
}

void HSV2RGB(const HSVColor* hsv, RGBColor* rgb) {
    const double v = unit(hsv->value), s = unit(hsv->saturation);
    double r, g, b;
    // This low is the saturation formula of RGB2HSV solved for the smallest channel.
    from_hue(unit(hsv->hue), v * (1 - s), v, r, g, b);
    put(rgb, r, g, b);
}

void RGB2HSL(const RGBColor* rgb, HSLColor* hsl) {
    const double r = unit(rgb->red), g = unit(rgb->green), b = unit(rgb->blue);
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    const double l = (high + low) / 2, d = high - low;
    hsl->hue = fract(hue_of(r, g, b, high, low));
    // Testing d first keeps black and white from dividing by zero. Channels 1, 0.5, 0.5 give l
    // 0.75 and 0.5 / 0.5, a saturation of 1.
    hsl->saturation = fract(d <= 0 ? 0 : l <= 0.5 ? d / (high + low) : d / (2 - high - low));
    hsl->lightness = fract(l);
}

void HSL2RGB(const HSLColor* hsl, RGBColor* rgb) {
    const double l = unit(hsl->lightness), s = unit(hsl->saturation);
    // Undoes both branches of RGB2HSL: l 0.75 and s 1 give high 1 and low 0.5.
    const double high = l <= 0.5 ? l * (1 + s) : l + s - l * s, low = 2 * l - high;
    double r, g, b;
    from_hue(unit(hsl->hue), low, high, r, g, b);
    put(rgb, r, g, b);
}

void RGB2CMY(const RGBColor* rgb, CMYColor* cmy) {
    cmy->cyan = SmallFract(65535 - rgb->red);
    cmy->magenta = SmallFract(65535 - rgb->green);
    cmy->yellow = SmallFract(65535 - rgb->blue);
}

void CMY2RGB(const CMYColor* cmy, RGBColor* rgb) {
    rgb->red = SmallFract(65535 - cmy->cyan);
    rgb->green = SmallFract(65535 - cmy->magenta);
    rgb->blue = SmallFract(65535 - cmy->yellow);
}
