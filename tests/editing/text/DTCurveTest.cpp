#include "editing/text/DTCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "editing/shapes/RenderPng.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"

namespace {

bool Near(const Vector2D& a, const Vector2D& b, float tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

Point P(int x, int y) { return Point{short(y), short(x)}; }

// A packed curve of the given segments (six coordinates and a kind each).
std::vector<char> Packed(SInt32 n, float angle, float position, const std::vector<float>& values,
                         const std::vector<SInt32>& kinds) {
    std::vector<char> out;
    auto be = [&](UInt32 v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
    };
    auto f = [&](float v) {
        UInt32 b;
        std::memcpy(&b, &v, 4);
        be(b);
    };
    be(UInt32(n));
    f(angle);
    f(position);
    for (size_t i = 0; i < kinds.size(); ++i) {
        for (int k = 0; k < 6; ++k) f(values[i * 6 + size_t(k)]);
        be(UInt32(kinds[i]));
    }
    return out;
}

// A straight path of one segment from (0, 0) to (100, 0).
void Straight(DTCurveTransformation& c) {
    const std::vector<char> bytes = Packed(1, 0, 0, {33, 0, 66, 0, 100, 0}, {1});
    const char* cursor = bytes.data();
    ASSERT_TRUE(c.UnpackData(cursor, long(bytes.size()), false));
}

TEST(CurvePath, TheDefaultArchIsSampledFromALengthOfOne) {
    DTCurveTransformation c;
    const DTCurveSegment* s = c.Sampling();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->Count(), 10);
    EXPECT_EQ(s->lengths[0], 1.0f);
    EXPECT_TRUE(Near(s->points.back(), Vector2D(200, 0)));
    EXPECT_EQ(c.Displayed().segments[0].lastSample, s->Count() - 1);
    for (long i = 0; i < s->Count(); ++i) {
        EXPECT_NEAR(s->tangents[size_t(i)].GetNorm(), 1.0f, 1e-4f) << i;
        EXPECT_LE(s->points[size_t(i)].y, 0.0f) << "it bulges toward negative y";
    }
    // Curve mode 0 only moves by the start; so does any mode on a path with no segments.
    Vector2D out;
    c.MoveBezier(Vector2D(10, 20));
    c.Transform(Vector2D(3, 4), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(13, 24)));
    // u = 0 at text position 0 lies one unit of arc length before the start.
    c.SetCurveMode(3);
    c.Transform(Vector2D(0, 0), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(10, 20) - s->tangents[0], 0.25f));
}

// Along a straight path: the arc length from the text position, the normal for mode 3, the
// glyph direction for mode 1, the rigid frame for mode 2, and straight on past either end.
TEST(CurvePath, PointsBendAlongTheCurveInEachMode) {
    DTCurveTransformation c;
    Straight(c);
    Vector2D out;
    c.SetCurveMode(3);
    c.Transform(Vector2D(50, 10), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(49, 10)));
    c.Transform(Vector2D(150, 0), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(149, 0))) << "past the end along the last tangent";
    c.Transform(Vector2D(-20, 0), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(-21, 0))) << "before the start";
    c.SetTextPos(0.5f);
    c.Transform(Vector2D(0, 0), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(49.5f, 0)));
    c.SetTextPos(0);
    c.SetCurveMode(1);
    c.SetRotationAngle(90);
    c.Transform(Vector2D(50, 10), out, Vector2D(0, 0));
    EXPECT_TRUE(Near(out, Vector2D(49 + 10 * std::sin(6.283f / 4), 10 * std::cos(6.283f / 4))));
    c.SetCurveMode(2);
    c.Transform(Vector2D(52, 3), out, Vector2D(50, 0));
    EXPECT_TRUE(Near(out, Vector2D(51, 3)));

    // Turned by a quarter turn the path runs up the screen (counter-clockwise on screen).
    ASSERT_TRUE(c.RotateCurve(std::acos(-1.0) / 2));
    EXPECT_TRUE(Near(c.Displayed().segments[0].end, Vector2D(0, -100), 1e-2f));
    EXPECT_TRUE(Near(c.Base().segments[0].end, Vector2D(100, 0)));
}

TEST(CurvePath, TurnsWrapOnceAndJustificationSetsThePosition) {
    DTCurveTransformation c;
    EXPECT_TRUE(c.RotateCurve(7.0));
    EXPECT_EQ(c.CurveAngle(), 0.7168145f);
    EXPECT_TRUE(c.ResetCurveRotation());
    EXPECT_FALSE(c.ResetCurveRotation());
    EXPECT_TRUE(c.RotateCurve(-0.5));
    EXPECT_EQ(c.CurveAngle(), float(double(6.2831855f) - 0.5));
    EXPECT_FALSE(c.RotateCurve(0.0));
    for (auto [j, want] : {std::pair<UInt8, float>{0, 0}, {1, 0.5f}, {2, 1}, {255, 1}}) {
        c.SetJustification(j);
        EXPECT_EQ(c.GetTextPos(), want) << int(j);
    }
    EXPECT_FALSE(c.SetTextPos(1));
    EXPECT_TRUE(c.SetCurveMode(2));
    EXPECT_FALSE(c.SetCurveMode(2));
}

// A path moved with its text stays there when it is turned or reset afterwards: its unturned
// form moves along.
TEST(CurvePath, AMovedPathStaysWhereItWasPutWhenTurnedOrReset) {
    DTCurveTransformation c;
    c.MoveBezier(Vector2D(40, 50));
    ASSERT_TRUE(c.RotateCurve(0.5));
    EXPECT_TRUE(Near(c.Displayed().start, Vector2D(40, 50)));
    EXPECT_TRUE(Near(c.Base().start, Vector2D(40, 50)));
    EXPECT_TRUE(Near(c.Base().segments[0].end, Vector2D(240, 50)));
    ASSERT_TRUE(c.ResetCurveRotation());
    EXPECT_TRUE(Near(c.Displayed().segments[0].end, Vector2D(240, 50)));
    c.MoveBezier(Vector2D(10, 20));
    ASSERT_TRUE(c.ResetCurve());
    EXPECT_TRUE(Near(c.Displayed().start, Vector2D(10, 20)));
    EXPECT_TRUE(Near(c.Displayed().segments[0].end, Vector2D(210, 20)));
}

TEST(CurvePath, PackedCurvesReadBackEqualAndBadOnesAreRefused) {
    DTCurveTransformation c;
    c.SetCurveMode(3);
    c.RotateCurve(0.3);
    c.AddBezierPoint(P(300, 40));  // a second segment, of kind 1
    c.SetTextPos(0.25f);
    c.MoveBezier(Vector2D(40, 50));
    std::vector<char> bytes(size_t(c.GetPackedSize()));
    ASSERT_EQ(bytes.size(), 12u + 28u * 2u);
    char* w = bytes.data();
    c.PackData(w);
    EXPECT_EQ(w, bytes.data() + bytes.size());

    DTCurveTransformation back;
    const char* r = bytes.data();
    ASSERT_TRUE(back.UnpackData(r, long(bytes.size()), false));
    EXPECT_EQ(r, bytes.data() + bytes.size());
    EXPECT_EQ(back.CurveAngle(), c.CurveAngle());
    EXPECT_EQ(back.GetTextPos(), 0.25f);
    ASSERT_EQ(back.Base().Count(), 2);
    for (long i = 0; i < 2; ++i) {
        const DTBezier &a = c.Base().segments[size_t(i)], &b = back.Base().segments[size_t(i)];
        const Vector2D s = c.Base().start;
        EXPECT_TRUE(Near(b.c1, a.c1 - s) && Near(b.c2, a.c2 - s) && Near(b.end, a.end - s)) << i;
        EXPECT_EQ(b.kind, a.kind);
    }
    EXPECT_TRUE(Near(back.Displayed().start, Vector2D(0, 0)));

    // Refused, with the path and the cursor as they were: a negative count, a count past the
    // bytes, a value that is no number, too few bytes for the header.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<char>> bad = {
        Packed(-1, 0, 0, {}, {}), Packed(3, 0, 0, {1, 2, 3, 4, 5, 6}, {1}),
        Packed(0x7FFFFFFF, 0, 0, {}, {}), Packed(1, 0, 0, {1, nan, 3, 4, 5, 6}, {1}),
        Packed(0, nan, 0, {}, {}), std::vector<char>(8, 0)};
    for (const std::vector<char>& b : bad) {
        const char* cursor = b.data();
        EXPECT_FALSE(back.UnpackData(cursor, long(b.size()), false));
        EXPECT_EQ(cursor, b.data());
        EXPECT_EQ(back.Base().Count(), 2);
    }
    const std::vector<char> empty = Packed(0, 0, 0, {}, {});
    const char* cursor = empty.data();
    ASSERT_TRUE(back.UnpackData(cursor, long(empty.size()), false));
    EXPECT_EQ(cursor, empty.data() + 12);
    EXPECT_EQ(back.Displayed().Count(), 0);
    EXPECT_EQ(back.Sampling()->Count(), 1);
}

TEST(CurvePath, SamplingEndsOnDegenerateAndHugeCurves) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const std::vector<float>& v : {std::vector<float>{0, 0, 0, 0, 0, 0},
                                        std::vector<float>{1e30f, -1e30f, -1e30f, 1e30f, 1, 1},
                                        std::vector<float>{inf, 0, 0, 0, 5, 5}}) {
        DTCurve curve{{0, 0}, {DTBezier{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, 0, 1}}};
        DTCurveSegment s(curve, 0.5f);
        EXPECT_LE(s.Count(), 1 + (1L << DTCurveSegment::kMaxDepth));
        EXPECT_EQ(curve.segments[0].lastSample, s.Count() - 1);
    }
}

TEST(CurveHandles, HitsFavourTheLastAddedWithinTheScaledTolerance) {
    DTCurveTransformation c;
    c.ClearHandles();
    c.AddHandle(7, P(100, 100), 0);
    EXPECT_EQ(c.FindHandle(P(90, 110)), 7);
    EXPECT_EQ(c.FindHandle(P(89, 100)), -1);
    c.fScale = 0.05f;
    EXPECT_EQ(c.FindHandle(P(101, 99)), 7);
    EXPECT_EQ(c.FindHandle(P(102, 100)), -1);
    c.AddHandle(8, P(100, 100), 0);
    EXPECT_EQ(c.FindHandle(P(100, 100)), 8);
    c.RemoveHandle(8);
    EXPECT_EQ(c.FindIndex(8), -1);
}

// A path of two segments with its middle anchor smooth, unturned and at its base start, so
// that the base and the displayed curves agree point for point.
struct TwoSegments {
    TwoSegments() {
        const std::vector<char> bytes =
            Packed(2, 0, 0, {20, -30, 80, -30, 100, 0, 120, 30, 180, 30, 200, 0}, {1, 1});
        const char* cursor = bytes.data();
        EXPECT_TRUE(c.UnpackData(cursor, long(bytes.size()), false));
        c.SetCurveMode(3);
    }
    void ExpectBaseFollows() const {
        const DTCurve &d = c.Displayed(), &b = c.Base();
        ASSERT_EQ(d.Count(), b.Count());
        EXPECT_TRUE(Near(d.start, b.start));
        for (long i = 0; i < d.Count(); ++i) {
            const DTBezier &x = d.segments[size_t(i)], &y = b.segments[size_t(i)];
            EXPECT_TRUE(Near(x.c1, y.c1) && Near(x.c2, y.c2) && Near(x.end, y.end)) << i;
            EXPECT_EQ(x.kind, y.kind) << i;
        }
    }
    DTCurveTransformation c;
};

TEST(CurveHandles, DraggingKeepsSmoothAnchorsSmoothAndTheBaseFollows) {
    TwoSegments t;
    DTCurveTransformation& c = t.c;
    ASSERT_TRUE(c.SelectBezierPoint(1));
    EXPECT_FALSE(c.SelectBezierPoint(1));
    EXPECT_FALSE(c.SelectBezierPoint(4)) << "n + 1";
    EXPECT_EQ(c.GetSelectedPoint(), 1);
    ASSERT_EQ(c.Handles().size(), 5u) << "three anchors and the selected one's two arms";
    EXPECT_EQ(c.FindHandle(P(80, -30)), 3);  // incoming arm, n + 1
    EXPECT_EQ(c.FindHandle(P(120, 30)), 4);  // outgoing arm, n + 2
    EXPECT_FALSE(c.MoveHandle(4, P(120, 30), false, false)) << "already there";

    // The outgoing arm turned and lengthened: the incoming arm points the other way, its own
    // length (about 36) kept.
    ASSERT_TRUE(c.MoveHandle(4, P(100, 60), false, false));
    const DTBezier& a = c.Displayed().segments[0];
    EXPECT_TRUE(Near(c.Displayed().segments[1].c1, Vector2D(100, 60)));
    EXPECT_TRUE(Near(a.c2, Vector2D(100, -std::sqrt(20.0f * 20 + 30 * 30)), 1e-3f));
    t.ExpectBaseFollows();
    // With constrain both arms become equal.
    ASSERT_TRUE(c.MoveHandle(4, P(130, 10), true, false));
    EXPECT_TRUE(Near(c.Displayed().segments[0].c2, Vector2D(70, -10)));
    // Toggled to a corner, the other arm stays.
    ASSERT_TRUE(c.MoveHandle(3, P(90, -40), false, true));
    EXPECT_EQ(c.GetSelectedBezierKind(), kBezierCorner);
    EXPECT_TRUE(Near(c.Displayed().segments[1].c1, Vector2D(130, 10)));
    // Lined up again when made smooth.
    ASSERT_TRUE(c.SetSelectedBezierKind(kBezierSmooth));
    EXPECT_FALSE(c.SetSelectedBezierKind(kBezierSmooth));
    const Vector2D u = c.Displayed().segments[1].c1 - Vector2D(100, 0),
                   w = c.Displayed().segments[0].c2 - Vector2D(100, 0);
    EXPECT_NEAR(Determinant(u, w), 0, 1e-2f);
    t.ExpectBaseFollows();

    // An anchor carries its arms.
    ASSERT_TRUE(c.MoveHandle(2, P(210, 10), false, false));
    EXPECT_TRUE(Near(c.Displayed().segments[1].c2, Vector2D(190, 40)));
    t.ExpectBaseFollows();
    // Anchor 0 with the whole-text flag moves the whole path, its unturned form along.
    c.SetMoveCurveTextFlag(true);
    const DTCurve before = c.Base();
    ASSERT_TRUE(c.MoveHandle(0, P(5, 7), false, false));
    EXPECT_TRUE(Near(c.Displayed().segments[1].end, Vector2D(215, 17)));
    EXPECT_TRUE(Near(c.Base().segments[1].end, before.segments[1].end + Vector2D(5, 7)));
    EXPECT_TRUE(Near(c.Base().start, before.start + Vector2D(5, 7)));
}

TEST(CurveHandles, AnchorsAreAddedOnAndOffTheCurveAndRemoved) {
    TwoSegments t;
    DTCurveTransformation& c = t.c;
    EXPECT_EQ(c.AddBezierPoint(P(100, 2)), -1) << "on the middle anchor's handle";
    // Off the curve: a segment whose first arm mirrors the last arm about the old end.
    EXPECT_EQ(c.AddBezierPoint(P(260, 60)), 3);
    const DTBezier& added = c.Displayed().segments[2];
    EXPECT_TRUE(Near(added.c1, Vector2D(220, -30)));
    EXPECT_TRUE(Near(added.c2, Vector2D(240, 15)));
    EXPECT_EQ(added.kind, kBezierSmooth);
    t.ExpectBaseFollows();
    ASSERT_TRUE(c.RemoveBezierPoint(3));
    EXPECT_EQ(c.Displayed().Count(), 2);

    // On the curve: split there without changing its shape.
    const std::vector<Vector2D> old = c.Sampling()->points;
    const DTCurveSegment* s = c.Sampling();
    const Vector2D on = s->points[size_t(s->Count() / 4)];
    const int k = c.AddBezierPoint(P(int(std::lround(on.x)), int(std::lround(on.y))));
    EXPECT_EQ(k, 1);
    EXPECT_EQ(c.Displayed().Count(), 3);
    t.ExpectBaseFollows();
    for (const Vector2D& p : c.Sampling()->points) {
        float best = 1e9f;
        for (size_t i = 0; i + 1 < old.size(); ++i) {
            const Vector2D d = old[i + 1] - old[i], e = p - old[i];
            const float len2 = d.GetSqrNorm();
            const float f = len2 > 0 ? std::fmax(0, std::fmin(1, (e.x * d.x + e.y * d.y) / len2)) : 0;
            best = std::fmin(best, (e - d * f).GetNorm());
        }
        EXPECT_LT(best, 1.0f);
    }

    // Removing anchor 0 makes anchor 1 the start; the last anchor of one segment leaves none.
    const Vector2D second = c.Displayed().segments[0].end;
    ASSERT_TRUE(c.RemoveBezierPoint(0));
    EXPECT_TRUE(Near(c.Displayed().start, second));
    while (c.Displayed().Count() > 1) ASSERT_TRUE(c.RemoveBezierPoint(1));
    ASSERT_TRUE(c.RemoveBezierPoint(1));
    EXPECT_EQ(c.Displayed().Count(), 0);
    EXPECT_FALSE(c.RemoveBezierPoint(0));
    // On a path with no segments a point adds a straight segment with its arms at the thirds.
    EXPECT_EQ(c.AddBezierPoint(P(int(second.x) + 90, int(second.y))), 1);
    EXPECT_TRUE(Near(c.Displayed().segments[0].c1, second + Vector2D(30, 0), 0.7f));
    t.ExpectBaseFollows();
}

TEST(CurveHandles, ThePathIsDrawnWithItsPolygonAndHandles) {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    MakeSharedBezierEvaluator();
    TwoSegments t;
    DTCurveTransformation& c = t.c;
    c.MoveBezier(Vector2D(20, 60));
    c.SelectBezierPoint(1);
    CRect whole(0, 0, 120, 240);
    CPicture picture(&whole);
    CPixel white;
    white.Put(0x00FFFFFF);
    picture.Fill(white);
    DTAffine2D view;
    view.InitIdent();
    ASSERT_TRUE(c.RenderBezierIntoPicture(&picture, whole, view));
    SaveRender("curve-path-handles", picture);
    auto at = [&](int x, int y) { return picture.RowPointer(short(y))[x].Get() & 0xFFFFFF; };
    EXPECT_EQ(at(20, 60), 0x0000FFu) << "the start anchor's square";
    EXPECT_EQ(at(120, 60), 0x0000FFu) << "the middle anchor's square";
    EXPECT_EQ(at(100, 30), 0x0000FFu) << "the incoming arm's square";
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    DTBounds b;
    c.BezierPictureBounds(b, 1);
    EXPECT_LE(b.left, 18);
    EXPECT_GE(b.right, 222);
    c.SetCurveMode(0);
    c.BezierPictureBounds(b, 1);
    EXPECT_TRUE(b.Null());
}

}  // namespace
