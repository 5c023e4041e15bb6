#include "tools/shapes/PointSelection.h"

#include <gtest/gtest.h>

#include "document/undo/UndoPerform.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeWalker.h"
#include "tools/shapes/ShapeToolFixture.h"

namespace {

using namespace shape_maker;

class PointSelection : public ShapeToolTest {
protected:
    void Press(const BPoint& p, std::vector<BPoint> drag, UInt32 modifiers = 0) {
        PointsDrag d(std::move(drag));
        shapes_pointer_down(doc, nullptr, p, WindowOf(p), modifiers, d);
    }
};

// A rubber band selects the anchors inside it, and the segment it crosses without an anchor;
// the layer holding them becomes selected and current.
TEST_F(PointSelection, ARubberBandPicksAnchorsAndCrossedSegments) {
    shape* a = Add(Polygon({{20, 20}, {80, 20}, {80, 80}, {20, 80}}));
    shape* b = Add(Polygon({{120, 120}, {180, 120}, {180, 180}}));
    Press(Px(10, 10), {Px(30, 40), Px(90, 30)});
    control_point* cp = shape_points(a);
    EXPECT_TRUE(cp[0].flags & kCPSelected);
    EXPECT_TRUE(cp[1].flags & kCPSelected);
    EXPECT_FALSE(cp[2].flags & kCPSelected);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    EXPECT_EQ(doc->floating_picture, a);

    // A band across the middle of a segment, holding no anchor, selects the segment.
    Press(Px(40, 10), {Px(60, 30)});
    cp = shape_points(a);
    EXPECT_FALSE(cp[0].flags & kCPSelected);
    EXPECT_TRUE(cp[0].flags & kCPSegmentSelected);
    EXPECT_FALSE(cp[1].flags & kCPSegmentSelected);
    // A band of less than 3 pixels picks nothing.
    Press(Px(150, 10), {Px(151, 11)});
    EXPECT_FALSE(any_selected_cpts_in(a));
    EXPECT_FALSE(a->selected);
}

// Dragging a selected anchor moves the selection; shift-clicking it deselects it; a press that
// does not move leaves no undo step.
TEST_F(PointSelection, SelectedPointsDragTogether) {
    shape* s = Add(Polygon({{20, 20}, {80, 20}, {80, 80}, {20, 80}}));
    Press(Px(10, 10), {Px(90, 30)});  // points 0 and 1
    const int records = Count(&doc->undo_queue);
    Press(Px(20, 20), {Px(25, 30), Px(30, 40)});
    control_point* cp = shape_points(s);
    EXPECT_TRUE(Same(cp[0].anchor, Px(30, 40)));
    EXPECT_TRUE(Same(cp[1].anchor, Px(90, 40)));
    EXPECT_TRUE(Same(cp[2].anchor, Px(80, 80)));
    EXPECT_TRUE(Same(cp[0].c2, Px(90, 40)));  // the incoming handle of point 1
    EXPECT_TRUE(Same(cp[4].anchor, cp[0].anchor));
    EXPECT_EQ(Count(&doc->undo_queue), records + 1);
    undo(false);
    EXPECT_TRUE(Same(shape_points(s)[0].anchor, Px(20, 20)));
    redo();

    const int now = Count(&doc->undo_queue);
    Press(Px(30, 40), {Px(31, 41)});  // within the click-or-drag rule: nothing moves
    EXPECT_TRUE(Same(shape_points(s)[0].anchor, Px(30, 40)));
    EXPECT_EQ(Count(&doc->undo_queue), now);

    Press(Px(30, 40), {}, 0x0200);
    EXPECT_FALSE(shape_points(s)[0].flags & kCPSelected);
    EXPECT_TRUE(shape_points(s)[1].flags & kCPSelected);
}

// A click inside a filled shape selects it whole; object mode picks whole shapes by band.
TEST_F(PointSelection, WholeShapesByFillAndByObjectBand) {
    shape* s = Add(Polygon({{20, 20}, {80, 20}, {80, 80}, {20, 80}}));
    s->flags |= kShapeFilled;
    Press(Px(50, 50), {});
    EXPECT_TRUE(all_points_selected(s));
    deselect_all_control_points(doc);
    shape* other = Add(Polygon({{120, 120}, {180, 120}, {180, 180}}));
    PointsDrag band({Px(130, 130)});
    shapes_object_down(doc, nullptr, Px(100, 100), WindowOf(Px(100, 100)), 0, band);
    EXPECT_TRUE(all_points_selected(other));
    EXPECT_FALSE(any_selected_cpts_in(s));
}

// Moving by an offset moves only the selected anchors with their handles.
TEST_F(PointSelection, MovingByAnOffset) {
    shape* s = Add(Polygon({{20, 20}, {80, 20}, {80, 80}}, true));
    shape_points(s)[1].flags |= kCPSelected;
    move_control_points(doc, Px(0, 5));
    control_point* cp = shape_points(s);
    EXPECT_TRUE(Same(cp[1].anchor, Px(80, 25)));
    EXPECT_TRUE(Same(cp[0].c2, Px(80, 25)));
    EXPECT_TRUE(Same(cp[0].anchor, Px(20, 20)));
    EXPECT_TRUE(using_direct_select_tool(16, 0));
    EXPECT_TRUE(using_direct_select_tool(11, 0x0100));
    EXPECT_FALSE(using_direct_select_tool(11, 0));
}

}  // namespace
