/*
 * Pins down colour variation by seeding the random generator, so that a varied colour can be
 * compared with an exact value. The test and the variance share one CRandom through a pointer:
 * setting its seed fixes the next draw, and reading the seed back shows whether a draw was made.
 * The last test goes through brush_color_variance instead, which takes its colour set from the
 * globals in glbLumivar.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "brushes/BrushDefinition.h"
#include "brushes/CColorVariance.h"
#include "brushes/CGradient.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "core/CRandom.h"
#include "platform/core/MacMemory.h"

namespace {

// Seeds whose next draw gives u of about 0.8, 0.99, exactly 1 and 0.1.
constexpr SInt32 kU08 = 563070800, kU099 = 661608190, kU1 = 739806647, kU01 = 1162109747;

CRandom Seeded(SInt32 seed) {
    CRandom r;
    r.SetSeed(seed);
    return r;
}

TEST(CColorVarianceTest, HueSaturationLightnessOffsetsWrapAndClamp) {
    CRandom random = Seeded(kU08);
    // Cyan has hue byte 213 (5/6); 213/256 + 0.3 wraps to about 0.132, byte 34.
    CColorVariance hue(CColorVariance::kHSL, 0.5f, 0, 0, &random);
    EXPECT_EQ(hue.Vary(CPixel{0x4200FFFF}).Get(), 0x42CB01FFu);
    // 1717986918 is 0.8 of 2^31, the state after a single draw: the saturation and lightness
    // amounts of 0 took no number.
    EXPECT_EQ(random.GetSeed(), 1717986918);

    // Nothing to vary: the colour as it came and no number drawn.
    CColorVariance still(CColorVariance::kHSL, 0, 0, 0, &random);
    EXPECT_EQ(still.Vary(CPixel{0x12345678}).Get(), 0x12345678u);
    EXPECT_EQ(random.GetSeed(), 1717986918);

    // Lightness pushed past 1 is held at white.
    random.SetSeed(kU099);
    // The offset is (2u - 1) times the amount, here about 0.49; added to a lightness of 192/255,
    // about 0.75, it passes 1.
    CColorVariance light(CColorVariance::kHSL, 0, 0, 0.5f, &random);
    EXPECT_EQ(light.Vary(CPixel{0x00C0C0C0}).Get(), 0x00FFFFFFu);

    for (long kind : {long(CColorVariance::kNone), 7L}) {
        CColorVariance none(kind, 0.5f, 0.5f, 0.5f, &random);
        EXPECT_EQ(none.Vary(CPixel{0x00102030}).Get(), 0x00102030u);
    }
}

TEST(CColorVarianceTest, RedGreenBlueOffsetsStayInRange) {
    CRandom random = Seeded(12345);
    CColorVariance green(CColorVariance::kRGB, 0, 0.1f, 0, &random);
    bool moved = false;
    for (int i = 0; i < 200; ++i) {
        const CPixel c = green.Vary(CPixel{0x7F10FA20});
        EXPECT_EQ(c.Get() & 0xFFFF00FF, 0x7F100020u);
        // An amount of 0.1 moves green by at most 25.5. Upwards it has to stop at 255; a carry
        // would show in the red byte checked above.
        EXPECT_GE(c.Green(), 250 - 26);
        moved |= c.Green() != 250;
    }
    EXPECT_TRUE(moved);
    // u = 0.8 and an amount of 0.5 raise red by 0.3 of its range: 0.2 + 0.3 of 255.
    random.SetSeed(kU08);
    CColorVariance red(CColorVariance::kRGB, 0.5f, 0, 0, &random);
    EXPECT_EQ(red.Vary(CPixel{0x00330000}).Get(), 0x00800000u);
}

TEST(CColorVarianceTest, ColorSetAndGradientPicks) {
    const CPixel set[4] = {{0x01000001}, {0x02000002}, {0x03000003}, {0xFF000004}};
    CRandom random = Seeded(kU099);
    CColorVariance pick(CColorVariance::kColorSet, 0, 0, 0, &random);
    EXPECT_EQ(pick.Vary(CPixel{0x00ABCDEF}).Get(), 0x00ABCDEFu);  // no set yet
    pick.SetColorSet(4, set);
    random.SetSeed(kU099);
    EXPECT_EQ(pick.Vary(CPixel{0}).Get(), 0xFF000004u);
    // 1 * 4 would give index 4, one past the end, so the index has to be held at 3.
    random.SetSeed(kU1);  // u of exactly 1 is the last colour too
    EXPECT_EQ(pick.Vary(CPixel{0}).Get(), 0xFF000004u);
    random.SetSeed(kU01);
    EXPECT_EQ(pick.Vary(CPixel{0}).Get(), 0x01000001u);

    CGradient ramp;
    CColorVariance along(CColorVariance::kGradient, 0, 0, 0, &random);
    EXPECT_EQ(along.Vary(CPixel{0x00ABCDEF}).Get(), 0x00ABCDEFu);  // no gradient yet
    along.SetGradient(&ramp);
    random.SetSeed(kU08);
    EXPECT_EQ(along.Vary(CPixel{0}).Get(), 0x00CCCCCCu);
}

TEST(CColorVarianceTest, BrushVarianceDrawsFromTheCurrentColorSet) {
    Handle set = NewHandleClear(28 * 3);
    for (UInt32 i = 0; i < 3; ++i) {
        const UInt32 c = 0x00101010 * (i + 1);
        // A record is 28 bytes with its colour at offset 4, in the host's byte order.
        std::memcpy(*set + 28 * i + 4, &c, 4);
    }
    SInt16 count = 5;  // more than the records hold: only whole records are taken
    Handle* keptSet = glbLumivar.color_set_handle;
    SInt16* keptCount = glbLumivar.n_colors_in_set;
    glbLumivar.color_set_handle = &set;
    glbLumivar.n_colors_in_set = &count;
    BrushDefinition b;
    b.color_variability_type = 3;
    CRandom random = Seeded(kU099);
    auto variance = brush_color_variance(b, &random, nullptr);
    // The globals point at locals of this test, so they are put back before the checks. The set is
    // disposed of as well: the variance must hold colours of its own by the time Vary runs.
    glbLumivar.color_set_handle = keptSet;
    glbLumivar.n_colors_in_set = keptCount;
    DisposeHandle(set);
    EXPECT_EQ(variance->ColorCount(), 3);
    EXPECT_EQ(variance->Vary(CPixel{0}).Get(), 0x00303030u);

    b.color_variability_type = 0;
    b.h_jitter = b.s_jitter = b.v_jitter = 0;
    EXPECT_EQ(brush_color_variance(b, &random, nullptr)->Vary(CPixel{0x00405060}).Get(),
              0x00405060u);
}

}  // namespace
