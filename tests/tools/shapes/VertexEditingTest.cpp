#include "tools/shapes/VertexEditing.h"

#include <gtest/gtest.h>

#include "document/undo/UndoPerform.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeWalker.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tools/shapes/ShapeToolFixture.h"

namespace {

using namespace shape_maker;

BPoint At(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3, double t) {
    const double u = 1 - t;
    auto f = [&](double a, double b, double c, double d) {
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    return {SInt32(std::lround(f(p0.x, p1.x, p2.x, p3.x))), SInt32(std::lround(f(p0.y, p1.y, p2.y, p3.y)))};
}

// The segment's point at t follows the displacement while the handles keep their directions.
TEST(MoveCurve, ThePointAtTMovesByTheDragAndHandlesKeepTheirDirections) {
    const BPoint p0 = Px(0, 0), p1 = Px(10, 30), p2 = Px(50, 30), p3 = Px(60, 0), d = Px(2, 5);
    BPoint n1, n2;
    ASSERT_TRUE(move_curve(p0, p1, p2, p3, 0x8000, d, &n1, &n2));
    const BPoint before = At(p0, p1, p2, p3, 0.5), after = At(p0, n1, n2, p3, 0.5);
    EXPECT_NEAR((after.x - before.x) / 65536.0, 2, 0.01);
    EXPECT_NEAR((after.y - before.y) / 65536.0, 5, 0.01);
    // Same directions: cross products with the old handles vanish.
    EXPECT_NEAR(double(n1.x - p0.x) * (p1.y - p0.y) - double(n1.y - p0.y) * (p1.x - p0.x), 0, 1e9 * 4);
    EXPECT_NEAR(double(p3.x - n2.x) * (p3.y - p2.y) - double(p3.y - n2.y) * (p3.x - p2.x), 0, 1e9 * 4);

    // A collapsed first handle: only the second one moves, along itself.
    ASSERT_TRUE(move_curve(p0, p0, p2, p3, 0x8000, Px(0, 4), &n1, &n2));
    EXPECT_TRUE(Same(n1, p0));
    EXPECT_NEAR(double(n2.x - p3.x) * (p2.y - p3.y) - double(n2.y - p3.y) * (p2.x - p3.x), 0, 1e9 * 4);
    // A drag along a chord that the controls cannot take up fails.
    EXPECT_FALSE(move_curve_fixed_wing(p0, Px(30, 0), p3, 0x8000, Px(0, 3), &n1));
}

TEST(MoveCurve, AlmostCollinearAcceptsNearlyParallelOrOpposite) {
    EXPECT_TRUE(almost_collinear(Px(10, 0), Px(10, 4)));
    EXPECT_TRUE(almost_collinear(Px(10, 0), Px(-10, -1)));
    EXPECT_FALSE(almost_collinear(Px(10, 0), Px(10, 6)));
    EXPECT_FALSE(almost_collinear(Px(10, 0), Px(0, 10)));
}

class VertexEditing : public ShapeToolTest {};

// Dragging the middle of a straight segment moves both anchors and the handles next to them.
TEST_F(VertexEditing, AStraightSegmentMovesWhole) {
    shape* s = Add(Polygon({{20, 20}, {80, 20}, {80, 80}, {20, 80}}));
    PointsDrag drag({Px(50, 25), Px(50, 30)});
    BPoint to;
    ASSERT_TRUE(do_curve_move(doc, nullptr, Px(50, 20), drag, &to));
    EXPECT_TRUE(Same(to, Px(50, 30)));
    control_point* cp = shape_points(s);
    EXPECT_TRUE(Same(cp[0].anchor, Px(20, 30)));
    EXPECT_TRUE(Same(cp[1].anchor, Px(80, 30)));
    EXPECT_TRUE(Same(cp[0].c2, Px(80, 30)));
    EXPECT_TRUE(Same(cp[3].c2, Px(20, 30)));  // the incoming handle of point 0
    EXPECT_TRUE(Same(cp[4].anchor, cp[0].anchor));
    undo(false);
    EXPECT_TRUE(Same(shape_points(s)[0].anchor, Px(20, 20)));
    // A closed path of two points: its segment back is moved with it and stays straight.
    shape* two = Add(Polygon({{20, 120}, {80, 120}}));
    PointsDrag down({Px(50, 130)});
    ASSERT_TRUE(do_curve_move(doc, nullptr, Px(50, 120), down, nullptr));
    cp = shape_points(two);
    EXPECT_TRUE(Same(cp[0].anchor, Px(20, 130)));
    EXPECT_TRUE(Same(cp[1].anchor, Px(80, 130)));
    EXPECT_TRUE(Same(cp[0].c2, cp[1].anchor));
    EXPECT_TRUE(Same(cp[1].c2, cp[0].anchor));
    // Off the path nothing happens.
    PointsDrag none({Px(50, 60)});
    EXPECT_FALSE(do_curve_move(doc, nullptr, Px(50, 50), none, nullptr));
}

// A handle drag of a smooth point keeps the opposite handle's length and mirrors its direction;
// with shift the opposite is the exact mirror; with control the point becomes a corner and only
// the dragged handle moves. A press released at once still makes its undo step.
TEST_F(VertexEditing, HandleDragsPreserveMirrorOrCorner) {
    shape* s = Add(Oval(100, 100, 40, 40));
    control_point* cp = shape_points(s);
    cp[1].flags |= kCPSegmentSelected;  // point 1's handles can be hit
    const BPoint a = cp[1].anchor, h = cp[1].c1, opposite = cp[0].c2;
    const double length = std::hypot(opposite.x - a.x, opposite.y - a.y);
    const BPoint target{h.x - 10 * 65536, h.y + 20 * 65536};
    {
        PointsDrag drag({target});
        TestAdvanceTicks(40);
        ASSERT_TRUE(shapes_vertex_down(doc, nullptr, h, WindowOf(h), 0, drag));
    }
    cp = shape_points(s);
    EXPECT_TRUE(Same(cp[1].c1, target));
    EXPECT_NEAR(std::hypot(cp[0].c2.x - a.x, cp[0].c2.y - a.y), length, 65536 * 0.01);
    const double cross = double(cp[0].c2.x - a.x) * (target.y - a.y) - double(cp[0].c2.y - a.y) * (target.x - a.x);
    EXPECT_NEAR(cross / 65536.0 / 65536.0, 0, 0.1);

    const BPoint second{target.x + 10 * 65536, target.y};
    {
        PointsDrag drag({second});
        ASSERT_TRUE(shapes_vertex_down(doc, nullptr, target, WindowOf(target), 0x0200, drag));
    }
    cp = shape_points(s);
    EXPECT_TRUE(Same(cp[0].c2, BPoint{2 * a.x - second.x, 2 * a.y - second.y}));
    const BPoint mirrored = cp[0].c2;
    const BPoint third{second.x, second.y + 8 * 65536};
    {
        PointsDrag drag({third});
        ASSERT_TRUE(shapes_vertex_down(doc, nullptr, second, WindowOf(second), 0x1000, drag));
    }
    cp = shape_points(s);
    EXPECT_TRUE(cp[1].flags & kCPCorner);
    EXPECT_TRUE(Same(cp[0].c2, mirrored));
    EXPECT_TRUE(Same(cp[1].c1, third));
    // Within 30 ticks and 6 pixels nothing moves, but the step is made.
    const int records = Count(&doc->undo_queue);
    {
        PointsDrag drag({BPoint{third.x + 3 * 65536, third.y}});
        ASSERT_TRUE(shapes_vertex_down(doc, nullptr, third, WindowOf(third), 0, drag));
    }
    EXPECT_TRUE(Same(shape_points(s)[1].c1, third));
    EXPECT_EQ(Count(&doc->undo_queue), std::min(records + 1, int(kUndoPoolSize)));
}

// An unselected anchor dragged moves with its own handle and the incoming one.
TEST_F(VertexEditing, AnAnchorDragCarriesItsHandles) {
    shape* s = Add(Oval(100, 100, 40, 40));
    control_point* cp = shape_points(s);
    const BPoint a = cp[0].anchor, c1 = cp[0].c1, in = cp[3].c2;
    PointsDrag drag({BPoint{a.x + 10 * 65536, a.y + 4 * 65536}});
    ASSERT_TRUE(shapes_vertex_down(doc, nullptr, a, WindowOf(a), 0, drag));
    cp = shape_points(s);
    EXPECT_TRUE(Same(cp[0].anchor, BPoint{a.x + 10 * 65536, a.y + 4 * 65536}));
    EXPECT_TRUE(Same(cp[0].c1, BPoint{c1.x + 10 * 65536, c1.y + 4 * 65536}));
    EXPECT_TRUE(Same(cp[3].c2, BPoint{in.x + 10 * 65536, in.y + 4 * 65536}));
    EXPECT_TRUE(cp[0].flags & kCPSelected);
    // A selected anchor is left to the selection tool.
    PointsDrag again({Px(0, 0)});
    EXPECT_FALSE(shapes_vertex_down(doc, nullptr, cp[0].anchor, WindowOf(cp[0].anchor), 0, again));
}

// The corner tool: a click on a handle toggles smooth and corner; a drag out of an anchor that
// ends near it collapses both handles; a click on nothing does nothing.
TEST_F(VertexEditing, TheCornerToolTogglesAndPullsHandles) {
    shape* s = Add(Oval(100, 100, 40, 40));
    control_point* cp = shape_points(s);
    cp[2].flags |= kCPSegmentSelected;
    const BPoint h = cp[2].c1, before_in = cp[1].c2;
    PointsDrag click({});
    ASSERT_TRUE(corner_click(doc, nullptr, h, click, nullptr));
    cp = shape_points(s);
    EXPECT_TRUE(cp[2].flags & kCPCorner);
    EXPECT_TRUE(Same(cp[2].c1, h));
    EXPECT_TRUE(Same(cp[1].c2, before_in));

    const BPoint a = cp[0].anchor;
    PointsDrag pull({BPoint{a.x + 20 * 65536, a.y}, BPoint{a.x + 65536, a.y + 65536}});
    ASSERT_TRUE(corner_click(doc, nullptr, a, pull, nullptr));
    cp = shape_points(s);
    EXPECT_TRUE(Same(cp[0].c1, a));
    EXPECT_TRUE(Same(cp[3].c2, a));
    const int records = Count(&doc->undo_queue);
    PointsDrag nothing({});
    EXPECT_FALSE(corner_click(doc, nullptr, Px(5, 5), nothing, nullptr));
    EXPECT_EQ(Count(&doc->undo_queue), records);
}

// A point's path names its shape by the layers' and members' positions and reads back; damaged
// texts name none.
TEST_F(VertexEditing, ControlPointPathsReadBack) {
    Add(Polygon({{5, 5}, {9, 5}, {9, 9}}));
    shape* outer = Add(WithMember(Oval(100, 100, 40, 40), Oval(100, 100, 10, 10)));
    shape* member = member_shape(outer->members.next);
    const std::string path = control_point_path(member, 2, kHitSecondControl);
    EXPECT_EQ(path, "/1:0;2.3~~");
    shape* s = nullptr;
    short i = 0, code = 0;
    ASSERT_TRUE(interpret_control_point_path(path, &s, &i, &code));
    EXPECT_EQ(s, member);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(code, 3);
    for (const char* bad : {"", ";1.2~", "/1;9.2~", "/1;1.4~", "/1:5;1.2~", "/9;1.1~", "/1;1.2~x", "/1;99999999999.1~", "/2;0.1~", "/0/0;0.1~", ":0;0.1~", "/1:0;2.3"})
        EXPECT_FALSE(interpret_control_point_path(bad, &s, &i, &code)) << bad;
}

class VertexScripts : public ScriptHandlersFile {
protected:
    VertexScripts() : ScriptHandlersFile({proc_curve_move, proc_corner_click, proc_wing_change}) {}
};

TEST_F(VertexScripts, TheirLinesReadBack) {
    EXPECT_EQ(round_trip_script_line(proc_curve_move, kCurveMoveToken, "curve_move fromx 1 fromy 2 tox 3.5 toy 4"),
              "curve_move fromx  1.00000 fromy  2.00000 tox  3.50000 toy  4.00000\n");
    EXPECT_EQ(round_trip_script_line(proc_corner_click, kCornerClickToken,
                                     "corner_click start_x 1 start_y 2 end_x 3 end_y 1e9"),
              "(refused)");
}

}  // namespace
