#include <gtest/gtest.h>

#include <vector>

#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

using namespace Zoziruva;

TEST(ZoziruvaPigments, AbsorptionFallsFromBlackToWhiteAndIsNeverNegative) {
    const short* abs = getAbsorptionTable();
    ASSERT_NE(abs, nullptr);
    EXPECT_EQ(abs, getAbsorptionTable());  // one table for the whole run
    EXPECT_EQ(abs[0], kMaxAbsorption);
    EXPECT_EQ(abs[255], 0);
    EXPECT_EQ(abs[128], 176);  // round(256 * ln(255.5 / 128.5))
    for (int v = 1; v < kAbsorptionTableLength; ++v) {
        EXPECT_GE(abs[v], 0);
        EXPECT_LT(abs[v], abs[v - 1]) << v;
    }
}

TEST(ZoziruvaPigments, DensityGivesEveryChannelValueBack) {
    const short* abs = getAbsorptionTable();
    const unsigned char* den = getDensityTable();
    ASSERT_NE(den, nullptr);
    for (int v = 0; v < kAbsorptionTableLength; ++v) EXPECT_EQ(den[abs[v]], v);
    for (int i = 1; i < kDensityTableLength; ++i) ASSERT_LE(den[i], den[i - 1]) << i;
    EXPECT_EQ(den[kDensityTableLength - 1], 0);
}

TEST(ZoziruvaPigments, DensityCoversTheStrongestMix) {
    // The strongest sum callers form: black plus eight times black at full fraction.
    const long strongest = kMaxAbsorption + ((long(kMaxAbsorption) * 65535) >> 13);
    EXPECT_LT(strongest, kDensityTableLength);
    EXPECT_LT(2L * kMaxAbsorption, kDensityTableLength);
}

TEST(ZoziruvaWetPaint, WetPaintDarkensTheRowAndDarkensMoreAtItsFringe) {
    // Empty wet pixels leave their pixels; paint adds its absorption; a pixel beside an empty
    // one takes the fringe; the flag byte is not read.
    std::vector<UInt32> pixels(5, 0xAA808080), wet{0, 0x41808080, 0x41808080, 0x41808080, 0};
    std::vector<UInt32> no_fringe = pixels;
    applyWetPaint(no_fringe.data(), wet.data(), 5, 0.0f);
    applyWetPaint(pixels.data(), wet.data(), 5, 1.0f);
    const unsigned char* den = getDensityTable();
    const short* abs = getAbsorptionTable();
    EXPECT_EQ(no_fringe[0], 0xAA808080u);
    EXPECT_EQ(no_fringe[4], 0xAA808080u);
    EXPECT_EQ(no_fringe[2], 0xAA000000u | 0x010101u * den[2 * abs[128]]);
    EXPECT_EQ(no_fringe[1], no_fringe[2]);
    EXPECT_EQ(pixels[2], no_fringe[2]);            // inside: no fringe
    EXPECT_EQ(pixels[1], 0xAA000000u | 0x010101u * den[3 * abs[128]]);  // doubled paint
    // White paint changes nothing, on an empty layer pixel as on a covered one.
    std::vector<UInt32> layer{0xFF336699, 0x00336699}, white{0x01FFFFFF, 0x01FFFFFF};
    applyWetPaintLayer(layer.data(), white.data(), 2, 0.0f);
    EXPECT_EQ(layer[0], 0xFF336699u);
    EXPECT_EQ(layer[1], 0x00336699u);
    applyWetPaint(nullptr, white.data(), 2, 0.0f);  // no rows: nothing
}

// What a layer pixel shows over white paper, channel by channel, from its transparency byte.
int over_white(UInt32 p, int shift) {
    const int cover = 255 - int(p >> 24);
    return (int((p >> shift) & 0xFF) * cover + 255 * (255 - cover) + 127) / 255;
}

TEST(ZoziruvaWetPaint, PaintOnALayerShowsOverWhiteAsOnTheCanvas) {
    // An empty layer pixel hides a colour (here black) that must not darken the paint: it takes
    // the paint's own colour, as covering as the paint is dark. A half-covered pixel keeps at
    // least its cover. Over white each shows what the canvas form gives over what it showed.
    const UInt32 paint = 0x412050D0;
    for (UInt32 pixel : {0xFF000000u, 0x80FF8000u, 0x00336699u}) {
        std::vector<UInt32> row(3, pixel), wet(3, paint), canvas(3, 0);
        for (int s = 0; s < 24; s += 8) canvas[1] |= UInt32(over_white(pixel, s)) << s;
        applyWetPaintLayer(row.data(), wet.data(), 3, 0.0f);
        applyWetPaint(canvas.data() + 1, wet.data() + 1, 1, 0.0f);
        for (int s = 0; s < 24; s += 8)
            EXPECT_NEAR(over_white(row[1], s), int((canvas[1] >> s) & 0xFF), 1)
                << std::hex << pixel << " " << s;
        EXPECT_LE(row[1] >> 24, pixel >> 24) << std::hex << pixel;
    }
    std::vector<UInt32> empty{0xFF000000}, blue{paint};
    applyWetPaintLayer(empty.data(), blue.data(), 1, 0.0f);
    EXPECT_EQ(empty[0] >> 24, 0x20u);            // covered as far as its darkest channel
    EXPECT_GT(empty[0] & 0xFF, 0xC0u);             // blue, not black
}

}  // namespace
