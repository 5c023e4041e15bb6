// Cubic segments in power form: Catmull-Rom and Bézier geometry to coefficients, the conversion
// of Catmull-Rom points to Bézier control points, and the plane form coordinate by coordinate.
#include "brushes/computed/CubicCurve.h"

#include <gtest/gtest.h>

namespace {

// Checks the cubic curve classes against coefficients worked out by hand and against each other.
// Points are turned into a, b, c and d by the Catmull-Rom or the Bézier rule, and EvaluateAt then
// computes at³ + bt² + ct + d. The later tests convert Catmull-Rom points to Bézier ones and
// compare both routes, first for one coordinate and then for the plane.
TEST(CubicCurve, CoefficientsAndValuesOfEachGeometry) {
    struct Case {
        const char* what;
        float g[4];
        bool catmull;
        float a, b, c, d;
        float t, value;
    };
    // For 4, -2, 7, 1 the Catmull-Rom rule gives a = (-4 - 6 - 21 + 1) / 2 = -15; at t = 1 the sum
    // -15 + 22.5 + 1.5 - 2 is 7, the third point.
    const Case cases[] = {
        {"evenly spaced Catmull-Rom points", {0, 1, 2, 3}, true, 0, 0, 1, 1, 0.5f, 1.5f},
        {"a Catmull-Rom segment starts at its second point", {4, -2, 7, 1}, true, -15, 22.5f, 1.5f, -2, 0, -2},
        {"and ends at its third", {4, -2, 7, 1}, true, -15, 22.5f, 1.5f, -2, 1, 7},
        {"a Bézier easing", {0, 0, 1, 1}, false, -2, 3, 0, 0, 0.5f, 0.5f},
        {"a Bézier segment ends at its last point", {2, 5, -1, 3}, false, 19, -27, 9, 2, 1, 3},
    };
    for (const Case& k : cases) {
        CubicCurve curve(k.g[0], k.g[1], k.g[2], k.g[3]);
        if (k.catmull)
            curve.CatmullGeomToCoef();
        else
            curve.BezierGeomToCoef();
        EXPECT_FLOAT_EQ(curve.a, k.a) << k.what;
        EXPECT_FLOAT_EQ(curve.b, k.b) << k.what;
        EXPECT_FLOAT_EQ(curve.c, k.c) << k.what;
        EXPECT_FLOAT_EQ(curve.d, k.d) << k.what;
        EXPECT_FLOAT_EQ(curve.EvaluateAt(k.t), k.value) << k.what;
    }
}

TEST(CubicCurve, CatmullRomPointsBecomeBezierPointsOfTheSameCurve) {
    const float q[4] = {0, 1, 2, 3};
    CubicCurve bez;
    bez.a = 42;  // the coefficients are not touched
    // The inner control points lie a sixth of the neighbours' distance from the ends: 1 + (2 - 0)
    // / 6 = 4/3 and 2 - (3 - 1) / 6 = 5/3.
    bez.CatmullToBezierGeom(q);
    EXPECT_FLOAT_EQ(bez.g0, 1);
    EXPECT_FLOAT_EQ(bez.g1, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(bez.g2, 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(bez.g3, 2);
    EXPECT_EQ(bez.a, 42);
    const float bent[4] = {3, -1, 4, 10};
    CubicCurve cr(bent[0], bent[1], bent[2], bent[3]);
    cr.CatmullGeomToCoef();
    bez.CatmullToBezierGeom(bent);
    // Needed after the conversion, which fills only the control points; EvaluateAt reads the
    // coefficients.
    bez.BezierGeomToCoef();
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(bez.EvaluateAt(t), cr.EvaluateAt(t), 1e-5f) << t;
}

TEST(CubicCurve, ThePlaneFormTreatsEachCoordinateAlone) {
    // A constant y makes a, b and c zero, so any x leaking into y would show.
    const CPoint2D points[4] = {{0, 5}, {1, 5}, {2, 5}, {3, 5}};
    CubicCurve2D curve;
    curve.CatmullGeomToCoef(points);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        EXPECT_FLOAT_EQ(curve.EvaluateAt(t).x, 1 + t);
        EXPECT_FLOAT_EQ(curve.EvaluateAt(t).y, 5);
    }
    const CPoint2D bent[4] = {{3, 0}, {-1, 2}, {4, -6}, {10, 1}};
    curve.CatmullGeomToCoef(bent);
    CubicCurve2D bez;
    bez.CatmullToBezierGeom(bent);
    bez.BezierGeomToCoef();
    // The y values of bent alone, as the scalar reference.
    CubicCurve y(0, 2, -6, 1);
    y.CatmullGeomToCoef();
    for (float t : {0.1f, 0.6f}) {
        EXPECT_NEAR(bez.EvaluateAt(t).x, curve.EvaluateAt(t).x, 1e-5f);
        EXPECT_NEAR(bez.EvaluateAt(t).y, curve.EvaluateAt(t).y, 1e-5f);
        EXPECT_FLOAT_EQ(curve.EvaluateAt(t).y, y.EvaluateAt(t));
    }
}

}  // namespace
