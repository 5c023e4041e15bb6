#include <gtest/gtest.h>

#include <cmath>

#include "core/KVMath.h"
#include "core/KVRandom.h"
#include "core/KVRect.h"

namespace {

void expectRect(const TKVRect& r, SInt32 l, SInt32 t, SInt32 rt, SInt32 b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

TEST(TKVRect, EmptinessAndHalfOpenInside) {
    TKVRect flat(5, 0, 5, 10);
    EXPECT_TRUE(flat.Empty());
    for (SInt32 y = -1; y <= 10; ++y) EXPECT_FALSE(flat.PtInside({5, y}));
    TKVRect r(0, 0, 10, 4);
    EXPECT_FALSE(r.Empty());
    EXPECT_EQ(r.GetArea(), 40);
    EXPECT_TRUE(r.PtInside({0, 0}));
    EXPECT_TRUE(r.PtInside({9, 3}));
    EXPECT_FALSE(r.PtInside({10, 3}));
    EXPECT_FALSE(r.PtInside({9, 4}));
    EXPECT_TRUE(r.EqualDimensions(TKVRect(5, 5, 15, 9)));
    EXPECT_FALSE(r.Equal(TKVRect(5, 5, 15, 9)));
}

TEST(TKVRect, IntersectMissLeavesInvalidOrEmpty) {
    TKVRect a(0, 0, 10, 10), b(20, 20, 30, 30);
    EXPECT_FALSE(a.Intersect(b, false));
    expectRect(a, 2147483647, 2147483647, -2147483647, -2147483647);
    a = TKVRect(0, 0, 10, 10);
    EXPECT_FALSE(a.Intersect(b, true));
    expectRect(a, 0, 0, 0, 0);
    a = TKVRect(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersect(TKVRect(5, -5, 20, 8), false));
    expectRect(a, 5, 0, 10, 8);
}

TEST(TKVRect, CentresRoundAsStated) {
    TKVRect r(-3, -3, 0, 0);
    EXPECT_EQ(r.GetCenter().x, -2);  // shift: toward minus infinity
    EXPECT_EQ(r.TopCenter().x, -1);  // division: toward zero
    EXPECT_EQ(r.BottomCenter().y, 0);
    EXPECT_EQ(r.LeftCenter().y, -1);
    EXPECT_EQ(r.RightCenter().x, 0);
}

TEST(TKVRect, PinUnionInsideAndMoves) {
    TKVRect r(0, 0, 10, 10);
    TKVPoint out;
    r.PinPoint({1000, -5}, out);
    EXPECT_EQ(out.x, 9);
    EXPECT_EQ(out.y, 0);
    EXPECT_TRUE(r.RectInside(TKVRect(2, 2, 10, 10)));
    EXPECT_FALSE(r.RectInside(TKVRect(2, 2, 2, 10)));  // empty other
    EXPECT_TRUE(r.RectOverRect(TKVRect(9, 9, 20, 20)));
    EXPECT_FALSE(r.RectInRect(TKVRect(10, 0, 20, 10)));

    TKVRect u;
    u.PtToRect({5, 1}, {2, 7});
    expectRect(u, 2, 1, 5, 7);
    u.UnionPt({8, 0});
    expectRect(u, 2, 0, 8, 7);
    TKVRect e;
    e.SetEmpty();
    e.SafeUnion(TKVRect(1, 2, 3, 4));
    expectRect(e, 1, 2, 3, 4);
    e.SafeUnion(TKVRect(0, 0, 0, 0));
    expectRect(e, 1, 2, 3, 4);
    e.Union(TKVRect(-1, 5, 2, 6));
    expectRect(e, -1, 2, 3, 6);

    e.Inset(1, 1);
    expectRect(e, 0, 3, 2, 5);
    e += TKVPoint{10, 20};
    expectRect(e, 10, 23, 12, 25);
    e -= TKVPoint{10, 20};
    e.Offset(1, 1);
    expectRect(e, 1, 4, 3, 6);
}

TEST(TKVRect, CenterProportionAndScale) {
    TKVRect r(0, 0, 4, 2);
    r.CenterInside(TKVRect(10, 10, 20, 20));
    expectRect(r, 13, 14, 17, 16);

    // The tighter axis decides, so the shape always fits, whichever way each rectangle faces.
    struct ProportionCase {
        TKVRect target, model;
        SInt32 left, top, right, bottom;
    } cases[] = {
        {TKVRect(0, 0, 100, 50), TKVRect(0, 0, 10, 10), 25, 0, 75, 50},
        {TKVRect(0, 0, 100, 50), TKVRect(0, 0, 40, 10), 0, 12, 100, 37},
        {TKVRect(0, 0, 100, 50), TKVRect(0, 0, 10, 40), 43, 0, 55, 50},  // crosswise
        {TKVRect(0, 0, 50, 100), TKVRect(0, 0, 40, 10), 0, 43, 50, 55},  // crosswise
        {TKVRect(0, 0, 100, 50), TKVRect(0, 0, 40, 30), 16, 0, 82, 50},  // same way, taller
        {TKVRect(0, 0, 100, 50), TKVRect(5, 5, 5, 25), 50, 0, 50, 50},   // no width: a line
        {TKVRect(0, 0, 100, 50), TKVRect(0, 0, 20, 0), 0, 25, 100, 25},  // no height
        {TKVRect(0, 0, 0, 0), TKVRect(0, 0, 20, 10), 0, 0, 0, 0},        // no room
    };
    for (ProportionCase& c : cases) {
        c.target.Proportion(c.model);
        expectRect(c.target, c.left, c.top, c.right, c.bottom);
    }
    TKVRect q(0, 0, 10, 10);
    q.Proportion(TKVRect(0, 0, 0, 0));  // no shape to take
    expectRect(q, 0, 0, 10, 10);

    TKVRect s(1, 3, 5, 7);
    s.Scale(0.5f);
    expectRect(s, 1, 2, 3, 4);  // floor(x / 2 + 0.5)
}

TEST(KVRandom, StepsFromTheProcessSeed) {
    KVSetRandomSeed(1);
    EXPECT_EQ(KVRandom(), 1103527590u);
    EXPECT_EQ(KVRandom(), KVRandomStep(1103527590u));
    TKVRandom g;
    g.SetSeed(1);
    EXPECT_EQ(g.Rand(), 1103527590u);
    EXPECT_EQ(g.GetSeed(), 1103527590u);
    KVCleanRandom();
}

TEST(FastSqrt, CloseToTheRootAndZeroBelowTheFloor) {
    EXPECT_DOUBLE_EQ(sqrt_(4.0), 2.0);
    EXPECT_EQ(sqrt_(1e-39), 0.0);
    for (double x : {1e-30, 0.01, 2.0, 12345.678, 1e30})
        EXPECT_NEAR(sqrt_(x) / std::sqrt(x), 1.0, 1e-12) << x;
    // Its first refinement is single precision, so only a moderate range keeps full accuracy.
    for (double x : {0.01, 2.0, 12345.678})
        EXPECT_NEAR(sqrtinv_(x, 0, 0.5f, 3.0f) * std::sqrt(x), 1.0, 1e-12) << x;
}

}  // namespace
