/*
 * Checks the table that maps pen tilt to a 0 to 1 transition value, and the slider procedures that
 * edit the same brush settings. Both work through the shared bdef: the tests write transition
 * points there, and a mapper picks them up when it is constructed or at a later lookup. The slider
 * tests also compare bdef with a set of fixed-point globals that must agree with it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brushes/library/CurrentBrush.h"
#include "tools/ghost/HardMediaSliders.h"
#include "tools/ghost/TiltMapper.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

struct TiltMapperTest : ::testing::Test {
    BrushDefinition saved = bdef;
    void TearDown() override { bdef = saved; }
    // Changes only bdef; an existing mapper notices at its next GetMappedTilt, and the slider
    // globals need update_hard_media_globals.
    void points(float start, float finish) {
        bdef.transition_start = start;
        bdef.transition_finish = finish;
    }
};

// Equal points leave a band of zero width, so the finite check guards against a division by that
// width. The small tolerances allow for rounding and for a curve that only approaches 0 and 1.
TEST_F(TiltMapperTest, EveryBandGivesAFiniteRisingTableFromNearZeroToNearOne) {
    // Equal points (a brush without hard-media settings), a narrow band, a wide one, and each
    // of the four shapes of the mapping.
    const std::pair<float, float> cases[] = {{0, 0},       {1.571f, 1.571f}, {0.2f, 0.25f}, {0.1f, 1.5f},
                                             {0.1f, 0.9f}, {0.6f, 1.5f},     {0.5f, 1.0f}};
    for (const auto& [s, f] : cases) {
        points(s, f);
        CTiltMapper m;
        ASSERT_EQ(m.size(), 91);
        for (int i = 0; i < 91; ++i) {
            EXPECT_TRUE(std::isfinite(m.entry(i))) << s << " " << f << " " << i;
            EXPECT_GE(m.entry(i), -0.01) << s << " " << f << " " << i;
            EXPECT_LE(m.entry(i), 1.01) << s << " " << f << " " << i;
            if (i > 0) {
                EXPECT_GE(m.entry(i), m.entry(i - 1) - 1e-9) << s << " " << f << " " << i;
            }
        }
        EXPECT_LT(m.entry(0), 0.1) << s << " " << f;
        EXPECT_GT(m.entry(90), 0.9) << s << " " << f;
    }
}

TEST_F(TiltMapperTest, TheMiddleOfANarrowBandMapsToOneHalf) {
    points(0.5f, 1.0f);
    CTiltMapper m;
    // The factor brings the transition points into the unit of the tilt argument: a is about 0.318
    // and b about 0.637, so the middle is about 0.477. The two outer samples lie 0.7 band widths
    // either side of it, and their results, 0.0067 and 0.9933, add up to 1 because the curve is
    // symmetric.
    const double a = 0.5 * 0.636537237, b = 1.0 * 0.636537237;
    EXPECT_NEAR(m.MapTiltToTransitionPoints((a + b) / 2), 0.5, 1e-9);
    EXPECT_NEAR(m.MapTiltToTransitionPoints(a - 0.2 * (b - a)), 0.0067, 1e-4);
    EXPECT_NEAR(m.MapTiltToTransitionPoints(b + 0.2 * (b - a)), 0.9933, 1e-4);
}

// A lookup takes tilt as a fraction of the 90 steps, so 0.5 reads entry 45. Values outside 0 to 1
// use the nearest end, and NaN uses entry 0.
TEST_F(TiltMapperTest, LookupsClampAndRebuildOnlyPastTheThreshold) {
    points(0.5f, 1.0f);
    CTiltMapper m;
    EXPECT_EQ(m.GetMappedTilt(-0.5), m.entry(0));
    EXPECT_EQ(m.GetMappedTilt(3.0), m.entry(90));
    EXPECT_EQ(m.GetMappedTilt(NAN), m.entry(0));
    EXPECT_EQ(m.GetMappedTilt(0.5), m.entry(45));
    const double before = m.entry(45);
    // A move of 0.00001 or less keeps the table.
    points(0.500005f, 1.0f);
    EXPECT_EQ(m.GetMappedTilt(0.5), before);
    points(0.3f, 1.0f);
    const double rebuilt = m.GetMappedTilt(0.5);
    EXPECT_NE(rebuilt, before);
    // Built from the current points, so exact equality shows that a rebuild leaves nothing of the
    // old table behind.
    CTiltMapper fresh;
    EXPECT_EQ(rebuilt, fresh.entry(45));
}

TEST_F(TiltMapperTest, TheEnginesHostEntryIsTheProcessWideMapper) {
    points(0.2f, 0.4f);
    EXPECT_EQ(GetMappedTiltHelper(1.0), g_TiltMapper.GetMappedTilt(1.0));
    EXPECT_GT(GetMappedTiltHelper(1.0), 0.99);
    EXPECT_LT(GetMappedTiltHelper(0.0), 0.01);
}

struct HardMediaSlidersTest : TiltMapperTest {};

// Setters take 16.16 fixed point, so 0x8000 is 0.5. The names cross over: the min setters write
// the brush's max fields and the max setters its min fields.
TEST_F(HardMediaSlidersTest, EachSetterWritesItsBrushFieldAndGlobal) {
    struct Case {
        void (*set)(long);
        float BrushDefinition::*field;
        Fixed* global;
    };
    const Case cases[] = {
        {set_vmin_squeeze, &BrushDefinition::max_y_squeeze, &global_vmin_squeeze},
        {set_vmax_squeeze, &BrushDefinition::min_y_squeeze, &global_vmax_squeeze},
        {set_hmin_squeeze, &BrushDefinition::max_x_squeeze, &global_hmin_squeeze},
        {set_hmax_squeeze, &BrushDefinition::min_x_squeeze, &global_hmax_squeeze},
        {set_hmsqueeze_step, &BrushDefinition::squeeze_log, &global_hmsqueeze_step},
    };
    for (const Case& c : cases) {
        c.set(0x8000);
        EXPECT_FLOAT_EQ(bdef.*c.field, 0.5f);
        EXPECT_EQ(*c.global, 0x8000);
    }
}

TEST_F(HardMediaSlidersTest, TheTransitionPointsNeverCross) {
    points(0.2f, 0.8f);
    // Copies the points from bdef into the globals, rounding to the nearest fixed value: 0.2 ×
    // 65536 + 0.5 = 13107.7, cut to 13107.
    update_hard_media_globals();
    EXPECT_EQ(global_transition_start, Fixed(std::trunc(double(0.2f) * 65536 + 0.5)));
    // The start pushed past the finish takes the finish along.
    set_transition_start(0x10000);
    EXPECT_EQ(global_transition_finish, 0x10000);
    EXPECT_FLOAT_EQ(bdef.transition_finish, 1.0f);
    // The finish pulled below the start brings the start down.
    set_transition_finish(0x4000);
    EXPECT_EQ(global_transition_start, 0x4000);
    EXPECT_FLOAT_EQ(bdef.transition_start, 0.25f);
    // Apart, each moves alone.
    set_transition_finish(0x18000);
    EXPECT_EQ(global_transition_start, 0x4000);
}

// Matches are totalled over the whole list, one for each sampled name. Adding or removing an
// operation means changing the expected 28 as well.
TEST_F(HardMediaSlidersTest, EveryProcedureIsListedUnderItsName) {
    int found = 0;
    for (const auto& op : hard_media_operations())
        for (const char* name : {"set_transition_start", "transition_finish_respond_proc", "vmin_squeeze_stuffer",
                                 "hmsqueeze_step_changeproc"})
            found += op.name == name;
    EXPECT_EQ(found, 4);
    EXPECT_EQ(hard_media_operations().size(), 28u);
}

}  // namespace
