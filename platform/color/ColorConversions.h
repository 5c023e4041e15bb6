// Conversions between RGB and the hue, lightness and ink models of the system's colour picker,
// on 16-bit fractions (0 to 65535 stands for 0 to 1; a hue of 65535 is a full turn).
#pragma once

#include "platform/core/MacTypes.h"

typedef unsigned short SmallFract;

struct HSVColor {
    SmallFract hue, saturation, value;
};
struct HSLColor {
    SmallFract hue, saturation, lightness;
};
struct CMYColor {
    SmallFract cyan, magenta, yellow;
};

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv);
void HSV2RGB(const HSVColor* hsv, RGBColor* rgb);
void RGB2HSL(const RGBColor* rgb, HSLColor* hsl);
void HSL2RGB(const HSLColor* hsl, RGBColor* rgb);
// Cyan, magenta and yellow are the complements of red, green and blue.
void RGB2CMY(const RGBColor* rgb, CMYColor* cmy);
void CMY2RGB(const CMYColor* cmy, RGBColor* rgb);
