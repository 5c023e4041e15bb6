/*
 * Calls the callbacks that vary a dab's colour and position directly on a colour word or a
 * location, with no stroke run. set_standard_store_level_procs picks from host.bdef which of them
 * fill the shared slots. A colour callback changes the word in place and returns true; with
 * nothing to apply it returns false and leaves the word alone. SetUp zeroes the variability and
 * fixes the random seed, so a test turns on just what it needs and its counts repeat.
 */
#include <cmath>
#include <cstring>

#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/output/Jitter.h"
#include "core/CRandom.h"
#include "platform/core/MacMemory.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

class Jitter : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.bdef.h_jitter = host.bdef.s_jitter = host.bdef.v_jitter = 0;
        host.bdef.jitter = 0;
        host.bdef.color_variability_type = 0;
        host.bdef.graduation_animator = kAnimatorNone;
        set_rnd_seed(4242);
    }
    BrushSavePnt pnt{0, 0, 0, 0x10000, 0, 0, 0, 0};
    // Points at pnt, so a new pnt.pressure reaches the callbacks without rebuilding the state.
    BrushTrackingState state{&pnt, 0, 0x10000, 0};
};

TEST_F(Jitter, InstallsOnlyWhatChangesTheDab) {
    set_standard_store_level_procs();
    EXPECT_EQ(host.colormodifyproc, nullptr);
    EXPECT_EQ(host.standard_colormodifyproc, &jitter_hsvcolor);
    EXPECT_EQ(locmodifyproc, nullptr);
    EXPECT_NE(updateproc, nullptr);

    host.bdef.graduation_animator = kAnimatorPressure;
    set_standard_store_level_procs();
    EXPECT_EQ(host.colormodifyproc, &gradation_color);

    // Gradation is still on from the step above; the nonzero s_jitter gives the slot to the colour
    // jitter instead.
    host.bdef.s_jitter = 0.1f;
    host.bdef.color_variability_type = 1;
    host.bdef.jitter = 0.5f;
    set_standard_store_level_procs();
    EXPECT_EQ(host.colormodifyproc, &jitter_rgbcolor);
    EXPECT_EQ(locmodifyproc, &jitter_location);

    host.bdef.color_variability_type = 9;  // unknown: the slot keeps what it held
    set_standard_store_level_procs();
    EXPECT_EQ(host.colormodifyproc, &jitter_rgbcolor);
}

TEST_F(Jitter, HueWrapsWhileSaturationAndValueClamp) {
    host.bdef.h_jitter = 0.2f;
    host.bdef.v_jitter = 1.0f;
    bool wrapped = false;
    for (int i = 0; i < 400; ++i) {
        UInt32 c = 250u << 24 | 128u << 16 | 250u << 8;
        ASSERT_TRUE(jitter_hsvcolor(kCMPModify, &state, &c));
        const UInt32 hue = c >> 24;
        // 0.2 of 255 is 51; with one more for rounding, the hue lies in 198 to 255 or, past the
        // wrap, 0 to 46.
        EXPECT_TRUE(hue >= 250 - 52 || hue <= 250 + 52 - 256) << hue;
        wrapped |= hue < 40;
        // A value of 250 pushed past 255 must not carry into this byte, which would then read 129.
        EXPECT_EQ((c >> 16) & 0xFF, 128u);  // no saturation jitter
        EXPECT_EQ(c & 0xFF, 0u);
    }
    EXPECT_TRUE(wrapped);
    // This call only asks which colour space the callback works in, so it takes null pointers.
    EXPECT_TRUE(jitter_hsvcolor(kCMPWorksInHSV, nullptr, nullptr));
    host.bdef.h_jitter = host.bdef.v_jitter = 0;
    UInt32 c = 0x12345600;
    EXPECT_FALSE(jitter_hsvcolor(kCMPModify, &state, &c));
    EXPECT_EQ(c, 0x12345600u);
}

TEST_F(Jitter, RgbVariabilityMovesEachChannelByItsOwnAmount) {
    host.bdef.h_jitter = 0.3f;  // red only
    for (int i = 0; i < 100; ++i) {
        UInt32 c = 0x00808080;
        ASSERT_TRUE(jitter_rgbcolor(kCMPModify, &state, &c));
        EXPECT_EQ(c & 0xFFFF, 0x8080u);
        // 0.3 of 255 is 76.5, hence 77.
        EXPECT_LE(std::abs(int((c >> 16) & 0xFF) - 128), 77);
    }
    EXPECT_FALSE(jitter_rgbcolor(kCMPWorksInHSV, nullptr, nullptr));
}

TEST_F(Jitter, PositionJitterStaysWithinItsShareOfTheRadius) {
    host.bdef.jitter = 0.5f;
    host.bdef.jitter_animator = kAnimatorNone;
    host.cur_radius = 0x100000;  // 16 pixels: at most 8 away
    double farthest = 0;
    int left = 0, right = 0;
    for (int i = 0; i < 500; ++i) {
        SInt32 loc[2] = {0x1000000, 0x1000000};
        jitter_location(loc, &state);
        const double dh = (loc[0] - 0x1000000) / 65536.0, dv = (loc[1] - 0x1000000) / 65536.0;
        const double d = std::hypot(dh, dv);
        // The extra 0.01 leaves room for rounding in the 16.16 coordinates.
        ASSERT_LE(d, 8.01);
        farthest = std::max(farthest, d);
        (dh < 0 ? left : right)++;
    }
    EXPECT_GT(farthest, 6.0);
    EXPECT_GT(left, 150);
    EXPECT_GT(right, 150);
}

TEST_F(Jitter, ColorSetOfOneRecordAlwaysGivesIt) {
    host.color_set_handle = NewHandleClear(28);
    const UInt32 colour = 0x00336699;
    std::memcpy(*host.color_set_handle + 4, &colour, 4);
    host.shorts[3] = 1;
    for (int i = 0; i < 20; ++i) {
        UInt32 c = 0;
        ASSERT_TRUE(jitter_color_set(kCMPModify, &state, &c));
        EXPECT_EQ(c, colour);
    }
    // With a count of zero the callback declines, although the handle still holds the record.
    host.shorts[3] = 0;
    UInt32 c = 7;
    EXPECT_FALSE(jitter_color_set(kCMPModify, &state, &c));
    EXPECT_EQ(c, 7u);
    DisposeHandle(host.color_set_handle);
    host.color_set_handle = nullptr;
}

TEST_F(Jitter, GradationRunsFromTheBackgroundToTheCurrentColour) {
    host.bdef.graduation_animator = kAnimatorPressure;
    host.back_rgb_color = 0x00FF0000;
    // At half pressure red falls from 255 to 127 and blue rises from 0 to 128.
    struct Case {
        SInt32 pressure;
        UInt32 expected;
    } cases[] = {{0x10000, 0x000000FF}, {0, 0x00FF0000}, {0x8000, 0x007F0080}};
    for (const Case& k : cases) {
        pnt.pressure = k.pressure;
        UInt32 c = 0x000000FF;
        ASSERT_TRUE(gradation_color(kCMPModify, &state, &c));
        EXPECT_EQ(c, k.expected) << k.pressure;
    }
}

}  // namespace
