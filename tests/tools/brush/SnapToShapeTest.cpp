// Brush points following a shape's outline: reach, the neighbourhood searched after a snap,
// closed and open outlines, curves, and segments of no length.
#include <gtest/gtest.h>

#include <cmath>

#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "tools/brush/SnapToShape.h"

namespace {

using namespace Vexlo::Lumivar::Tools;
using namespace shape_maker;

shape* g_under = nullptr;

class SnapShape : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(init_bez());
        SnapToShapeServices s;
        s.shape_at = [](canvas*, const long*) { return g_under; };
        install_snap_to_shape_services(&s);
        SnapToShape::ResetSnapShape();
        SnapToShape::m_pPreferredShape = nullptr;
        SnapToShape::m_bNeedDrawStart = 0;
    }
    void TearDown() override {
        install_snap_to_shape_services(nullptr);
        SnapToShape::ResetSnapShape();
        SnapToShape::m_pPreferredShape = nullptr;
        g_under = nullptr;
        for (shape* s : made) dispose_cruiser(s);
    }
    shape* Keep(shape* s) {
        made.push_back(s);
        return s;
    }
    static BrushSavePnt At(double x, double y) {
        BrushSavePnt p{};
        const BPoint b = Px(x, y);
        p.h = b.x;
        p.v = b.y;
        return p;
    }
    std::vector<shape*> made;
};

TEST_F(SnapShape, PointsWithinReachMoveOntoTheOutlineOthersAreReported) {
    // A thin closed bar: top edge y = 100, bottom y = 110.
    g_under = Keep(Polygon({{100, 100}, {200, 100}, {200, 110}, {100, 110}}));
    struct Case {
        double x, y;
        bool snaps;
        double to_x, to_y;
    };
    for (const Case& c : {Case{150, 90, true, 150, 100}, Case{150, 81, true, 150, 100},
                          Case{215, 105, true, 200, 105}, Case{150, 75, false, 150, 75}}) {
        SnapToShape::m_bNeedDrawStart = 0;
        BrushSavePnt p = At(c.x, c.y);
        EXPECT_EQ(SnapToShape::Begin(p, true), c.snaps) << c.x << "," << c.y;
        EXPECT_NEAR(p.h / 65536.0, c.to_x, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(p.v / 65536.0, c.to_y, 1e-3) << c.x << "," << c.y;
        EXPECT_EQ(SnapToShape::m_bNeedDrawStart, c.snaps ? 0 : 1);
    }
    // Snapping off: the point is left alone and accepted.
    BrushSavePnt p = At(150, 75);
    EXPECT_TRUE(SnapToShape::Begin(p, false));
    EXPECT_EQ(p.v, 75 << 16);
}

TEST_F(SnapShape, AfterASnapOnlyTheNeighbouringSegmentsAreSearched) {
    g_under = Keep(Polygon({{100, 100}, {200, 100}, {200, 110}, {100, 110}}));
    BrushSavePnt p = At(150, 95);
    ASSERT_TRUE(SnapToShape::Begin(p, true));
    EXPECT_EQ(SnapToShape::m_nCurrentPoint, 0);
    // Nearer the bottom edge (segment 2), but the stroke stays on the top one.
    p = At(150, 108);
    ASSERT_TRUE(SnapToShape::Move(p, true));
    EXPECT_EQ(p.v, 100 << 16);
    // Around segment 0 of a closed outline the last segment (the left edge) is searched too.
    p = At(95, 105);
    ASSERT_TRUE(SnapToShape::Move(p, true));
    EXPECT_EQ(SnapToShape::m_nCurrentPoint, 3);
    EXPECT_EQ(p.h, 100 << 16);
    // The end snaps and forgets the shape; a fresh search would reach the bottom edge.
    p = At(150, 108);
    ASSERT_TRUE(SnapToShape::End(p, true));
    EXPECT_EQ(SnapToShape::m_pShape, nullptr);
    p = At(150, 108);
    ASSERT_TRUE(SnapToShape::Begin(p, true));
    EXPECT_EQ(p.v, 110 << 16);
}

TEST_F(SnapShape, AnOpenOutlineStopsAtItsEnds) {
    // Open: three segments, none closing back from (100, 110) to (100, 100).
    g_under = Keep(Polygon({{100, 100}, {200, 100}, {200, 110}, {100, 110}}, true));
    BrushSavePnt p = At(95, 105);
    ASSERT_TRUE(SnapToShape::Begin(p, true));
    // Onto the top edge's end, not the missing left edge (which a closed outline gives).
    EXPECT_EQ(SnapToShape::m_nCurrentPoint, 0);
    EXPECT_EQ(p.h, 100 << 16);
    EXPECT_EQ(p.v, 100 << 16);
}

TEST_F(SnapShape, CurvesAndSegmentsOfNoLength) {
    g_under = Keep(Oval(300, 300, 100, 60));
    BrushSavePnt p = At(300, 230);  // 10 above the top of the oval
    ASSERT_TRUE(SnapToShape::Begin(p, true));
    EXPECT_NEAR(p.v / 65536.0, 240, 0.6);
    EXPECT_NEAR(p.h / 65536.0, 300, 3.0);
    // Ends that coincide give that end, wherever the point is.
    const BPoint a = Px(10, 10);
    const BPoint q = SnapToShape::GetClosestPointSegment(a, a, Px(14, 13));
    EXPECT_EQ(q.x, a.x);
    EXPECT_EQ(q.y, a.y);
    EXPECT_EQ(SnapToShape::GetDistance(Px(0, 0), Px(3, 4)), 5 << 16);
    EXPECT_EQ(SnapToShape::AdjustControlPointIndex(-1, 4), 3);
    EXPECT_EQ(SnapToShape::AdjustControlPointIndex(4, 4), 0);
    // Without a shape nothing snaps.
    g_under = nullptr;
    p = At(300, 230);
    EXPECT_FALSE(SnapToShape::Begin(p, true));
}

}  // namespace
