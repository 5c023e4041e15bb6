// Grey, hue models and mixes on packed colour words (top byte 24-31, red 16-23, green 8-15,
// blue 0-7). Hue words put blue at 0, red at 85 and green at 171 on a byte-sized circle.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

UInt32 rgb2gray(UInt32 color);

// HSB word: hue 24-31, saturation 16-23, brightness (largest channel) 8-15, top byte in 0-7.
UInt32 rgb2hsb(UInt32 color);
UInt32 rgb2hsb(CPixel color);
UInt32 hsb2rgb(UInt32 hsb);
UInt32 hsb2rgb(CPixel hsb);

// HSL word: as HSB with lightness (rounded mean of largest and smallest) in 8-15.
UInt32 rgb2hsv(UInt32 color);
UInt32 hsv2rgb(UInt32 hsl);

// 12-bit hue, saturation, lightness (0-4095 each; red at hue 1365, green at 2731).
void rgb2hsv2(UInt32 color, short* hsl);
UInt32 hsv2rgb2(const short* hsl);

// Linear mixes from a toward b. The mix_colors family rounds with 16383, mix and its
// relatives with 16384; mix_colors(a, b, 65535) gives b's channels exactly.
UInt32 mix_colors(UInt32 a, UInt32 b, unsigned short fraction);
// The same mix, inline for a loop over pixels.
inline UInt32 mix_colors_inline(UInt32 a, UInt32 b, unsigned short fraction) {
    const int d = fraction >> 1;
    UInt32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int p = int((a >> shift) & 0xFF), q = int((b >> shift) & 0xFF);
        out |= UInt32((p + (((q - p) * d + 16383) >> 15)) & 0xFF) << shift;
    }
    return out;
}
UInt32 mix_colors_mask(UInt32 a, UInt32 b, unsigned short fraction);
UInt32 mix_colors_float(UInt32 a, UInt32 b, float fraction);
CPixel mix(CPixel a, CPixel b, SInt32 weight);
// Every pixel of the row mixed toward b by the one weight, as mix mixes each.
void mix_row(CPixel* row, int count, CPixel b, SInt32 weight);
CPixel mix_float(CPixel a, CPixel b, float fraction);
Pixel16 mix16(Pixel16 a, Pixel16 b, SInt32 weight);

// Moves a away from b by the fraction.
UInt32 remove_color(UInt32 a, UInt32 b, unsigned short fraction);

// Subtractive (pigment) mixes: channels become absorptions, b's is added weighted by the
// fraction (eight times as much in colormix3) and the sum is turned back into a channel.
UInt32 colormix1(UInt32 a, UInt32 b, unsigned short fraction);
UInt32 colormix3(UInt32 a, UInt32 b, unsigned short fraction);

// The pigment mix on explicit tables; shift 16 for colormix1, 13 for colormix3. Density
// indexes are limited to the density table's length.
UInt32 colormix_tables(const short* absorption, const unsigned char* density, UInt32 a, UInt32 b,
                       unsigned short fraction, int shift);

// The brush engine keeps the two table pointers in its state record; it tells us where when it
// is bound to the application, before load_colormix_tables runs.
void SetColormixTableFields(short** absorption, unsigned char** density);

// Fetches the pigment tables from the outside framework into the brush engine's record; true
// only when both exist and the engine has been bound.
Boolean load_colormix_tables();
