#include "editing/shapes/raster/CShape.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr Fixed kOne = 65536;

CFixedPoint2 Px(double x, double y) { return CFixedPoint2(long(x * kOne), long(y * kOne)); }

CShape* Polygon(const std::vector<std::pair<double, double>>& at) {
    auto* s = new CShape;
    s->AddStart();
    s->AddMoveTo(Px(at[0].first, at[0].second));
    for (size_t i = 1; i < at.size(); ++i) s->AddLineTo(Px(at[i].first, at[i].second));
    s->AddEnd();
    return s;
}

std::vector<std::pair<double, double>> Square(double l, double t, double r, double b,
                                              bool clockwise) {
    if (clockwise) return {{l, t}, {r, t}, {r, b}, {l, b}};
    return {{l, t}, {l, b}, {r, b}, {r, t}};
}

TEST(FixedShape, ClosingDropsARepeatedFirstAnchorAndKeepsTheClosingRecord) {
    CShape* s = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->capacity, 5);
    EXPECT_FALSE(s->flags & kCShapeOpen);
    EXPECT_EQ((*s)[4].anchor.x, (*s)[0].anchor.x);
    EXPECT_EQ((*s)[3].c2.y, 0);  // the last segment returns to anchor 0
    EXPECT_EQ(s->bounds.right, 4 * kOne);
    EXPECT_EQ(s->bounds.bottom, 4 * kOne);
    delete s;

    CShape* open = new CShape;
    open->AddStart();
    open->AddMoveTo(Px(0, 0));
    open->AddCurveTo(Px(1, 0), Px(2, 1), Px(2, 2));
    EXPECT_TRUE(open->flags & kCShapeOpen);
    EXPECT_EQ(open->count, 2);
    EXPECT_EQ((*open)[0].flags & kCPSegmentKind, kCPCurve);
    EXPECT_EQ((*open)[0].c2.x, 2 * kOne);
    delete open;
}

TEST(FixedShape, AreaAndOrientationOfBothDirections) {
    CShape* cw = Polygon(Square(0, 0, 10, 4, true));
    CShape* ccw = Polygon(Square(0, 0, 10, 4, false));
    EXPECT_FLOAT_EQ(cw->Area(), 40.0f);
    EXPECT_FLOAT_EQ(ccw->Area(), 40.0f);
    EXPECT_EQ(cw->BoundaryOrientation(), 0);
    EXPECT_EQ(ccw->BoundaryOrientation(), 1);

    CShape rect;
    CBounds b{0, 0, 10 * kOne, 4 * kOne};
    rect.UpdateRectangle(b);
    EXPECT_EQ(rect.BoundaryOrientation(), 0);
    CShape oval;
    oval.UpdateOval(b);
    EXPECT_EQ(oval.BoundaryOrientation(), 0);
    EXPECT_NEAR(oval.Area(), 3.14159 * 5 * 2, 1.0);  // flattened at 1 pixel

    // Orienting to 0 reverses the outline and turns its hole the other way.
    ccw->children.PushBack(Polygon(Square(2, 1, 4, 3, false)));
    ccw->Orient(0);
    EXPECT_EQ(ccw->BoundaryOrientation(), 0);
    EXPECT_EQ(ShapeOf(ccw->children.Begin())->BoundaryOrientation(), 1);
    EXPECT_FLOAT_EQ(ccw->Area(), 40.0f);
    const TControlPoint before = (*cw)[1];
    cw->Orient(0);
    EXPECT_EQ((*cw)[1].anchor.x, before.anchor.x);
    delete cw;
    delete ccw;
}

TEST(FixedShape, InsidePointsFollowNestingAndTheFillRule) {
    CShape* outer = Polygon(Square(0, 0, 30, 30, true));
    CShape* hole = Polygon(Square(5, 5, 25, 25, false));
    hole->children.PushBack(Polygon(Square(10, 10, 20, 20, true)));
    outer->children.PushBack(hole);
    EXPECT_TRUE(outer->PtInside(Px(2, 15)));    // in the ring
    EXPECT_FALSE(outer->PtInside(Px(7, 15)));   // in the hole
    EXPECT_TRUE(outer->PtInside(Px(15, 15)));   // on the island
    EXPECT_FALSE(outer->PtInside(Px(40, 15)));  // outside
    delete outer;

    // Two overlapping outlines of the same turn in one shape: winding 2 is inside, even-odd
    // counts the crossings without sign.
    CShape* twice = new CShape;
    twice->AddStart();
    for (auto [x, y] : Square(0, 0, 10, 10, true)) twice->AddLineTo(Px(x, y));
    for (auto [x, y] : Square(0, 0, 10, 10, true)) twice->AddLineTo(Px(x, y));
    twice->AddEnd();
    EXPECT_TRUE(twice->PtInside(Px(5, 5.5)));
    twice->flags |= kCShapeEvenOdd;
    EXPECT_FALSE(twice->PtInside(Px(5, 5.5)));
    delete twice;

    struct Case {
        BPoint p, b, a;
        short crossing;
    } cases[] = {
        {{0, 5}, {10, 0}, {10, 10}, 1},    // upward edge to the right
        {{0, 5}, {10, 10}, {10, 0}, -1},   // downward
        {{0, 0}, {10, 0}, {10, 10}, 0},    // level with the lower end
        {{0, 10}, {10, 0}, {10, 10}, 1},   // level with the upper end
        {{10, 5}, {10, 0}, {10, 10}, 0},   // on the edge
        {{0, 5}, {10, 5}, {20, 5}, 0},     // horizontal
        {{20, 5}, {10, 0}, {10, 10}, 0},   // edge to the left
        {{5, 5}, {0, 0}, {10, 10}, 0},     // on a slanted edge
        {{4, 5}, {0, 10}, {10, 0}, -1},    // left of a slanted edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        auto s = [](BPoint q) { return BPoint{q.x * kOne, q.y * kOne}; };
        EXPECT_EQ(findcrossing(s(c.p), s(c.b), s(c.a)), c.crossing);
    }
}

TEST(FixedShape, TheEvaluatorFlattensWithinItsDepth) {
    CBezierEvaluator e;
    EXPECT_FALSE(e.Init(CBezierEvaluator::kMaxDepth + 1));
    ASSERT_TRUE(e.Init(9));
    const BPoint a{0, 0}, d{100 * kOne, 0};
    short n;
    BPoint* p;
    e.Evaluate(a, a, d, d, 0x4000);
    e.GetBezier(&n, &p);
    EXPECT_EQ(n, 2);
    e.Evaluate(a, {0, 100 * kOne}, {100 * kOne, 100 * kOne}, d, 0x4000);
    e.GetBezier(&n, &p);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 513);
    EXPECT_EQ(p[n - 1].x, d.x);
    // A tolerance of 0 splits as deep as the depth allows, and no deeper.
    e.Evaluate(a, {0, 100 * kOne}, {100 * kOne, 100 * kOne}, d, 0);
    e.GetBezier(&n, &p);
    EXPECT_EQ(n, 513);
    // A loop whose ends coincide is flat below the top level.
    e.Evaluate(a, {kOne, kOne}, {kOne, kOne}, a, kOne);
    e.GetBezier(&n, &p);
    EXPECT_EQ(n, 5);
}

TEST(FixedShape, StrokedBoundsCopyAndTranslate) {
    CShape* s = Polygon(Square(0, 0, 10, 10, true));
    s->flags |= kCShapeStroked;
    s->strokeWidth = 4 * kOne;
    s->capJoin = 0x20;  // bevel joins
    s->ComputeBounds();
    EXPECT_EQ(s->bounds.left, -2 * kOne);
    EXPECT_EQ(s->bounds.bottom, 12 * kOne);
    // Miter joins within the limit reach the tips, r √2 out along a right corner's bisector.
    CShape* diamond = Polygon({{0, 5}, {5, 0}, {10, 5}, {5, 10}});
    diamond->flags |= kCShapeStroked;
    diamond->strokeWidth = 4 * kOne;
    diamond->ComputeBounds();
    EXPECT_EQ(diamond->bounds.left, -2 * kOne);  // limit 1.0: bevelled
    diamond->miterLimit = 2 * kOne;
    diamond->ComputeBounds();
    EXPECT_NEAR(diamond->bounds.left / double(kOne), -2 * 1.41421, 0.01);
    delete diamond;

    s->children.PushBack(Polygon(Square(1, 1, 3, 3, false)));
    s->children.PushBack(Polygon(Square(5, 5, 7, 7, false)));
    CShape* c = s->Copy();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->children.Count(), 2);
    EXPECT_EQ((*ShapeOf(c->children.Begin()->next))[0].anchor.x, 5 * kOne);
    EXPECT_EQ(c->strokeWidth, 4 * kOne);
    c->Translate(CFixedVector2(kOne, 0));
    EXPECT_EQ((*c)[0].anchor.x, kOne);
    EXPECT_EQ((*c)[4].anchor.x, kOne);
    EXPECT_EQ((*ShapeOf(c->children.Begin()))[0].anchor.x, 2 * kOne);
    EXPECT_EQ((*s)[0].anchor.x, 0);
    delete c;
    delete s;
}

}  // namespace
