/*
 * Checks fixed-point points, vectors, bounds and affine transforms, their floating-point
 * counterparts, and the split of a transform into flips, scale, angle, shear and offset, against
 * values worked out by hand. F, Affine and Bounds build operands from ordinary numbers;
 * ExpectBounds compares exactly, while ExpectNearAffine allows a few raw steps of rounding. Many
 * cases mix F(...) with bare integers, and a bare integer is a raw value: 1 means 1/65536, not
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/FixedGeometry.h"

namespace {

// The cast truncates towards zero: F(1.5) is exactly 98304, but F(1.2) is 78643 for 78643.2. The
// magnitude has to stay below 32768 to fit 16.16.
constexpr Fixed F(double v) { return Fixed(v * 65536); }

// The coefficients mean x' = a*x + c*y + tx and y' = b*x + d*y + ty, so a, b is the image of the x
// axis and c, d that of the y axis.
CAffine2D Affine(double a, double b, double c, double d, double tx, double ty) {
    CAffine2D t;
    t.Init(F(a), F(b), F(c), F(d), F(tx), F(ty));
    return t;
}

CBounds Bounds(double l, double t, double r, double b) { return CBounds{F(l), F(t), F(r), F(b)}; }

void ExpectBounds(const CBounds& b, double l, double t, double r, double bo) {
    EXPECT_EQ(b.left, F(l));
    EXPECT_EQ(b.top, F(t));
    EXPECT_EQ(b.right, F(r));
    EXPECT_EQ(b.bottom, F(bo));
}

// Translations carry the rounding of the linear part times their own size.
void ExpectNearAffine(const CAffine2D& t, const CAffine2D& want, int ulps, int moveUlps = -1) {
    // A negative moveUlps, the default, gives the translation the same tolerance as the linear
    // part.
    if (moveUlps < 0) moveUlps = ulps;
    EXPECT_NEAR(t.a, want.a, ulps);
    EXPECT_NEAR(t.b, want.b, ulps);
    EXPECT_NEAR(t.c, want.c, ulps);
    EXPECT_NEAR(t.d, want.d, ulps);
    EXPECT_NEAR(t.tx, want.tx, moveUlps);
    EXPECT_NEAR(t.ty, want.ty, moveUlps);
}

TEST(FixedPointsAndVectors, ArithmeticOnRawAndWholeValues) {
    CFixedPoint2 p(CPoint(2, -3));
    EXPECT_EQ(p, CFixedPoint2(F(2), F(-3)));
    EXPECT_EQ(-p, CFixedPoint2(F(-2), F(3)));
    EXPECT_EQ(p * F(1.5), CFixedPoint2(F(3), F(-4.5)));
    EXPECT_EQ(p / F(2), CFixedPoint2(F(1), F(-1.5)));
    EXPECT_EQ(p / 0, p);  // a zero divisor changes nothing
    EXPECT_EQ(CFixedVector2(F(3), F(4)) / 0, CFixedVector2(F(3), F(4)));
    CFixedPoint2 m;
    // These are raw values: (1 + 2) / 2 is 1.5 and becomes 1, (2 - 3) / 2 is -0.5 and becomes -1.
    m.Average(CFixedPoint2(1, 2), CFixedPoint2(2, -3));
    EXPECT_EQ(m, CFixedPoint2(1, -1));  // rounded down
    CFixedVector2 v = CFixedPoint2(F(5), F(1)) - CFixedPoint2(F(2), F(3));
    EXPECT_EQ(v, CFixedVector2(F(3), F(-2)));
    EXPECT_EQ(CFixedPoint2(F(2), F(3)) + v, CFixedPoint2(F(5), F(1)));
    // The | operator is the dot product: 1*3 + 2*4 = 11.
    EXPECT_EQ((CFixedVector2(F(1), F(2)) | CFixedVector2(F(3), F(4))), F(11));
    EXPECT_EQ((CFixedVector2(F(1), 0) & CFixedVector2(0, F(1))), F(1));
    // The & operator is the cross product x1*y2 - y1*x2, so its sign depends on the order: 2*5 -
    // 3*4 = -2.
    EXPECT_EQ((CFixedVector2(F(2), F(3)) & CFixedVector2(F(4), F(5))), F(-2));
}

TEST(FixedPointsAndVectors, LengthAndNormalize) {
    EXPECT_EQ(CFixedVector2(F(3), F(4)).Length(), 327680);
    EXPECT_EQ(CFixedVector2(F(3), F(4)).LengthSquared(), F(25));
    EXPECT_EQ(CFixedVector2(0, 0).Length(), 0);

    // A vector along an axis normalizes to exactly one, however short it is; seven raw steps are
    // enough. The slanted vector further down is allowed one step of rounding.
    CFixedVector2 v(0, -7);
    v.Normalize();
    EXPECT_EQ(v, CFixedVector2(0, -65536));
    v = CFixedVector2(-9, 0);
    v.Normalize();
    EXPECT_EQ(v, CFixedVector2(-65536, 0));
    v = CFixedVector2(0, 0);
    v.Normalize();
    EXPECT_EQ(v, CFixedVector2(0, 0));
    v = CFixedVector2(F(3), F(-4));
    v.Normalize();
    EXPECT_NEAR(v.x, 39322, 1);   // 0.6
    EXPECT_NEAR(v.y, -52429, 1);  // -0.8
    CFixedVector2 out;
    EXPECT_FALSE(CFixedVector2(0, 0).Normalize(out));
    EXPECT_EQ(out, CFixedVector2(0, 0));
    EXPECT_TRUE(CFixedVector2(0, 5).Normalize(out));
    EXPECT_EQ(out, CFixedVector2(0, 65536));
}

TEST(FixedPointsAndVectors, FloatConversions) {
    CFixedPoint2 p;
    Vector2DtoFixedPoint2(Vector2D(1.5f, -0.25f), p);
    EXPECT_EQ(p, CFixedPoint2(98304, -16384));
    Vector2DtoFixedPoint2(Vector2D(1.99999f, -1.99999f), p);
    EXPECT_EQ(p, CFixedPoint2(131071, -131071));  // truncated towards zero
    Vector2D v;
    FixedPoint2toVector2D(CFixedPoint2(F(-2.5), 1), v);
    EXPECT_FLOAT_EQ(v[0], -2.5f);
    EXPECT_FLOAT_EQ(v[1], 1 / 65536.0f);
    FixedVector2toVector2D(CFixedVector2(F(0.75), 0), v);
    EXPECT_FLOAT_EQ(v[0], 0.75f);
}

TEST(FixedBounds, ClosedBoundsAndNullBounds) {
    CBounds b;
    // A nullified box holds extreme values instead of coordinates. Width has to report 0 rather
    // than their difference, Center leaves its argument alone, and Inset and Translate must not
    // move the extremes, or the box would stop being recognised as null.
    b.Nullify();
    EXPECT_TRUE(b.Null());
    EXPECT_EQ(b.Width(), 0);
    CFixedPoint2 c(7, 7);
    b.Center(c);
    EXPECT_EQ(c, CFixedPoint2(7, 7));
    b.Inset(F(1), F(1));
    b.Translate(CFixedVector2(F(5), F(5)));
    EXPECT_EQ(b.left, 2147483647);  // still nullified
    // The extremes make the first point win each comparison, so the box collapses onto it without
    // a special case for the caller.
    b.AddPoint(CFixedPoint2(F(2), F(3)));
    ExpectBounds(b, 2, 3, 2, 3);  // one point: empty but not null
    EXPECT_FALSE(b.Null());
    b.AddPoint(CFixedPoint2(F(-1), F(5)));
    ExpectBounds(b, -1, 3, 2, 5);
    EXPECT_EQ(b.Width(), F(3));
    b.Center(c);
    EXPECT_EQ(c, CFixedPoint2(F(0.5), F(4)));

    CBounds u = Bounds(0, 0, 10, 10);
    u.Intersect(Bounds(20, 20, 30, 30));
    EXPECT_TRUE(u.Null());
    u = Bounds(0, 0, 10, 10);
    u.Add(Bounds(5, -5, 12, 3));
    ExpectBounds(u, 0, -5, 12, 10);

    CBounds s = Bounds(0, 0, 100, 100);
    // 32768 is 0.5 in 16.16: the half width of 50 shrinks to 25 around the centre at 50, giving 25
    // to 75. Scale, below, works from the origin and so moves the box as well.
    s.ScaleAboutCenter(32768);
    ExpectBounds(s, 25, 25, 75, 75);
    s.Scale(F(2));
    ExpectBounds(s, 50, 50, 150, 150);

    CRect r;
    // The rectangle has to cover the bounds: left and top round down, right and bottom round up,
    // so 10.25 becomes 11 while 10.0 stays 10. The negative box below shows this is not
    // truncation, as -0.5 becomes -1.
    Bounds(0.5, 0.5, 10.25, 10.0).ConvertToRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom, 10);
    Bounds(-0.5, -2, -0.25, -1).ConvertToRect(r);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.right, 0);
    b.Nullify();
    b.ConvertToRect(r);
    EXPECT_TRUE(r.Null());
    CBounds from;
    from.ConvertFromRect(CRect(1, 2, 3, 4));  // top, left, bottom, right
    ExpectBounds(from, 2, 1, 4, 3);
    CRect nullRect;
    nullRect.Nullify();
    from.ConvertFromRect(nullRect);
    EXPECT_TRUE(from.Null());
}

TEST(FloatBounds, MirrorTheFixedOnes) {
    CBounds2D b;
    b.Nullify();
    EXPECT_TRUE(b.Null());
    EXPECT_EQ(b.left, 1e37f);
    EXPECT_EQ(b.Height(), 0.0f);
    b.AddPoint(CPoint2D(-0.5f, 0.25f));
    b.AddPoint(CPoint2D(3.5f, 4.0f));
    EXPECT_EQ(b.Width(), 4.0f);
    CPoint2D c;
    b.Center(c);
    EXPECT_EQ(c.x, 1.5f);
    CRect r;
    b.ConvertToRect(r);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 4);
    // The vector's integers are added as they are: -0.5 + 65536 = 65535.5 and 0.25 - 2 = -1.75.
    b.Translate(CFixedVector2(65536, -2));  // raw values, not 16.16
    EXPECT_EQ(b.left, 65535.5f);
    EXPECT_EQ(b.top, -1.75f);
    CBounds2D s{0, 0, 100, 100};
    s.ScaleAboutCenter(0.5f);
    EXPECT_EQ(s.left, 25.0f);
    EXPECT_EQ(s.bottom, 75.0f);
}

TEST(Affine, TransformsTruncateTowardsZero) {
    CAffine2D id;
    id.SetIdentity();
    CFixedPoint2 p(F(3.25), F(-7));
    id.Transform(p);
    EXPECT_EQ(p, CFixedPoint2(F(3.25), F(-7)));
    CAffine2D move = Affine(1, 0, 0, 1, 2.5, -1);
    CFixedPoint2 q;
    move.Transform(CFixedPoint2(123457, -98765), q);
    EXPECT_EQ(q, CFixedPoint2(123457 + F(2.5), -98765 - F(1)));

    CAffine2D half = Affine(0.5, 0, 0, 0.5, 0, 0);
    p = CFixedPoint2(3, 3);
    half.Transform(p);
    EXPECT_EQ(p, CFixedPoint2(1, 1));
    // Half of -3 is -1.5, which must become -1. A plain right shift would round down to -2.
    p = CFixedPoint2(-3, -3);
    half.Transform(p);
    EXPECT_EQ(p, CFixedPoint2(-1, -1));

    CAffine2D t = Affine(2, 1, -1, 3, 10, 20);
    CFixedVector2 v(F(1), F(2));
    // The linear part alone gives 2*1 - 1*2 = 0 and 1*1 + 3*2 = 7; Transform then adds (10, 20) to
    // reach (10, 27).
    t.VecTransform(v);
    EXPECT_EQ(v, CFixedVector2(F(0), F(7)));  // no translation
    p = CFixedPoint2(F(1), F(2));
    t.Transform(p);
    EXPECT_EQ(p, CFixedPoint2(F(10), F(27)));

    CBounds b = Bounds(0, 0, 10, 20);
    // Here x' = -y and y' = x, so y from 0 to 20 becomes x from -20 to 0. The corners have to be
    // sorted again after the turn to keep left below right.
    Affine(0, 1, -1, 0, 0, 0).TransformBounds(&b);  // a quarter turn
    ExpectBounds(b, -20, 0, 0, 10);
    EXPECT_EQ(b.Width(), F(20));
    EXPECT_EQ(b.Height(), F(10));
    CBounds n;
    n.Nullify();
    // This transform has a translation, so transforming the extremes like ordinary corners would
    // spoil the null box.
    t.TransformBounds(&n);
    EXPECT_TRUE(n.Null());
    t.TransformBounds(nullptr);
}

TEST(Affine, InversesAndComposition) {
    CAffine2D t = Affine(1.5, 0.25, -0.75, 2, 13.5, -4.25);
    CFixedPoint2 start(F(7.125), F(-3.5)), p = start;
    t.Transform(p);
    t.InverseTransform(p);
    EXPECT_NEAR(p.x, start.x, 1);
    EXPECT_NEAR(p.y, start.y, 1);
    CFixedVector2 v(F(2), F(1));
    t.VecTransform(v);
    t.InverseTransformVec(v);
    EXPECT_NEAR(v.x, F(2), 1);
    EXPECT_NEAR(v.y, F(1), 1);

    CAffine2D inv = t;
    inv.Inverse();
    CAffine2D id;
    id.SetIdentity();
    // The product applies t first and then its inverse. The moves get a wider tolerance because
    // one raw step of error in an inverse coefficient is multiplied by the translation of 13.5.
    ExpectNearAffine(inv.ComposeBefore(&t), id, 2, 16);

    CBounds b = Bounds(1, 2, 3, 4);
    t.TransformBounds(&b);
    t.InverseTransformBounds(&b);
    EXPECT_LE(b.left, F(1) + 2);  // the inverse of the image still holds the start
    EXPECT_GE(b.right, F(3) - 2);

    // The determinant is 1*4 - 2*2 = 0, so no inverse exists. Points then go to the origin and the
    // inverse becomes all zeros, its translation included, with no division by zero.
    CAffine2D singular = Affine(1, 2, 2, 4, 5, 5);
    p = CFixedPoint2(F(9), F(9));
    singular.InverseTransform(p);
    EXPECT_EQ(p, CFixedPoint2(0, 0));
    singular.Inverse();
    ExpectNearAffine(singular, Affine(0, 0, 0, 0, 0, 0), 0);

    // Translation by (5, 0) first, then doubling: p -> 2p + 10.
    CAffine2D dbl = Affine(2, 0, 0, 2, 0, 0);
    CAffine2D shift = Affine(1, 0, 0, 1, 5, 0);
    dbl.ComposeBefore(&shift);
    ExpectNearAffine(dbl, Affine(2, 0, 0, 2, 10, 0), 0);

    CAffine2D s;
    s.SetIdentity();
    // Keeping the centre in place needs a translation of 10 - 2*10 = -10 on each axis.
    s.SetScaling(F(2), CFixedPoint2(F(10), F(10)));
    ExpectNearAffine(s, Affine(2, 0, 0, 2, -10, -10), 0);
    p = CFixedPoint2(F(10), F(10));
    s.Transform(p);
    EXPECT_EQ(p, CFixedPoint2(F(10), F(10)));  // the centre stays
    EXPECT_EQ(s.GetScaleSquared(), 4.0f);
    EXPECT_EQ(s.GetScale(), F(2));
    // The squared scale is the size of the determinant without its sign: |0*0 - 1*(-3)| = 3.
    EXPECT_EQ(Affine(0, 1, -3, 0, 0, 0).GetScaleSquared(), 3.0f);
}

TEST(Affine, DecompositionRecomposes) {
    struct Case {
        double a, b, c, d, tx, ty;
    } cases[] = {
        {1, 0, 0, 1, 0, 0},           {0, 1, -1, 0, 3, 4},        {1, 0, 0, -1, 0, 0},
        {1.2, 0.3, -0.4, 0.9, 7, -2}, {0.5, -1.5, 2, 0.25, 0, 0}, {-2, 0.5, 0.3, 1.1, 1, 1},
        {0, 2, 3, 0.5, -8, 0},        {1, 0, 0.5, 1, 0, 0},
    };
    // Each transform is split and rebuilt; two raw steps per coefficient allow for the trip
    // through doubles. The cases include mirrored, turned, sheared and unevenly scaled ones.
    for (const Case& c : cases) {
        CAffine2D t = Affine(c.a, c.b, c.c, c.d, c.tx, c.ty), back;
        CMasterAffine2D m;
        t.ComputeMaster(m);
        back.Master(&m);
        ExpectNearAffine(back, t, 2);
    }
    CMasterAffine2D m;
    // The mirrored y axis is reported as a flip, which leaves aspect at 1 and shear at 0.
    Affine(1, 0, 0, -1, 0, 0).ComputeMaster(m);
    EXPECT_TRUE(m.flipY);
    EXPECT_EQ(m.aspect, 1.0);
    EXPECT_EQ(m.shear, 0.0);
    Affine(1, 0, 0.5, 1, 0, 0).ComputeMaster(m);
    EXPECT_DOUBLE_EQ(m.shear, 0.5);
    EXPECT_FALSE(m.Orthonormal());
    Affine(0, 2, -2, 0, 3, 4).ComputeMaster(m);
    EXPECT_DOUBLE_EQ(m.scale, 2);
    EXPECT_DOUBLE_EQ(m.angle, -M_PI / 2);
    EXPECT_DOUBLE_EQ(m.offsetX, 3);
    // Orthonormal holds although the scale is 2: it accepts a uniform scale and a turn, but not
    // the shear tested above.
    EXPECT_TRUE(m.Orthonormal());
    EXPECT_FALSE(m.JustOffset());
}

TEST(Affine, SingularTransformsDecomposeWithoutNaN) {
    // Both axes onto one line, and the x axis onto nothing.
    for (CAffine2D t : {Affine(1, 2, 2, 4, 0, 0), Affine(0, 0, 1, 1, 0, 0),
                        Affine(0, 0, 0, 0, 0, 0), Affine(0, 3, 0, 1.5, 0, 0)}) {
        CMasterAffine2D m;
        t.ComputeMaster(m);
        EXPECT_EQ(m.shear, 0.0);
        EXPECT_FALSE(std::isnan(m.aspect));
        EXPECT_FALSE(std::isnan(m.angle));
        CAffine2D back;
        back.Master(&m);  // finite coefficients
        // On x86, converting a NaN or an out-of-range double to a 32-bit integer yields INT32_MIN,
        // so this value would reveal a coefficient that was not finite.
        EXPECT_NE(back.a, INT32_MIN);
    }
}

TEST(MasterAffine, TransformsInDoubles) {
    CMasterAffine2D m;
    m.SetIdentity();
    EXPECT_TRUE(m.JustOffset());
    double p[2] = {3, 4};
    m.Transform(p);
    EXPECT_EQ(p[0], 3);
    const double offset[2] = {10, 20};
    // The first flag mirrors x, the 2 is the scale, and the offset is added last: y goes from 4 to
    // 8 to 28.
    m.Init(true, false, 1, 1, 0, 2, 0, offset);
    p[0] = 3, p[1] = 4;
    m.Transform(p);
    EXPECT_DOUBLE_EQ(p[0], 4);  // -3 doubled, plus 10
    EXPECT_DOUBLE_EQ(p[1], 28);
    double v[2] = {1, 1};
    // Vectors get the flip and the scale but not the offset, so (1, 1) becomes (-2, 2).
    m.VecTransform(v);
    EXPECT_DOUBLE_EQ(v[0], -2);
    EXPECT_DOUBLE_EQ(v[1], 2);
    CAffine2D t;
    t.Master(&m);
    ExpectNearAffine(t, Affine(-2, 0, 0, 2, 10, 20), 0);
}

}  // namespace
