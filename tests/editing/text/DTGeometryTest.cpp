// The float geometry of text: bounds with their null form and rectangle conversion, the
// transform built from its parameters, composition, inversion and the 16.16 conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editing/shapes/COffsetAffine2D.h"
#include "editing/text/DTGeometry.h"

namespace {

// Runs small hand-worked values through the float bounds and affine types and compares the results
// with the expected numbers. Each test builds its own objects and shares no state, so order
// matters only within a test, where later checks reuse values that earlier steps grew or
// transformed. Transforms are checked forward, backward and against their fixed-point counterpart.
DTBounds Box(float l, float t, float r, float b) { return DTBounds{l, t, r, b}; }

TEST(DTBounds, NullBoundsGrowFromAPointAndStayNullOtherwise) {
    DTBounds b;
    b.Nullify();
    EXPECT_TRUE(b.Null());
    EXPECT_EQ(b.Width(), 0);
    b.Inset(1.0f, 1.0f);
    b.Translate({5, 5});
    EXPECT_TRUE(b.Null());
    EXPECT_EQ(b.left, 1.0e38f);
    DTBounds other = Box(0, 0, 2, 2);
    other.Add(b);
    EXPECT_EQ(other.right, 2);
    b.AddPoint(Vector2D(3, 4));
    EXPECT_FALSE(b.Null());
    EXPECT_EQ(b.Width(), 0);
    b.AddPoint(CFixedPoint2(-65536, 6 * 65536));
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.bottom, 6);
    // One non-finite coordinate rejects the whole point: the valid y of 100 beside the NaN does
    // not move bottom from 6.
    b.AddPoint(Vector2D(std::numeric_limits<float>::quiet_NaN(), 100));
    b.AddPoint(Vector2D(0, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(b.bottom, 6);
    EXPECT_EQ(b.left, -1);
    DTBounds apart = Box(10, 10, 12, 12);
    apart.Intersect(&other);
    EXPECT_TRUE(apart.Null());
}

TEST(DTBounds, ConvertToRectRoundsOutwardAndKeepsSixteenBits) {
    struct Case {
        DTBounds in;
        // The constructor takes top, left, bottom, right, so the last case expects a right edge of
        // 40000 - 65536 = -25536.
        CRect out;
    } cases[] = {
        {Box(0.5f, 0.5f, 2.5f, 2.5f), CRect(0, 0, 3, 3)},
        {Box(-0.5f, -0.5f, 1.0f, 1.0f), CRect(-1, -1, 1, 1)},
        {Box(0, 0, 40000, 1), CRect(0, 0, 1, -25536)},
    };
    for (const Case& c : cases) {
        CRect r;
        c.in.ConvertToRect(&r);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
    DTBounds null;
    null.Nullify();
    CRect r(9, 9, 9, 9);
    null.ConvertToRect(&r);
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    DTBounds back;
    // The null form is lost on a round trip: null becomes the zero rectangle, which converts back
    // to empty but non-null bounds.
    back.ConvertFromRect(&r);
    EXPECT_FALSE(back.Null());
}

TEST(DTAffine, MasterComposesMirrorScaleSlantAndTurn) {
    const double origin[2] = {0, 0};
    DTMasterAffine2D m;
    m.Init(false, false, 1, 1, 0, 1, 0, origin);
    DTAffine2D t;
    t.Master(&m);
    EXPECT_EQ(t.a, 1);
    EXPECT_EQ(t.d, 1);
    EXPECT_EQ(t.b, 0);
    m.Init(true, false, 2, 1, 0, 1, 0, origin);
    t.Master(&m);
    EXPECT_EQ(t.a, -2);
    // A negative determinant marks the mirror; here it is -2 · 1, and GetScale takes the root of
    // its magnitude.
    EXPECT_LT(t.a * t.d - t.b * t.c, 0);
    EXPECT_FLOAT_EQ(t.GetScale(), std::sqrt(2.0f));
    // A positive angle sends x toward the top of the screen.
    m.Init(false, false, 1, 1, 0, 1, M_PI / 2, origin);
    t.Master(&m);
    Vector2D x(1, 0);
    t.VecTransform(x);
    EXPECT_NEAR(x.y, -1, 1e-6);
    // Slant: x grows by k·y before the turn.
    m.Init(false, false, 1, 1, 0.5, 1, 0, origin);
    t.Master(&m);
    Vector2D y(0, 2);
    t.VecTransform(y);
    // With slant 0.5 and no turn, (0, 2) gives x = 0 + 0.5 · 2 = 1.
    EXPECT_FLOAT_EQ(y.x, 1);
}

TEST(DTAffine, ComposesInvertsAndConvertsTo16_16) {
    DTAffine2D scale, move;
    scale.Init(2.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f);
    move.Init(1.0f, 0.0f, 0.0f, 1.0f, 10.0f, 20.0f);
    DTAffine2D t = scale;
    t.ComposeBefore(&move);  // move first, then scale
    Vector2D p(1, 1);
    t.Transform(p);
    // (1, 1) moves to (11, 21), then scales to (22, 63); the other order would give (12, 23).
    EXPECT_EQ(p.x, 22);
    EXPECT_EQ(p.y, 63);
    t.InverseTransform(p);
    EXPECT_NEAR(p.x, 1, 1e-5);
    DTAffine2D singular;
    singular.Init(0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f);
    Vector2D q(9, 9);
    // With a zero determinant the inverse yields the origin, whatever the input or translation.
    singular.InverseTransform(q);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 0);

    DTAffine2D f;
    f.Init(-0.7f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    long a, b, c, d, tx, ty;
    f.Fetch(&a, &b, &c, &d, &tx, &ty);
    // -0.7 · 65536 is about -45875.2; adding a half and truncating toward zero gives -45874, not
    // the nearest integer.
    EXPECT_EQ(a, -45874);
    // Results truncate toward zero on the way back to 16.16.
    DTAffine2D shift;
    shift.Init(1.0f, 0.0f, 0.0f, 1.0f, 1.99999f, -1.99999f);
    CFixedPoint2 z(0, 0);
    shift.Transform(z);
    EXPECT_EQ(z.x, 131071);
    EXPECT_EQ(z.y, -131071);

    COffsetAffine2D o;
    o.Init(2 * 65536, 0, 0, 65536, 100 * 65536, 0, 10 * 65536, 5 * 65536);
    DTAffine2D from;
    from.Init(&o);
    CFixedPoint2 in(13 * 65536, 7 * 65536), fixed = in;
    o.Transform(fixed);
    Vector2D v(13, 7);
    from.Transform(v);
    EXPECT_FLOAT_EQ(v.x, fixed.x / 65536.0f);
    EXPECT_FLOAT_EQ(v.y, fixed.y / 65536.0f);
    // (13, 7) less the offset (10, 5) is (3, 2), which maps to (2 · 3 + 100, 2) = (106, 2).
    // Rescaling about that mapped point must leave its x in place.
    from.SetScaling(2.0f, Vector2D(106, 2));
    Vector2D centre(13, 7);
    from.Transform(centre);
    EXPECT_FLOAT_EQ(centre.x, 106);
}

}  // namespace
