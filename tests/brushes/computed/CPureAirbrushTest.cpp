// The pure airbrush: its cone meets the paper in a disc overhead, a shifted ellipse when tilted
// and nothing when aimed at the horizon; strokes through the engine into a document layer,
// with undo, depth, gradients and seamless copies.
#include <cmath>

#include "brushes/computed/CPureAirbrush.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/library/ComputedBrushControls.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

constexpr UInt32 kInk = 0x00203070;
const float kHalfSlope = std::atan(0.5f);  // a cone of slope 1/2: radius = height / 2

class PureAirbrush : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        BrushDefinition& b = host.bdef;
        b.dab_type = 12;
        b.radius = 20.0f;  // the nozzle's height
        b.min_radius_fraction = 0.5f;
        b.opacity = 1.0f;
        b.spread = kHalfSlope;
        b.profile = 3;  // linear from the axis to the edge
        b.brush_source = 0;
        b.radius_animator = b.opacity_animator = kAnimatorNone;
        host.fore_rgb_color = kInk;
        CBrushInit();
        rendered_brush_update();
    }
    // One dab at (h, v): the engine paints each step at its earlier point, with the later
    // point's tilt (a quarter turn = 1.0) and bearing (a turn = 1.0); a step shorter than the
    // dab's radius is one dab.
    void dab(double h, double v, double tilt = 0, double bearing = 0, SInt32 pressure = 0x10000,
             double step = 8) {
        const SInt32 t = SInt32(tilt * 65536), b = SInt32(bearing * 65536);
        std::vector<BrushSavePnt> path = {
            {SInt32(h * 65536), SInt32(v * 65536), 0, pressure, t, b, 0, 0},
            {SInt32((h + step) * 65536), SInt32(v * 65536), 0, pressure, t, b, 0, 0}};
        StrokeParams params{};
        StructuredCloneParams clone{};
        run_stroke(path, params, clone);
    }
    int blue(short row, short col) { return int(rgb(row, col) & 0xFF); }
    int painted_in_row(short row, short from, short to) {
        int n = 0;
        for (short c = from; c < to; ++c) n += rgb(row, c) != kWhite;
        return n;
    }
};

TEST_F(PureAirbrush, IsTheTablesBrushForTheProjectionAirbrush) {
    EXPECT_NE(dynamic_cast<CPureAirbrush*>(host.fBrushGlobals->current), nullptr);
}

TEST_F(PureAirbrush, OverheadTheDabIsADiscShadedFromItsCentre) {
    dab(100, 150);
    // Height 20 and slope 1/2: a disc of radius 10 under the nozzle. On the axis the cover
    // is whole; 5 pixels out the ray is 0.717 of the way from edge to axis.
    EXPECT_EQ(rgb(150, 100), kInk);
    EXPECT_NEAR(blue(150, 105), 255 + (0x70 - 255) * 0.717, 2);
    EXPECT_NEAR(blue(155, 100), 255 + (0x70 - 255) * 0.717, 2);
    EXPECT_NE(rgb(150, 109), kWhite);
    EXPECT_NE(rgb(141, 100), kWhite);
    for (auto [r, c] : {std::pair<short, short>{150, 111}, {150, 89}, {139, 100}, {161, 100},
                        {158, 108}})
        EXPECT_EQ(rgb(r, c), kWhite) << r << "," << c;
    EXPECT_EQ(painted_in_row(150, 80, 120), 19);
    // The stroke's tile was saved for undo, and the copy restores it.
    ASSERT_FALSE(host.touches.empty());
    for (const auto& t : host.touches) EXPECT_TRUE(t.save);
    UInt32 before = 0;
    RIP_pb_get(copies.planes[0], 150, 100, 1, &before);
    EXPECT_EQ(before & 0x00FFFFFF, kWhite);
    keep_png(lay->pd, "airbrush-overhead");
}

TEST_F(PureAirbrush, AStepLongerThanTheDabIsPaintedUnbroken) {
    // A mouse's points far apart: one step of 120 pixels with a dab of radius 10.
    std::vector<BrushSavePnt> path = {{100 << 16, 150 << 16, 0, 0x10000, 0, 0, 0, 0},
                                      {220 << 16, 150 << 16, 0, 0x10000, 0, 0, 0, 0}};
    StrokeParams params{};
    StructuredCloneParams clone{};
    run_stroke(path, params, clone);
    for (short c = 100; c <= 215; c += 5) EXPECT_NE(rgb(150, c), kWhite) << c;
    EXPECT_EQ(rgb(150, 240), kWhite);  // the last point starts the next step
    EXPECT_EQ(rgb(139, 150), kWhite);  // no wider than the dab
}

TEST_F(PureAirbrush, ATiltedDabIsAnEllipseThatLeansAwayFromThePen) {
    dab(100, 150, 1.0 / 3);  // 30 degrees from upright, bearing 0: the axis leans to -x
    // The rays leave 3.4 and 56.6 degrees from the vertical: x from 69.7 to 98.8; the axis
    // meets the paper at 88.5, where the dab is darkest.
    EXPECT_EQ(rgb(150, 100), kWhite);
    EXPECT_NE(rgb(150, 98), kWhite);
    EXPECT_NE(rgb(150, 71), kWhite);
    EXPECT_EQ(rgb(150, 68), kWhite);
    EXPECT_LT(blue(150, 88), blue(150, 80));
    EXPECT_LT(blue(150, 88), blue(150, 96));
    EXPECT_LE(blue(150, 88), 0x70 + 3);
    // Across the stroke the ellipse is wider on the far side than near the pen.
    int near = 0, far = 0;
    for (short r = 130; r < 170; ++r) {
        near += rgb(r, 96) != kWhite;
        far += rgb(r, 76) != kWhite;
    }
    EXPECT_GT(far, near);
    EXPECT_EQ(far % 2, 1);  // symmetric about the row of the nozzle
    keep_png(lay->pd, "airbrush-tilted");
}

TEST_F(PureAirbrush, AConeAimedAtOrAboveTheHorizonPaintsNothing) {
    dab(100, 150, 0.8);  // 72 degrees plus a half-angle of 26.6 passes the horizon
    host.bdef.spread = float(M_PI / 2);
    dab(300, 150);
    EXPECT_EQ(painted_in_row(150, 0, kWidth), 0);
    EXPECT_TRUE(host.touches.empty());
}

TEST_F(PureAirbrush, PressureRaisesTheNozzleOrLowersItWithSizeInvert) {
    host.bdef.radius_animator = kAnimatorPressure;
    // Steps shorter than the small dab's radius, which the engine still paints.
    host.bdef.boost = 0.5f;
    dab(100, 80, 0, 0, 0, 4);  // height 10: radius 5
    dab(100, 220, 0, 0, 0x10000, 4);  // height 20: radius 10
    EXPECT_EQ(painted_in_row(80, 80, 120), 9);
    EXPECT_EQ(painted_in_row(220, 80, 120), 19);
    host.bdef.behavior_flags |= 1u << 3;
    dab(300, 80, 0, 0, 0x10000, 4);
    EXPECT_EQ(painted_in_row(80, 280, 320), 9);
}

TEST_F(PureAirbrush, ColourAndDepthTakeTheSameDab) {
    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, 0x8000, 0, false,
                                               0, 0));
    host.depth_valid = true;
    host.bdef.z_drawing_mask = 3;
    host.bdef.depth = 0.5f;
    dab(100, 150);
    for (short c = 85; c < 115; ++c) {
        UInt32 d = 0;
        RIP_pb_get(lay->dd, 150, c, 1, &d);
        EXPECT_EQ(d != 0x8000u, rgb(150, c) != kWhite) << c;
    }
}

TEST_F(PureAirbrush, TheGradientRunsAcrossTheDabAndEdgesRepeatOnTheOtherSide) {
    static UInt32 ramp[kGradientRampEntries];
    for (int i = 0; i < kGradientRampEntries; ++i) ramp[i] = UInt32(i * 255 / 4096);  // black..blue
    host.sample_ramp = ramp;
    host.bdef.brush_source = 1;  // along x when upright
    host.bdef.profile = 6;       // whole cover inside the cone
    dab(100, 150);
    EXPECT_LT(blue(150, 93), blue(150, 100));
    EXPECT_LT(blue(150, 100), blue(150, 107));
    EXPECT_EQ(rgb(150, 100) >> 8, 0u);  // only the blue of the ramp
    host.sample_ramp = nullptr;

    // On a seamless picture a dab at the left edge is drawn again at the right.
    host.bdef.brush_source = 0;
    doc->pattern_flag = 1;
    doc->pattern_type = 1;
    dab(3, 60);
    EXPECT_EQ(rgb(60, 3), kInk);
    EXPECT_NE(rgb(60, 497), kWhite);
    EXPECT_EQ(rgb(60, 480), kWhite);
    doc->pattern_flag = 0;
    keep_png(lay->pd, "airbrush-gradient-and-wrap");
}

}  // namespace
