#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Composite/ScanComposite.h"

namespace {

constexpr Fixed kFull = 65536;

std::vector<CPixel> Row(std::initializer_list<UInt32> words) {
    std::vector<CPixel> row;
    for (UInt32 w : words) row.push_back(CPixel{w});
    return row;
}

UInt32 Scan(short mode, Fixed opacity, UInt32 dst, UInt32 src, Fixed coverage) {
    CPixel d{dst}, s{src};
    composite_scan(mode, opacity, &d, &s, &coverage, 1);
    return d.value;
}

TEST(ScanComposite, NothingHappensForEmptyRunsZeroOpacityOrUnknownModes) {
    const CPixel src{0x00FFFFFF}, color{0x00FFFFFF};
    const unsigned char mask = 255;
    const Fixed cov = kFull;
    const Boolean on = true;
    for (auto [mode, opacity, count] : {std::tuple<short, Fixed, short>{0, kFull, 0},
                                        {0, kFull, -3},
                                        {0, 0, 1},
                                        {18, kFull, 1},
                                        {-1, kFull, 1}}) {
        CPixel d{0x12345678};
        composite_scan32(mode, opacity, &d, &src, count);
        composite_scan8(mode, opacity, &d, &src, &mask, count);
        composite_scan(mode, opacity, &d, &src, &cov, count);
        composite_scan32_flat_color(mode, opacity, &d, &src, count, color);
        composite_flat_color(mode, opacity, &d, color, &cov, count);
        composite_flat_color8(mode, opacity, &d, color, &mask, count);
        composite_flat_color8_inverse(mode, opacity, &d, color, &mask, count);
        composite_overlay_flat_color(mode, opacity, &d, color, count);
        if (mode == 0) composite_flat_color_opacity(opacity, &d, color, &cov, count, &on, 1, 0);
        if (mode == 0) f2b_composite_scan32(opacity, &d, &src, count);
        EXPECT_EQ(d.value, 0x12345678u) << mode << " " << opacity << " " << count;
    }
}

TEST(ScanComposite, NormalScan32AtFullOpacity) {
    auto dst = Row({0x40000000, 0x40000000, 0x40000000});
    const auto src = Row({0x00FFFFFF, 0xFFFFFFFF, 0x80FFFFFF});
    composite_scan32(0, kFull, dst.data(), src.data(), 3);
    EXPECT_EQ(dst[0].value, 0x00FFFFFFu) << "opaque source copied whole";
    EXPECT_EQ(dst[1].value, 0x40000000u) << "transparent source changes nothing";
    EXPECT_EQ(dst[2].value, 0x407F7F7Fu) << "mix by 32639, top byte kept";
}

// Normal mode of every member at the corners: nothing, half and full coverage.
TEST(ScanComposite, NormalCoverageCorners) {
    const CPixel white{0x00FFFFFF};
    struct Row8 {
        const char* what;
        unsigned char mask;
        UInt32 expect, inverse_expect;
    };
    for (const Row8& r :
         {Row8{"none", 0, 0x40000000, 0x00FFFFFF}, Row8{"half", 128, 0x40808080, 0x407F7F7F},
          Row8{"full", 255, 0x40FFFFFF, 0x40000000}}) {
        CPixel d{0x40000000};
        composite_flat_color8(0, kFull, &d, white, &r.mask, 1);
        EXPECT_EQ(d.value, r.expect) << r.what << ": full mask keeps the destination's top byte";
        d.value = 0x40000000;
        composite_flat_color8_inverse(0, kFull, &d, white, &r.mask, 1);
        EXPECT_EQ(d.value, r.inverse_expect) << r.what << ": inverse writes the colour whole";
    }
    // 16.16 coverage: the full-opacity shortcuts truncate.
    struct RowC {
        Fixed c;
        UInt32 black, white;
    };
    for (const RowC& r : {RowC{0, 0x40FFFFFF, 0x40000000}, RowC{32768, 0x40808080, 0x407F7F7F},
                          RowC{kFull, 0x00000000, 0x00FFFFFF}}) {
        CPixel d{0x40FFFFFF};
        composite_flat_color(0, kFull, &d, CPixel{0}, &r.c, 1);
        EXPECT_EQ(d.value, r.black) << r.c;
        d.value = 0x40000000;
        composite_flat_color(0, kFull, &d, white, &r.c, 1);
        EXPECT_EQ(d.value, r.white) << r.c;
    }
    CPixel d{0x40000000};
    composite_overlay_flat_color(0, 32768, &d, white, 1);
    EXPECT_EQ(d.value, 0x40808080u) << "opacity alone, mix rounding";
}

// Destination (200, 60, 0) top 0x40, source (100, 255, 30) top 0x12, at full coverage and
// opacity through composite_scan, where W = 65536 and the result replaces the whole pixel.
TEST(ScanComposite, ModesAtFullWeight) {
    const UInt32 d = 0x40C83C00, s = 0x1264FF1E;
    struct Case {
        short mode;
        UInt32 dst, src, expect;
    };
    const Case cases[] = {
        {2, d, s, 0xBF37C3FF},                     // invert, complement of the whole word
        {3, d, s, s},                              // lighter source
        {3, s, d, s},                              // darker source: untouched
        {5, d, s, s},                              // dissolve: every value is at most the weight
        {6, d, s, 0x124E3B00},                     // multiply
        {7, d, s, 0x12DEFF1E},                     // screen
        {8, d, s, 0x12BC7800},                     // overlay
        {9, d, s, 0x12BE6C00},                     // soft light
        {10, d, s, 0x129CFF00},                    // hard light
        {11, d, s, 0x12643C00},                    // darken
        {12, d, s, 0x12C8FF1E},                    // lighten
        {13, d, s, 0x4064C31E},                    // difference, destination top byte kept
        {14, 0x40FF0000, 0x000000FF, 0x400000FF},  // hue of blue on red
        {15, 0x40FF0000, 0x00FF8080, 0x40FF8080},  // saturation 127 on red
        {16, 0x40808080, 0x00FF0000, 0x40800000},  // colour of red on grey
        {17, 0x40FF0000, 0x00000080, 0x40800000},  // luminosity 128 on red
        {1, 0x40808080, 0x00FF0000, 0x40FF0103},   // colorize grey with red
        {4, 0x40FF0000, 0x00FFFFFF, 0x400107FF},   // lightness 255 becomes the hue
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scan(c.mode, kFull, c.dst, c.src, kFull), c.expect) << "mode " << c.mode;
    }
}

TEST(ScanComposite, WeightDecidesTheTopByte) {
    // Multiply of white at full coverage: W = 65536 through 16.16 coverage takes the source's
    // top byte; W = 65534 through a mask keeps the destination's.
    EXPECT_EQ(Scan(6, kFull, 0x00FFFFFF, 0x12FFFFFF, kFull), 0x12FEFEFEu);
    CPixel d{0x00FFFFFF}, s{0x12FFFFFF};
    const unsigned char full = 255;
    composite_scan8(6, kFull, &d, &s, &full, 1);
    EXPECT_EQ(d.value, 0x00FEFEFEu);
    // Difference at zero weight changes nothing.
    EXPECT_EQ(Scan(13, kFull, 0x40C83C00, 0x1264FF1E, 0), 0x40C83C00u);
}

TEST(ScanComposite, DifferenceStaysInsideEachChannel) {
    // Coverage beyond full would scale the source past 255; the weight is held at full.
    EXPECT_EQ(Scan(13, kFull, 0x40000000, 0x12FFFFFF, 4 * kFull), 0x40FFFFFFu);
    EXPECT_EQ(Scan(13, kFull, 0x40FFFFFF, 0x12FFFFFF, -kFull), 0x40FFFFFFu);
}

TEST(ScanComposite, GreySaturationFlatColourDoesNothing) {
    CPixel d{0x40FF0000};
    const Fixed cov = kFull;
    composite_flat_color(15, kFull, &d, CPixel{0x00808080}, &cov, 1);
    EXPECT_EQ(d.value, 0x40FF0000u);
}

TEST(ScanComposite, PatternGatesPixels) {
    const Boolean pattern[] = {true, false};
    const Fixed cov[] = {kFull, kFull, kFull, 32768};
    auto dst = Row({0x40000000, 0x40000000, 0x40000000, 0x40000000});
    composite_flat_color_opacity(kFull, dst.data(), CPixel{0x00FFFFFF}, cov, 4, pattern, 2, 0);
    EXPECT_EQ(dst[0].value, 0x00FFFFFFu);
    EXPECT_EQ(dst[1].value, 0x40000000u);
    EXPECT_EQ(dst[2].value, 0x00FFFFFFu);
    EXPECT_EQ(dst[3].value, 0x40000000u);
    // Phase 1 starts on the false entry.
    dst = Row({0x40000000, 0x40000000});
    composite_flat_color_opacity(kFull, dst.data(), CPixel{0x00FFFFFF}, cov, 2, pattern, 2, 1);
    EXPECT_EQ(dst[0].value, 0x40000000u);
    EXPECT_EQ(dst[1].value, 0x00FFFFFFu);
}

TEST(ScanComposite, EmptyPatternPaintsNothing) {
    CPixel d{0x40000000};
    const Fixed cov = kFull;
    composite_flat_color_opacity(kFull, &d, CPixel{0x00FFFFFF}, &cov, 1, nullptr, 0, 5);
    EXPECT_EQ(d.value, 0x40000000u);
}

TEST(ScanComposite, FrontToBack) {
    // Onto an empty destination: the source is copied with its own transparency.
    CPixel d{0xFF000000};
    const CPixel half{0x40FF0000}, opaque{0x000000FF};
    f2b_composite_scan32(kFull, &d, &half, 1);
    EXPECT_EQ(d.value, 0x40FF0000u);
    // An opaque source under coverage 191: mixed by 257 * 64, then fully covered.
    f2b_composite_scan32(kFull, &d, &opaque, 1);
    EXPECT_EQ(d.value, 0x00BF0040u);
    // Nothing more gets under a covered pixel.
    f2b_composite_scan32(kFull, &d, &half, 1);
    EXPECT_EQ(d.value, 0x00BF0040u);
    // Coverage 191 over 128 through a mask: a = 224, W = 9654.
    d.value = 0x40FF0000;
    const unsigned char m = 128;
    f2b_composite_scan8(kFull, &d, &opaque, &m, 1);
    EXPECT_EQ(d.value, 0x1FD90026u);
    // The flat form takes its coverage from the opacity alone.
    d.value = 0xFF000000;
    f2b_composite_flat_color(kFull, &d, CPixel{0x00123456}, 1);
    EXPECT_EQ(d.value, 0x00123456u);
    d.value = 0xFF000000;
    const unsigned char none = 0;
    f2b_composite_flat_color8(kFull, &d, CPixel{0x00123456}, &none, 1);
    EXPECT_EQ(d.value, 0xFF000000u) << "zero coverage paints nothing";
}

}  // namespace
