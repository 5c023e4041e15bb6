// The offset transform: its exact translation and scaling paths, truncation forward and rounding
// back, inversion with the offsets exchanged, bounds and scale.
#include <gtest/gtest.h>

#include "editing/shapes/COffsetAffine2D.h"

namespace {

constexpr long kOne = 65536;

// The first four arguments are the matrix, dx and dy the offset added after it, and sx and sy the
// offset subtracted before it.
COffsetAffine2D Make(long a, long b, long c, long d, long dx, long dy, long sx, long sy) {
    COffsetAffine2D t;
    t.Init(a, b, c, d, dx, dy, sx, sy);
    return t;
}

TEST(OffsetAffine, PointsMapForwardTruncatingAndBackRounding) {
    struct Case {
        const char* what;
        COffsetAffine2D t;
        CFixedPoint2 in, out;
    } cases[] = {
        {"identity, negative point", Make(kOne, 0, 0, kOne, 0, 0, 0, 0), {-5 * kOne - 3, -7},
         {-5 * kOne - 3, -7}},
        {"translation between offsets", Make(kOne, 0, 0, kOne, 100 * kOne, 50 * kOne, 10 * kOne,
                                             10 * kOne),
         {12 * kOne, 12 * kOne}, {102 * kOne, 52 * kOne}},
        {"half scale truncates toward zero", Make(kOne / 2, 0, 0, kOne / 2, 0, 0, 0, 0), {-3, 3},
         {-1, 1}},
        {"quarter turn", Make(0, kOne, -kOne, 0, kOne, 0, 0, 0), {2 * kOne, 3 * kOne},
         {-2 * kOne, 2 * kOne}},
    };
    // The expected values follow x' = a(x - sx) + c(y - sy) + dx and y' = b(x - sx) + d(y - sy) +
    // dy. The quarter turn therefore takes (2, 3) to -3 + 1 = -2 and 2.
    for (const Case& c : cases) {
        CFixedPoint2 p = c.in;
        c.t.Transform(p);
        EXPECT_EQ(p, c.out) << c.what;
        CFixedPoint2 q;
        c.t.Transform(c.in, q);
        EXPECT_EQ(q, c.out) << c.what;
        double d[2] = {double(c.in.x), double(c.in.y)};
        c.t.Transform(d);
        EXPECT_NEAR(d[0], c.out.x, 1.0) << c.what;
        // p still holds the truncated result, so the way back cannot restore the input exactly: -3
        // became -1, which doubles to -2. The tolerance of 2 units covers that loss.
        c.t.InverseTransform(p);
        EXPECT_NEAR(p.x, c.in.x, 2) << c.what;
        EXPECT_NEAR(p.y, c.in.y, 2) << c.what;
    }
    // The double form keeps what the integer forms truncate.
    double d[2] = {-3, 0};
    Make(kOne / 2, 0, 0, kOne / 2, 0, 0, 0, 0).Transform(d);
    EXPECT_DOUBLE_EQ(d[0], -1.5);
}

TEST(OffsetAffine, InverseExchangesTheOffsetsAndZeroesASingularMatrix) {
    COffsetAffine2D t = Make(2 * kOne, 0, 0, 4 * kOne, 7 * kOne, 9 * kOne, kOne, 3 * kOne);
    COffsetAffine2D back = t;
    back.Inverse();
    long a, b, c, d, dx, dy, sx, sy;
    back.Fetch(&a, &b, &c, &d, &dx, &dy, &sx, &sy);
    EXPECT_EQ(a, kOne / 2);
    EXPECT_EQ(d, kOne / 4);
    EXPECT_EQ(dx, kOne);
    EXPECT_EQ(sy, 9 * kOne);
    // Forward gives (5 - 1) * 2 + 7 = 15 and (-1 - 3) * 4 + 9 = -7. Back gives (15 - 7) / 2 + 1 =
    // 5 and (-7 - 9) / 4 + 3 = -1. Nothing is rounded, hence the exact comparison.
    CFixedPoint2 p(5 * kOne, -kOne);
    t.Transform(p);
    back.Transform(p);
    EXPECT_EQ(p, CFixedPoint2(5 * kOne, -kOne));

    COffsetAffine2D zero = Make(0, 0, 0, 0, 4 * kOne, 5 * kOne, kOne, 2 * kOne);
    CFixedPoint2 any(123 * kOne, -9);
    // The zero matrix wipes out the point, so just the source offset (1, 2) is left, whatever went
    // in.
    zero.InverseTransform(any);
    EXPECT_EQ(any, CFixedPoint2(kOne, 2 * kOne));
    zero.Inverse();
    zero.Fetch(&a, &b, &c, &d, &dx, &dy, &sx, &sy);
    EXPECT_EQ(a | b | c | d, 0);
    EXPECT_EQ(dx, kOne);
    EXPECT_EQ(sx, 4 * kOne);
    // A caller may pass null for values it does not want.
    zero.Fetch(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(OffsetAffine, BoundsScaleAndVectors) {
    COffsetAffine2D turn = Make(0, kOne, -kOne, 0, 0, 0, 0, 0);
    CBounds b;
    b.Nullify();
    turn.TransformBounds(&b);
    EXPECT_TRUE(b.Null());
    b.Nullify();
    b.AddPoint(CFixedPoint2(0, 0));
    b.AddPoint(CFixedPoint2(4 * kOne, 2 * kOne));
    // The turn maps (x, y) to (-y, x), so the edges have to be sorted again: y from 0 to 2 becomes
    // x from -2 to 0.
    turn.TransformBounds(&b);
    EXPECT_EQ(b.left, -2 * kOne);
    EXPECT_EQ(b.right, 0);
    EXPECT_EQ(b.bottom, 4 * kOne);

    // A mirroring matrix has a negative determinant, yet its scale comes out positive.
    EXPECT_EQ(Make(-kOne, 0, 0, kOne, 0, 0, 0, 0).GetScale(), kOne);
    EXPECT_EQ(Make(2 * kOne, 0, 0, 2 * kOne, 0, 0, 0, 0).GetScale(), 2 * kOne);
    // The squared scale is a float in 16.16 units, so a scale of one gives 65536 and not 1.
    EXPECT_FLOAT_EQ(Make(kOne, 0, 0, kOne, 0, 0, 0, 0).GetScaleSquared(), 65536.0f);

    CFixedVector2 v(kOne, 0);
    Make(kOne, 0, 0, kOne, 9 * kOne, 9 * kOne, 0, 0).VecTransform(v);
    EXPECT_EQ(v, CFixedVector2(kOne, 0));
    turn.VecTransform(v);
    EXPECT_EQ(v, CFixedVector2(0, kOne));
}

}  // namespace
