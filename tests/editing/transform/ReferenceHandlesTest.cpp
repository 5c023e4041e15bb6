// The handle drags of reference layers: scaling about the opposite handle, rotating about the
// centre and skewing by an edge, each computed from the transform at the press.
#include <gtest/gtest.h>

#include <cmath>

#include "editing/transform/ReferenceHandles.h"

namespace {

constexpr long kOne = 65536;

// A 100 × 50 source at 2 × placed with its origin at (10, 20).
reference_drag Drag(short code, long px, long py, bool shift = false) {
    reference_drag d;
    ref_trans& t = d.start;
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = 2 * kOne;
    t.v[kRefDestX] = 10 * kOne;
    t.v[kRefDestY] = 20 * kOne;
    compute_backwards(t);
    d.source = Rect{0, 0, 50, 100};
    d.code = code;
    d.shift = shift;
    d.press[0] = px * kOne;
    d.press[1] = py * kOne;
    d.centre[0] = 110 * kOne;
    d.centre[1] = 70 * kOne;
    return d;
}

void Map(const ref_trans& t, double x, double y, double& X, double& Y) {
    long p[2] = {long(x * kOne), long(y * kOne)};
    reference_to_instance(t, p);
    X = p[0] / double(kOne);
    Y = p[1] / double(kOne);
}

TEST(ReferenceHandles, ScaleKeepsTheOppositeHandleAndPutsTheDraggedOneUnderThePointer) {
    struct Case {
        const char* what;
        short code;
        long px, py, tx, ty;  // press and pointer, canvas pixels
        double ax, ay;        // the anchor in the source, which stays
        double cx, cy, wx, wy;  // a dragged source point and where it must go
    } cases[] = {
        {"bottom-right corner", kHandleBottomRight, 210, 120, 260, 170, 0, 0, 100, 50, 260, 170},
        {"top-left corner", kHandleTopLeft, 10, 20, 60, 45, 100, 50, 0, 0, 60, 45},
        // An edge handle's unused axis has no offset to divide by and keeps its factor.
        {"right edge", kHandleRight, 210, 70, 310, 90, 0, 25, 100, 25, 310, 70},
        {"bottom edge dragged across the anchor flips", kHandleBottom, 110, 120, 110, 0, 50, 0, 50, 50, 110, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const reference_drag d = Drag(c.code, c.px, c.py);
        ref_trans t{};
        const long to[2] = {c.tx * kOne, c.ty * kOne};
        ASSERT_TRUE(reference_scale_step(d, to, t));
        double X0, Y0, X, Y;
        Map(d.start, c.ax, c.ay, X0, Y0);
        Map(t, c.ax, c.ay, X, Y);
        EXPECT_NEAR(X, X0, 0.01);
        EXPECT_NEAR(Y, Y0, 0.01);
        Map(t, c.cx, c.cy, X, Y);
        EXPECT_NEAR(X, c.wx, 0.05);
        EXPECT_NEAR(Y, c.wy, 0.05);
    }
}

TEST(ReferenceHandles, ScaleStepsThatCannotScaleChangeNothing) {
    ref_trans t{};
    t.v[kRefDestX] = 12345;
    // The pointer on the anchor's column gives a factor of 0.
    const long on_anchor[2] = {10 * kOne, 200 * kOne};
    EXPECT_FALSE(reference_scale_step(Drag(kHandleBottomRight, 210, 120), on_anchor, t));
    // A press on the anchor's row has no offset to scale by.
    const long any[2] = {300 * kOne, 300 * kOne};
    EXPECT_FALSE(reference_scale_step(Drag(kHandleBottomRight, 210, 20), any, t));
    // A factor beyond what 16.16 holds.
    const long far[2] = {2000000000L, 2000000000L};
    EXPECT_FALSE(reference_scale_step(Drag(kHandleBottomRight, 11, 21), far, t));
    EXPECT_EQ(t.v[kRefDestX], 12345);
}

TEST(ReferenceHandles, ShiftGivesACornerOneMagnitudeFromTheLongerSide) {
    const reference_drag d = Drag(kHandleBottomRight, 210, 120, true);
    ref_trans t{};
    const long to[2] = {410 * kOne, 130 * kOne};  // 2 × across, 1.1 × down
    ASSERT_TRUE(reference_scale_step(d, to, t));
    EXPECT_EQ(t.v[kRefForwardsXX], 4 * kOne);
    EXPECT_EQ(t.v[kRefForwardsYY], 4 * kOne);
}

TEST(ReferenceHandles, RotationTurnsAboutTheCentreWithoutScaling) {
    // From right of the centre to below it: a quarter turn, clockwise on the screen.
    const reference_drag d = Drag(kHandleTopRight, 210, 70);
    ref_trans t{};
    const long to[2] = {110 * kOne, 170 * kOne};
    ASSERT_TRUE(reference_rotate_step(d, to, t));
    EXPECT_NEAR(t.v[kRefForwardsXX] / double(kOne), 0, 0.001);
    EXPECT_NEAR(t.v[kRefForwardsYX] / double(kOne), 2, 0.001);
    EXPECT_NEAR(t.v[kRefForwardsXY] / double(kOne), -2, 0.001);
    double X, Y;
    Map(t, 50, 25, X, Y);  // the source's middle stays at the centre
    EXPECT_NEAR(X, 110, 0.01);
    EXPECT_NEAR(Y, 70, 0.01);
    const long centre[2] = {d.centre[0], d.centre[1]};
    EXPECT_FALSE(reference_rotate_step(d, centre, t));
}

TEST(ReferenceHandles, SkewMovesTheDraggedEdgeAndRefusesASingularMatrix) {
    const reference_drag d = Drag(kHandleRight, 210, 70);
    ref_trans t = d.start;
    const long down[2] = {210 * kOne, 110 * kOne};
    ASSERT_TRUE(reference_skew_step(d, down, t));
    double X, Y;
    Map(t, 100, 0, X, Y);  // the top-right corner went 40 down
    EXPECT_NEAR(X, 210, 0.01);
    EXPECT_NEAR(Y, 60, 0.01);
    Map(t, 0, 0, X, Y);  // the left edge stayed
    EXPECT_NEAR(X, 10, 0.01);
    EXPECT_NEAR(Y, 20, 0.01);
    // The right edge pulled onto the left one leaves no width: the step before stands.
    const ref_trans before = t;
    const long flat[2] = {10 * kOne, 70 * kOne};
    EXPECT_FALSE(reference_skew_step(d, flat, t));
    EXPECT_TRUE(std::equal(t.v, t.v + 12, before.v));
    // A corner does not skew.
    EXPECT_FALSE(reference_skew_step(Drag(kHandleTopRight, 210, 20), down, t));
}

}  // namespace
