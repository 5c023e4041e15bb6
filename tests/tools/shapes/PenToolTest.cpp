#include "tools/shapes/PenTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/ShapeDrag.h"

namespace {

using namespace shape_maker;

// A drag through given picture points.
class PointsDrag : public ShapeDragSource {
public:
    explicit PointsDrag(std::vector<BPoint> points) : points_(std::move(points)) {}
    bool Next(DragSample& s) override {
        if (next_ >= points_.size()) return false;
        s.picture = points_[next_++];
        return true;
    }

private:
    std::vector<BPoint> points_;
    size_t next_ = 0;
};

bool Same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

class PenTool : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentServices services{};
        install_selection_document_services(services);
        install_document_services(&services);
        doc = Doc(200, 200, 0x00FFFFFF);
        const CFixedPoint2 zero{0, 0};
        const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
        doc->transforms.Init(&zero, &zero, 0x10000, unit);
        doc->view_scale = 0x10000;
        bezier_shape = nullptr;
    }
    // A click at (x, y), dragged through the points.
    bool Click(double x, double y, std::vector<BPoint> drag = {}) {
        PointsDrag d(std::move(drag));
        BPoint p2;
        return do_pen_down(doc, nullptr, Px(x, y), Point{0, 0}, d, &p2, true);
    }
    shape* Top() {
        return emptyqueue(&doc->children) ? nullptr : static_cast<shape*>(cruiser::FromLink(doc->children.previous));
    }
    canvas* doc = nullptr;
};

// Clicks and drags draw a closed three-anchor curve: a drag pulls the new point's handle to
// the pointer and mirrors the incoming one; the first point closes the shape; each click is one
// undo step.
TEST_F(PenTool, ClicksAndDragsDrawAClosedCurveOneUndoStepEach) {
    ASSERT_TRUE(Click(20, 20, {Px(30, 10)}));
    shape* s = Top();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kCruiserShape);
    EXPECT_EQ(s->count, 1);
    control_point* cp = shape_points(s);
    EXPECT_EQ(cp[0].flags, kCPSelected | kCPSegmentSelected);  // segment kind 0: the open end
    EXPECT_TRUE(Same(cp[0].c1, Px(30, 10)));
    // Stroked, not filled, as the preferences have it by default.
    EXPECT_EQ(s->flags & (kShapeOpen | kShapeFilled | kShapeStroked), UInt32(kShapeOpen | kShapeStroked));

    ASSERT_TRUE(Click(80, 20));  // a click without a drag: its handles on its anchor
    ASSERT_TRUE(Click(50, 70, {Px(40, 80), Px(30, 90)}));
    ASSERT_EQ(Top(), s);
    cp = shape_points(s);
    ASSERT_EQ(s->count, 3);
    EXPECT_TRUE(Same(cp[1].anchor, Px(80, 20)));
    EXPECT_TRUE(Same(cp[1].c1, Px(80, 20)));
    EXPECT_EQ(cp[1].flags & kCPCorner, 0);
    EXPECT_TRUE(Same(cp[2].c1, Px(30, 90)));
    EXPECT_TRUE(Same(cp[1].c2, Px(70, 50)));  // the mirror of the pointer about (50, 70)
    EXPECT_EQ(cp[0].flags & (kCPSegmentKind | kCPSelected), kCPCurve);
    EXPECT_EQ(cp[2].flags & kCPSelected, kCPSelected);

    ASSERT_TRUE(Click(21, 21, {Px(10, 30)}));  // within the first point's hot spot
    EXPECT_EQ(bezier_shape, nullptr);
    EXPECT_EQ(s->flags & kShapeOpen, 0u);
    EXPECT_EQ(s->flags & kShapeStroked, UInt32(kShapeStroked));
    ASSERT_EQ(s->count, 3);
    cp = shape_points(s);
    EXPECT_TRUE(Same(cp[3].anchor, cp[0].anchor));  // the closing record
    EXPECT_EQ(shape_orientation(s), 1);

    for (int steps = 4; steps > 0; --steps) undo(false);
    EXPECT_TRUE(emptyqueue(&doc->children));
    redo();
    ASSERT_EQ(Top(), s);
    EXPECT_EQ(s->count, 1);
}

// Closing keeps the first handle's length and turns it after the drag; the closing segment's
// incoming handle mirrors the pointer about the first anchor.
TEST_F(PenTool, TheClosingDragTurnsTheFirstHandleAtItsLength) {
    ASSERT_TRUE(Click(50, 50, {Px(60, 50)}));  // first handle 10 to the right
    ASSERT_TRUE(Click(100, 50));
    ASSERT_TRUE(Click(100, 100));
    ASSERT_TRUE(Click(50, 50, {Px(50, 80)}));
    shape* s = Top();
    control_point* cp = shape_points(s);
    // The outline may have been turned round; find the point at (50, 50).
    short first = -1;
    for (short i = 0; i < s->count; ++i)
        if (Same(cp[i].anchor, Px(50, 50))) first = i;
    ASSERT_GE(first, 0);
    // Whichever way the outline runs now, one handle of the point keeps the first handle's
    // length and turned with the drag; the other mirrors the pointer at full distance.
    const short before = first == 0 ? short(s->count - 1) : short(first - 1);
    const BPoint handles[2] = {cp[first].c1, cp[before].c2};
    bool kept = false, mirrored = false;
    for (const BPoint& h : handles) {
        // The length ratio is a truncated 16.16 fraction.
        kept = kept || (std::abs(h.x - Px(50, 60).x) < 16 && std::abs(h.y - Px(50, 60).y) < 16);
        mirrored = mirrored || Same(h, Px(50, 20));
    }
    EXPECT_TRUE(kept);
    EXPECT_TRUE(mirrored);
}

// The last point clicked again becomes a corner; without a drag its handle goes back onto it.
TEST_F(PenTool, TheLastPointClickedAgainBecomesACorner) {
    ASSERT_TRUE(Click(20, 20));
    ASSERT_TRUE(Click(60, 20, {Px(70, 30)}));
    shape* s = Top();
    ASSERT_TRUE(Click(60, 21));
    control_point* cp = shape_points(s);
    ASSERT_EQ(s->count, 2);
    EXPECT_TRUE(Same(cp[1].c1, cp[1].anchor));
    EXPECT_EQ(cp[1].flags & (kCPCorner | kCPSelected | kCPSegmentKind), kCPCorner | kCPSelected);
    EXPECT_TRUE(Same(cp[0].c2, Px(50, 10)));  // the incoming handle stays
}

// A click on another open shape's first point turns that shape round and continues it.
TEST_F(PenTool, AnotherOpenShapesEndIsContinued) {
    shape* other = Polygon({{100, 100}, {150, 100}}, true);
    other->flags |= kShapeStroked;
    shape_bounds(other);
    doc->AppendChild(other);
    ASSERT_TRUE(Click(100, 101));
    ASSERT_TRUE(Click(100, 150));
    ASSERT_EQ(other->count, 3);
    control_point* cp = shape_points(other);
    EXPECT_TRUE(Same(cp[0].anchor, Px(150, 100)));
    EXPECT_TRUE(Same(cp[1].anchor, Px(100, 100)));
    EXPECT_TRUE(Same(cp[2].anchor, Px(100, 150)));
    EXPECT_EQ(countqueue(&doc->children), 1);
}

// Deleting with the last point selected takes it away, down to the layer itself.
TEST_F(PenTool, DeleteBackTakesTheEndPointThenTheLayer) {
    EXPECT_FALSE(delete_last_shapes_point(doc));  // nothing selected
    for (double x : {20.0, 60.0, 100.0}) ASSERT_TRUE(Click(x, 20));
    shape* s = Top();
    ASSERT_TRUE(delete_last_shapes_point(doc));
    ASSERT_EQ(s->count, 2);
    control_point* cp = shape_points(s);
    EXPECT_EQ(cp[1].flags & (kCPSegmentKind | kCPSelected), kCPSelected);
    EXPECT_TRUE(Same(cp[2].anchor, cp[0].anchor));
    ASSERT_TRUE(delete_last_shapes_point(doc));
    ASSERT_TRUE(delete_last_shapes_point(doc));
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_FALSE(delete_last_shapes_point(doc));
    undo(false);
    ASSERT_EQ(Top(), s);
    EXPECT_EQ(s->count, 1);
}

// The pen's cursor names what a click would do.
TEST_F(PenTool, TheCursorTellsAClosingClickFromAContinuingOne) {
    for (double x : {20.0, 60.0, 100.0}) ASSERT_TRUE(Click(x, 20));
    EXPECT_EQ(set_shapes_cursor(doc, Px(20, 20)), kPenCloseCursor);
    EXPECT_EQ(set_shapes_cursor(doc, Px(100, 20)), kPenContinueCursor);
    EXPECT_EQ(set_shapes_cursor(doc, Px(150, 150)), kPenCursor);
    // An open shape's end inside a group closed in the layers palette is not offered; opened,
    // it is.
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
    doc->AppendChild(group);
    shape* inside = Polygon({{120, 120}, {170, 120}}, true);
    shape_bounds(inside);
    group->AppendChild(inside);
    EXPECT_EQ(set_shapes_cursor(doc, Px(170, 120)), kPenCursor);
    group->group_open = 1;
    EXPECT_EQ(set_shapes_cursor(doc, Px(170, 120)), kPenContinueCursor);
}

class PenScripts : public ScriptHandlersFile {
protected:
    PenScripts() : ScriptHandlersFile({proc_shape_dig, proc_delete_back}) {}
};

TEST_F(PenScripts, PenPointsReadBackAndValuesBeyondFixedFail) {
    EXPECT_EQ(round_trip_script_line(proc_shape_dig, kPenPointToken,
                                     "pen_point p1x 10.5 p1y 3.25 p2x 0 p2y 32767.99998"),
              "pen_point p1x 10.50000 p1y  3.25000 p2x  0.00000 p2y 32767.99998\n");
    EXPECT_EQ(round_trip_script_line(proc_shape_dig, kPenPointToken, "pen_point p1x 40000 p1y 0 p2x 0 p2y 0"),
              "(refused)");
    EXPECT_EQ(round_trip_script_line(proc_shape_dig, kPenPointToken, "pen_point p1x 1 p1y 0 p2x 0"),
              "(refused)");
    EXPECT_EQ(round_trip_script_line(proc_delete_back, kDeleteBackToken, "delete_back"), "delete_back\n");
}

}  // namespace
