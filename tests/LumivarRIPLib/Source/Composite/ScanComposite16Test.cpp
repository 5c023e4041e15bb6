/*
 * Checks the compositors that write rows of 16-bit pixels, each with one alpha bit and three 5-bit
 * channels. The tests prepare destination pixels, run members with a mode, an opacity and,
 * depending on the member, a 16.16 coverage, an 8-bit mask or the source's alpha bit, then compare
 * the whole 16-bit word. The alpha bit is thus checked along with the colour, and the expected
 * values pin down how full and partial weights treat it.
 */
#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/Composite/ScanComposite16.h"

namespace {

constexpr Fixed kFull = 65536;

Pixel16 P(unsigned a, unsigned r, unsigned g, unsigned b) {
    Pixel16 p;
    p.Init(UInt16(a), UInt16(r), UInt16(g), UInt16(b));
    return p;
}

// Normal is mode 0 and multiply is mode 6. For any other mode the calls share one destination
// pixel, compared once at the end, so a change by one of them fails the mode.
TEST(ScanComposite16, OnlyNormalAndMultiplyDoAnything) {
    const Pixel16 src = P(1, 31, 31, 31);
    const Fixed cov = kFull;
    const unsigned char mask = 255;
    for (short mode : {1, 5, 7, -1}) {
        Pixel16 d = P(0, 1, 2, 3);
        composite_scan16(mode, kFull, &d, &src, &cov, 1);
        composite_scan8_16(mode, kFull, &d, &src, &mask, 1);
        composite_scan16_alpha(mode, kFull, &d, &src, 1);
        composite_scan16_flat_color(mode, kFull, &d, &src, 1, src);
        composite_flat_color16(mode, kFull, &d, src, &cov, 1);
        composite_flat_color8_16(mode, kFull, &d, src, &mask, 1);
        composite_flat_color8_inverse16(mode, kFull, &d, src, &mask, 1);
        composite_overlay_flat_color16(mode, kFull, &d, src, 1);
        EXPECT_EQ(d.Get(), P(0, 1, 2, 3).Get()) << mode;
    }
    Pixel16 d = P(0, 1, 2, 3);
    composite_overlay_flat_color16(0, 0, &d, src, 1);
    EXPECT_EQ(d.Get(), P(0, 1, 2, 3).Get()) << "opacity 0";
}

// Normal mode at the corners of a 16.16 coverage: 0 to 31 moved halfway lands on 16 with the
// mix's rounding and on 15 with the flat colour's truncating shortcut.
TEST(ScanComposite16, NormalCorners) {
    const Pixel16 white = P(1, 31, 31, 31), black = P(0, 0, 0, 0);
    struct Row {
        Fixed c;
        UInt16 over_black, flat_over_black, black_over_white;
    };
    // At half coverage the alpha bit stays the destination's, 0 over black and 1 over white; at
    // 65536 it becomes the source's. Halfway between 0 and 31 is 15.5, hence 16 or 15 depending on
    // the rounding.
    for (const Row& r :
         {Row{0, P(0, 0, 0, 0).Get(), P(0, 0, 0, 0).Get(), P(1, 31, 31, 31).Get()},
          Row{32768, P(0, 16, 16, 16).Get(), P(0, 15, 15, 15).Get(), P(1, 16, 16, 16).Get()},
          Row{kFull, P(1, 31, 31, 31).Get(), P(1, 31, 31, 31).Get(), P(0, 0, 0, 0).Get()}}) {
        Pixel16 d = black;
        composite_scan16(0, kFull, &d, &white, &r.c, 1);
        EXPECT_EQ(d.Get(), r.over_black) << r.c;
        d = black;
        composite_flat_color16(0, kFull, &d, white, &r.c, 1);
        EXPECT_EQ(d.Get(), r.flat_over_black) << "flat " << r.c;
        d = white;
        composite_flat_color16(0, kFull, &d, black, &r.c, 1);
        EXPECT_EQ(d.Get(), r.black_over_white) << "black shortcut " << r.c;
    }
}

// White times white gives 30, not 31, so multiplying by white still darkens a full channel by one
// step. The alpha bit is taken over only at the whole weight of 65536, which an 8-bit mask of 255
// does not reach.
TEST(ScanComposite16, MultiplyProductAndTopBit) {
    const Pixel16 white = P(1, 31, 31, 31);
    const Fixed cov = kFull;
    Pixel16 d = P(0, 31, 31, 31);
    composite_scan16(6, kFull, &d, &white, &cov, 1);
    EXPECT_EQ(d.Get(), P(1, 30, 30, 30).Get()) << "W = 65536 takes the source's alpha bit";
    d = P(0, 31, 31, 31);
    const unsigned char full = 255;
    composite_scan8_16(6, kFull, &d, &white, &full, 1);
    EXPECT_EQ(d.Get(), P(0, 30, 30, 30).Get()) << "W = 65534 keeps the destination's";
}

// The source's alpha bit acts as the coverage: a pixel with 0 is skipped and one with 1 is drawn
// at the given opacity. The flat colour member uses src for that bit alone, so the result is 8, or
// 4 at half opacity, and not 31.
TEST(ScanComposite16, AlphaBitMembers) {
    const Pixel16 src[] = {P(0, 31, 31, 31), P(1, 31, 31, 31)};
    for (Fixed opacity : {kFull, Fixed(32768)}) {
        Pixel16 d[] = {P(0, 0, 0, 0), P(0, 0, 0, 0)};
        composite_scan16_alpha(0, opacity, d, src, 2);
        EXPECT_EQ(d[0].Get(), 0) << "alpha 0 ignored at " << opacity;
        EXPECT_EQ(d[1].Get(), opacity == kFull ? P(1, 31, 31, 31).Get() : P(0, 16, 16, 16).Get());
        Pixel16 e[] = {P(0, 0, 0, 0), P(0, 0, 0, 0)};
        composite_scan16_flat_color(0, opacity, e, src, 2, P(1, 8, 8, 8));
        EXPECT_EQ(e[0].Get(), 0);
        EXPECT_EQ(e[1].Get(), opacity == kFull ? P(1, 8, 8, 8).Get() : P(0, 4, 4, 4).Get());
    }
}

TEST(ScanComposite16, MaskMembersAndTheAlphaBit) {
    const Pixel16 color = P(1, 31, 0, 31);
    const unsigned char none = 0, full = 255;
    Pixel16 d = P(0, 0, 0, 0);
    composite_flat_color8_16(0, kFull, &d, color, &full, 1);
    EXPECT_EQ(d.Get(), P(0, 31, 0, 31).Get()) << "full mask keeps the destination's alpha bit";
    d = P(0, 0, 0, 0);
    // Mask 0 is full coverage for the inverse member and does reach the whole weight, so here the
    // alpha bit changes, unlike with mask 255 above.
    composite_flat_color8_inverse16(0, kFull, &d, color, &none, 1);
    EXPECT_EQ(d.Get(), color.Get()) << "inverse at mask 0 writes the colour's";
    d = P(0, 5, 5, 5);
    composite_flat_color8_16(0, 32768, &d, color, &none, 1);
    composite_flat_color8_inverse16(0, 32768, &d, color, &full, 1);
    EXPECT_EQ(d.Get(), P(0, 5, 5, 5).Get()) << "no coverage: untouched";
}

}  // namespace
