/*
 * Converts packed colours to grey and to several hue models and back, and mixes colours by a
 * weight or through pigment tables. Most mixes halve a 16-bit weight to 15 bits, so that a channel
 * difference times the weight stays within an int, and then share the same small step functions.
 * The conversions and weighted mixes keep no state. The pigment mixes depend on two registered
 * table fields: SetColormixTableFields must run first, then load_colormix_tables, and only then
 * colormix1 or colormix3.
 */
#include "LumivarRIPLib/Source/ColorConversions.h"

#include "LumivarRIPLib/Source/HsbWords.h"
#include "LumivarRIPLib/Source/RIPNumeric.h"
#include "core/FixedMath.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

inline int Red(UInt32 w) { return int((w >> 16) & 0xFF); }
inline int Green(UInt32 w) { return int((w >> 8) & 0xFF); }
inline int Blue(UInt32 w) { return int(w & 0xFF); }
// Channels are masked, not limited, so a value of 256 would become 0; callers bring them into
// range first.
inline UInt32 Pack(UInt32 top, int r, int g, int b) {
    return (top << 24) | (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) | UInt32(b & 0xFF);
}
inline int Limit(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

struct Channels {
    int r, g, b, max, min;
};
inline Channels Split(UInt32 w) {
    Channels c{Red(w), Green(w), Blue(w), 0, 0};
    c.max = c.r > c.g ? c.r : c.g;
    if (c.b > c.max) c.max = c.b;
    c.min = c.r < c.g ? c.r : c.g;
    if (c.b < c.min) c.min = c.b;
    return c;
}

// floor(x / 32768) for negative x too (arithmetic shift).
inline int Floor15(int x) { return x >> 15; }

// The mix_colors step on one byte: rounding 16383, no limit needed for d in 0..32767.
inline int MixByte(int a, int b, int d) { return a + Floor15((b - a) * d + 16383); }

// The mix step: rounding 16384, limited to the channel's range.
inline int MixLimited(int a, int b, int d, int hi) {
    // A tie rounds up here and down in MixByte: from 0 to 1 at d = 16384 this gives 1 and MixByte
    // gives 0.
    return Limit(a + Floor15((b - a) * d + 16384), hi);
}

// Half fraction (0..32768) from a float fraction in (0, 1), as truncate(x * 65536 + 0.5) >> 1.
// A fraction that is no number, or below zero, mixes nothing.
inline int HalfFraction(double x, int most) {
    // For example, 0.5 gives 32768 and then 16384, half of the 32768 that stands for one.
    const int d = truncInt(x * 65536.0 + 0.5) >> 1;
    return d < 0 ? 0 : (d > most ? most : d);
}

// These point at the owner's pointer fields, not at the tables, so a mix uses whatever tables the
// fields hold at that moment.
short** gAbsorptionField = nullptr;
unsigned char** gDensityField = nullptr;

}  // namespace

// The sum is truncated and the mask byte dropped: pure red gives 76.245, so each channel becomes
// 76.
UInt32 rgb2gray(UInt32 color) {
    const int g = truncInt((Red(color) * 0.299 + Green(color) * 0.587) + Blue(color) * 0.114);
    return Pack(0, g, g, g);
}

UInt32 rgb2hsb(UInt32 color) { return rip_hsb::FromRGB(color); }
UInt32 rgb2hsb(CPixel color) { return rgb2hsb(color.Get()); }

UInt32 hsb2rgb(UInt32 hsb) { return rip_hsb::ToRGB(hsb); }
UInt32 hsb2rgb(CPixel hsb) { return hsb2rgb(hsb.Get()); }

UInt32 rgb2hsv(UInt32 color) {
    const Channels c = Split(color);
    const int r = c.r, g = c.g, b = c.b, max = c.max, min = c.min;
    const int sum = max + min, delta = max - min;
    const int l = (sum + 1) >> 1;
    // Cannot be zero when it is used: the upper case is at least 1, and a sum of 0 means black,
    // whose delta is 0.
    const int divisor = l > 128 ? 511 - sum : sum;
    int hue = 0, sat = 0;
    if (delta != 0) {
        // Pure red has delta 255 and divisor 255, which gives 256, so the limit is needed to fit
        // the byte.
        sat = Limit((delta * 256) / divisor, 255);
        const int d6 = 6 * delta;
        if (r == max)
            hue = (256 * (g - b) + 512 * delta) / d6;
        else if (g == max)
            hue = (256 * (b - r) + 1024 * delta) / d6;
        else
            hue = (256 * (r - g)) / d6;
    }
    // Hue can be negative when blue is largest and green exceeds red; the mask wraps it round the
    // circle. For (0, 128, 255) it is -21, stored as 235.
    return (UInt32(hue & 0xFF) << 24) | (UInt32(sat) << 16) | (UInt32(l) << 8) | (color >> 24);
}

UInt32 hsv2rgb(UInt32 hsl) {
    const int h = int(hsl >> 24), s = int((hsl >> 16) & 0xFF), l = int((hsl >> 8) & 0xFF);
    const int p = s * l;
    int big = l <= 128 ? (p + 256 * l) >> 8 : l + s - (p >> 8);
    int small = 2 * l - big;
    // The spread is taken before the limits, as big can overshoot: lightness 129 with saturation
    // 255 gives 256.
    const int d = big - small;
    big = Limit(big, 255);
    small = Limit(small, 255);
    // Dividing by 255 makes hue 255 a full turn, so hues 0 and 255 both give blue without a trace
    // of red or green above small.
    const int rise = 6 * d * h / 255;
    int r, g, b;
    if (h < 43) {
        r = Limit(small + rise, 255), g = small, b = big;
    } else if (h < 85) {
        r = big, g = small, b = Limit(small + 2 * d - rise, 255);
    } else if (h < 128) {
        // Needs no limit: h - 85 is at most 42, so the rise stays below 252/256 of d. Pure red
        // packed by rgb2hsv (85, 255, 128) comes back here as (255, 1, 1).
        r = big, g = small + ((6 * d * (h - 85)) >> 8), b = small;
    } else if (h < 171) {
        r = Limit(small + 4 * d - rise, 255), g = big, b = small;
    } else if (h < 213) {
        r = small, g = big, b = Limit(small + rise - 4 * d, 255);
    } else {
        r = small, g = Limit(small + 6 * d - rise, 255), b = big;
    }
    return Pack(hsl & 0xFF, r, g, b);
}

// A 12-bit form: hsl receives hue, saturation and lightness, each 0 to 4095, and must have room
// for three shorts. The mask byte is not kept.
void rgb2hsv2(UInt32 color, short* hsl) {
    const Channels c = Split(color);
    const int r = c.r, g = c.g, b = c.b, max = c.max, min = c.min;
    const int sum = max + min, delta = max - min;
    hsl[2] = short((sum * 4095 + 255) / 510);
    const int divisor = sum > 255 ? 510 - sum : sum;
    // Greys leave before the divisions, which would otherwise divide by zero; lightness has
    // already been stored.
    if (delta == 0) {
        hsl[1] = 0;
        hsl[0] = 0;
        return;
    }
    hsl[1] = short(Limit((delta << 12) / divisor, 4095));
    const int d6 = 6 * delta;
    int hue;
    if (r == max)
        hue = (g - b) * 4096 / d6 + 1365;
    else if (g == max)
        hue = (b - r) * 4096 / d6 - 1365;
    else
        hue = (r - g) * 4096 / d6;
    // Blue lies at 0 and red at 1365; green's -1365 wraps to 2731.
    hsl[0] = short(hue & 4095);
}

UInt32 hsv2rgb2(const short* hsl) {
    const int h = hsl[0], s = hsl[1], l = hsl[2];
    // Pure red from rgb2hsv2 is (1365, 4095, 2048): big is 4095 and small 1, and dropping four
    // bits at the end gives exactly (255, 0, 0).
    int big = l <= 2048 ? ((s + 4096) * l) >> 12 : l + s - ((s * l) >> 12);
    int small = 2 * l - big;
    const int d6 = 6 * (big - small);
    big = Limit(big, 4095);
    small = Limit(small, 4095);
    int r, g, b;
    if (h < 683) {
        r = small + ((h * d6) >> 12), g = small, b = big;
    } else if (h < 1365) {
        r = big, g = small, b = small + (((1365 - h) * d6) >> 12);
    } else if (h < 2048) {
        r = big, g = small + (((h - 1365) * d6) >> 12), b = small;
    } else if (h < 2731) {
        r = small + (((2731 - h) * d6) >> 12), g = big, b = small;
    } else if (h < 3413) {
        r = small, g = big, b = small + (((h - 2731) * d6) >> 12);
    } else {
        r = small, g = small + (((4095 - h) * d6) >> 12), b = big;
    }
    return Pack(0, r >> 4, g >> 4, b >> 4);
}

UInt32 mix_colors(UInt32 a, UInt32 b, unsigned short fraction) { return mix_colors_inline(a, b, fraction); }

UInt32 mix_colors_mask(UInt32 a, UInt32 b, unsigned short fraction) {
    // At most 32767, yet a fraction of 65535 still reaches b exactly: from 0 to 255, (255 * 32767
    // + 16383) >> 15 is 255. The top byte is mixed like a colour.
    const int d = fraction >> 1;
    return Pack(UInt32(MixByte(int(a >> 24), int(b >> 24), d)) & 0xFF, MixByte(Red(a), Red(b), d),
                MixByte(Green(a), Green(b), d), MixByte(Blue(a), Blue(b), d));
}

UInt32 mix_colors_float(UInt32 a, UInt32 b, float fraction) {
    // A fraction of one or more is caught before the conversion, and both paths stay within the
    // 32767 that MixByte expects.
    const int d = fraction >= 1.0f ? 32767 : HalfFraction(double(fraction), 32767);
    return Pack(0, MixByte(Red(a), Red(b), d), MixByte(Green(a), Green(b), d),
                MixByte(Blue(a), Blue(b), d));
}

namespace {
// Only the colours are mixed; the top byte stays a's. The callers' full-weight shortcuts return b
// whole, with its own top byte.
CPixel MixHalf(CPixel a, CPixel b, int d) {
    const UInt32 x = a.Get(), y = b.Get();
    CPixel out;
    out.Put(Pack(x >> 24, MixLimited(Red(x), Red(y), d, 255),
                 MixLimited(Green(x), Green(y), d, 255), MixLimited(Blue(x), Blue(y), d, 255)));
    return out;
}
}  // namespace

// A weight of 65536 is one: 32768 takes 10 toward 20 to 15.
CPixel mix(CPixel a, CPixel b, SInt32 weight) {
    if (weight >= 65536) return b;
    if (weight <= 0) return a;
    return MixHalf(a, b, weight >> 1);
}

// Gives each pixel the result of mix, with the weight tested once for the row.
void mix_row(CPixel* row, int count, CPixel b, SInt32 weight) {
    if (weight <= 0) return;
    if (weight >= 65536) {
        for (int i = 0; i < count; ++i) row[i] = b;
        return;
    }
    const int d = weight >> 1;
    for (int i = 0; i < count; ++i) row[i] = MixHalf(row[i], b, d);
}

CPixel mix_float(CPixel a, CPixel b, float fraction) {
    // A fraction that is no number fails both tests and is left to HalfFraction, which turns it
    // into 0.
    if (fraction >= 1.0f) return b;
    if (fraction <= 0.0f) return a;
    return MixHalf(a, b, HalfFraction(double(fraction), 32768));
}

Pixel16 mix16(Pixel16 a, Pixel16 b, SInt32 weight) {
    if (weight >= 65536) return b;
    if (weight <= 0) return a;
    const int d = weight >> 1;
    Pixel16 out;
    // The limit of 31 matters because Init adds the fields together, and a larger value would
    // spill into its neighbour. Alpha stays a's.
    out.Init(a.Alpha(), UInt16(MixLimited(a.Red(), b.Red(), d, 31)),
             UInt16(MixLimited(a.Green(), b.Green(), d, 31)),
             UInt16(MixLimited(a.Blue(), b.Blue(), d, 31)));
    return out;
}

UInt32 remove_color(UInt32 a, UInt32 b, unsigned short fraction) {
    const int d = fraction >> 1;
    // Steps away from b, so results can leave the byte range: at half fraction, 100 away from 200
    // gives 50, while 50 away from 200 gives -25 and is limited to 0.
    auto away = [d](int x, int y) { return Limit(x - Floor15((y - x) * d), 255); };
    return Pack(0, away(Red(a), Red(b)), away(Green(a), Green(b)), away(Blue(a), Blue(b)));
}

UInt32 colormix_tables(const short* absorption, const unsigned char* density, UInt32 a, UInt32 b,
                       unsigned short fraction, int shift) {
    auto channel = [&](int x, int y) {
        // The shift sets the strength of b: at 16 the largest fraction adds almost its whole
        // absorption, at 13 eight times that. A short times a 16-bit fraction still fits an int.
        // The sum can leave the density table, hence the clamp.
        const long i = absorption[x] + ((int(absorption[y]) * int(fraction)) >> shift);
        return int(density[RIP_clamp_index(i, Zoziruva::kDensityTableLength)]);
    };
    return Pack(0, channel(Red(a), Red(b)), channel(Green(a), Green(b)), channel(Blue(a), Blue(b)));
}

// Follows the registered fields without testing them, so load_colormix_tables must have returned
// true beforehand.
UInt32 colormix1(UInt32 a, UInt32 b, unsigned short fraction) {
    return colormix_tables(*gAbsorptionField, *gDensityField, a, b, fraction, 16);
}

UInt32 colormix3(UInt32 a, UInt32 b, unsigned short fraction) {
    return colormix_tables(*gAbsorptionField, *gDensityField, a, b, fraction, 13);
}

// Only records the addresses and loads nothing; the two fields must outlive every later mix.
void SetColormixTableFields(short** absorption, unsigned char** density) {
    gAbsorptionField = absorption;
    gDensityField = density;
}

Boolean load_colormix_tables() {
    if (!gAbsorptionField || !gDensityField) return false;
    *gAbsorptionField = Zoziruva::getAbsorptionTable();
    *gDensityField = Zoziruva::getDensityTable();
    // Both fields are assigned even if one table is unavailable, so on false one of them may
    // already be set.
    return *gAbsorptionField && *gDensityField;
}
