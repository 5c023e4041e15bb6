/*
 * Evaluates brush animators, the sources that drive values such as size and opacity, against a
 * hand-filled point and tracking state. Expressions::eval wraps get_animation_fraction, which
 * reads pen values through state.pnt and returns a 16.16 fraction where 0x10000 is full. The
 * velocity source also keeps last_velocity between calls, so animation_start has to run before a
 * fresh sequence. The last two tests go through the image hose functions, which derive an angle,
 * ranks and a size from the same sources.
 */
#include "brushes/engine/BrushExpressions.h"
#include "core/CRandom.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

class Expressions : public EngineTest {
protected:
    SInt32 eval(BrushAnimators source, bool invert, BrushAngleTreatment treatment = 0,
                BrushController controller = kControlOpacity, float direction = 0) {
        // The callee takes direction before treatment, the reverse of eval's own order, so mind
        // the swap when adding arguments.
        return get_animation_fraction(source, invert, direction, treatment, &state, controller);
    }
    BrushSavePnt pnt{0, 0, 0, 0x10000, 0, 0, 0, 0};
    // The tests start with a stroke running along +h: dir_h is one whole and dir_v is 0.
    BrushTrackingState state{&pnt, 0, 0x10000, 0};
};

TEST_F(Expressions, PenSourcesReadThePointAndInvert) {
    struct Case {
        SInt32 pressure;
        bool invert;
        SInt32 expected;
    } cases[] = {{0x8000, true, 0x8000},
                 {0x4000, true, 0xC000},
                 {0x4000, false, 0x4000},
                 {0x18000, false, 0x10000},
                 {-5, true, 0x10000}};
    for (const Case& c : cases) {
        // Results stay within 0 to 0x10000. Inverting subtracts from full, so 0x4000 gives 0xC000,
        // and -5 ends at full instead of 0x10005.
        pnt.pressure = c.pressure;
        EXPECT_EQ(eval(kAnimatorPressure, c.invert), c.expected) << c.pressure;
    }
    pnt.tilt = 0x3000;
    pnt.wheel = 0x2000;
    EXPECT_EQ(eval(kAnimatorTilt, false), 0x3000);
    EXPECT_EQ(eval(kAnimatorWheel, false), 0x2000);
    // Unknown sources and Sequential stand at full.
    for (BrushAnimators s : {SInt8(0), SInt8(11), SInt8(12), SInt8(-3)})
        EXPECT_EQ(eval(s, false), 0x10000);
}

TEST_F(Expressions, DirectionIsProjectedOnTheControlsAngle) {
    EXPECT_EQ(eval(kAnimatorAngle, false), 0x10000);  // along
    state.dir_h = -0x10000;
    EXPECT_EQ(eval(kAnimatorAngle, false), 0x10000);  // against
    state.dir_h = 0;
    state.dir_v = 0x10000;
    EXPECT_EQ(eval(kAnimatorAngle, false), 0);  // across
}

TEST_F(Expressions, DirectionAsAnAngleWrapsIntoOneTurn) {
    // A stroke at exactly angle 0 gives one unit, not zero or a whole turn.
    EXPECT_EQ(eval(kAnimatorAngle, false, kTreatFullTurn), 1);
    EXPECT_EQ(eval(kAnimatorAngle, false, kTreatHalfTurn), 1);
    state.dir_h = 0;
    state.dir_v = 0x10000;  // a quarter turn down
    // Angles run against the downward v axis, so a quarter turn down reads as three quarters,
    // 0xC000. The tolerance covers arctangent rounding.
    EXPECT_NEAR(eval(kAnimatorAngle, false, kTreatFullTurn), 0x10000 - 0x4000, 2);
}

TEST_F(Expressions, BearingAtHalfATurnGivesTheSmallestSize) {
    pnt.bearing = 0x8000;
    // The controller matters here: the same half turn gives 0 for size but a plain 0x8000 for
    // opacity.
    EXPECT_EQ(eval(kAnimatorBearing, false, 0, kControlSize), 0);
    EXPECT_EQ(eval(kAnimatorBearing, false, 0, kControlOpacity), 0x8000);
    pnt.rotation = 0x14000;  // more than a turn: only the fraction counts
    EXPECT_EQ(eval(kAnimatorRotation, false), 0x4000);
    // On a view turned a quarter, bearing is read relative to the view.
    host.canvas_rotation = 102944;
    host.main_drawing_buffer = reinterpret_cast<picture*>(&host);
    pnt.bearing = 0x6000;
    EXPECT_EQ(eval(kAnimatorBearing, false, kTreatFullTurnOnView), 0x2000);
}

TEST_F(Expressions, VelocityFollowsThePenByAtMostOneStepPerEvaluation) {
    host.bdef.velocity_bias = 1.0f;
    // Starts last_velocity at full. An evaluation then moves it by at most 1024 towards the
    // target, so reading the value changes it and two identical calls give different results.
    animation_start();
    state.velocity = 0x100000;  // fast: the target is 0
    EXPECT_EQ(eval(kAnimatorVelocity, false), 0x10000 - 1024);
    EXPECT_EQ(eval(kAnimatorVelocity, false), 0x10000 - 2048);
    last_velocity = 0;
    state.velocity = 0;  // at a standstill the value rises again
    EXPECT_EQ(eval(kAnimatorVelocity, false), 1024);
    EXPECT_EQ(eval(kAnimatorVelocity, false), 2048);
    animation_start();
    EXPECT_EQ(last_velocity, 0x10000);
}

TEST_F(Expressions, VelocityWithAZeroScaleDoesNotDivideByZero) {
    animation_start();
    for (float bias : {0.0f, 1e-7f}) {
        host.bdef.velocity_bias = bias;
        state.velocity = 0;
        EXPECT_EQ(eval(kAnimatorVelocity, false), 0x10000) << bias;
        state.velocity = 0x20000;
        EXPECT_EQ(eval(kAnimatorVelocity, false), 0x10000 - 1024) << bias;
        // Puts last_velocity back to full; without this the next bias would start 1024 lower.
        animation_start();
    }
    host.bdef.velocity_bias = 1.0f;
    host.vscale = 0;
    state.velocity = 0x20000;
    EXPECT_EQ(eval(kAnimatorVelocity, false), 0x10000 - 1024);
}

TEST_F(Expressions, CloneWithoutASourceStandsAtFull) {
    EXPECT_EQ(eval(kAnimatorClone, false), 0x10000);
    host.clone_source = reinterpret_cast<picture*>(&host);
    host.sampled_pixel = 0x00FF0000;  // red: luminance 30 %
    // 255 * 30 + 50 over 100 is 77 in whole numbers, and 77 * 257 = 19789 widens it to sixteen
    // bits.
    EXPECT_EQ(eval(kAnimatorClone, false), ((255 * 30 + 50) / 100) * 257);
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].plane, -2);
    host.source_is_canvas = true;
    eval(kAnimatorClone, false);
    EXPECT_EQ(host.loads.back().plane, -3);
}

TEST_F(Expressions, CloneReadsTheSourcePointTheDabMapsTo) {
    host.clone_source = reinterpret_cast<picture*>(&host);
    pnt.h = 20 << 16;
    pnt.v = 30 << 16;
    host.shorts[16] = 1;  // one control point: the source lies at an offset
    // These two slots hold the offset: 20 + 10 = 30 across and 30 - 4 = 26 down.
    host.shorts[7] = 10;
    host.shorts[8] = -4;
    eval(kAnimatorClone, false);
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].h, 30);
    EXPECT_EQ(host.loads[0].v, 26);
}

TEST_F(Expressions, RandomStaysWithinOneTurn) {
    // A fixed seed makes the sequence repeatable. A whole turn is excluded, whereas pressure can
    // reach 0x10000.
    set_rnd_seed(12345);
    for (int i = 0; i < 200; ++i) {
        SInt32 x = eval(kAnimatorRandom, false);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 0x10000);
    }
}

TEST_F(Expressions, HoseAngleIsSnappedOnlyWithAMinimumAngle) {
    host.bdef.angle_animator = kAnimatorPressure;
    host.bdef.base_angle = 0;
    host.bdef.delta_angle = 6.2831853f;
    host.bdef.min_angle = 0;
    pnt.pressure = 0x1234;
    EXPECT_EQ(compute_animation_angle(&state), 0x1234);
    host.bdef.min_angle = 6.2831853f / 8;  // snap to eighths of a turn
    // An eighth of a turn is 0x2000. 0x1800 lies three quarters of the way there from 0, so it
    // snaps up.
    pnt.pressure = 0x1800;
    EXPECT_EQ(compute_animation_angle(&state), 0x2000);
    host.bdef.angle_animator = kAnimatorNone;
    host.bdef.base_angle = 0;
    EXPECT_EQ(compute_animation_angle(&state), 0);
}

TEST_F(Expressions, HoseRanksAndSize) {
    host.bdef.rank1_animator = kAnimatorSequential;
    host.bdef.rank2_animator = kAnimatorNone;
    host.bdef.rank3_animator = kAnimatorAngle;
    host.bdef.radius_animator = kAnimatorNone;
    host.bdef.radius = 10;
    host.bdef.min_radius_fraction = 0.2f;
    StructuredCloneParams clone{};
    clone.item_width = 40;
    clone.item_height = 40;
    ImageHoseRecord r{};
    r.clone = &clone;
    ASSERT_TRUE(compute_image_hose_animators(&state, &r));
    EXPECT_EQ(r.rank1, kSequentialRank);
    EXPECT_EQ(r.rank2, 0xFFFF);  // 1.0 lowered to stay below one
    EXPECT_EQ(r.size, 0x8000);   // 20-pixel diameter over a 40-pixel item
    // Velocity, now ten whole units, is the one input changed since the passing call, so callers
    // must check the result before using the record.
    state.velocity = 0xA0000;
    EXPECT_FALSE(compute_image_hose_animators(&state, &r));
}

}  // namespace
