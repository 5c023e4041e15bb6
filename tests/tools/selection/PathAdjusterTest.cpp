// The selection adjuster's drags on a document with a window: moves, copies, picks, scales.
#include "tools/selection/PathAdjuster.h"

#include <gtest/gtest.h>

#include <string>

#include "document/DocumentServices.h"
#include "document/canvas/Guides.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionState.h"
#include "tools/selection/SelRectTool.h"
#include "window/display/MacEditArea.h"
#include "window/document/DocumentCreation.h"
#include "window/frame/FrameFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

class PathAdjuster : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        saved_undo_ = undo_services();
        install_selection_undo_services();
        // The undo records' saved paths go with their records.
        DocumentServices s = document_services();
        s.free_frisket_queue = free_frisket_queue;
        install_document_services(&s);
        doc = NewDocument(300, 200);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    void TearDown() override {
        if (doc) delete_all_friskets(doc);
        FrameTest::TearDown();
        // A later test's undo records would copy paths that its documents never free.
        install_undo_services(&saved_undo_);
    }
    UndoServices saved_undo_;
    // A selected rectangle path from (l, t) to (r, b), picture pixels.
    frisket* AddPath(int l, int t, int r, int b) {
        const BPoint pts[4] = {{l << 16, t << 16}, {r << 16, t << 16}, {r << 16, b << 16}, {l << 16, b << 16}};
        frisket* f = make_polygon_frisket(pts, 4);
        if (!f) return nullptr;
        f->flags |= kFrisketSelected;
        if (!doc->friskets.next) initqueue(&doc->friskets);
        insqueue(doc->friskets.previous, &f->link);
        return f;
    }
    DocEvent At(int x, int y, UInt32 modifiers = 0) {
        const Point p{short(y), short(x)};
        Point w;
        doc->edit_area->picture_point_to_window_point(&p, &w);
        return DocEvent(doc->window, WinPoint(w), true, modifiers);
    }
    // A press at a, a move half way and one to b, and the release there.
    long Drag(int ax, int ay, int bx, int by, UInt32 modifiers = 0) {
        const long began = frisket_pointer_down(At(ax, ay, modifiers), true);
        if (began) {
            frisket_pointer_drag(At((ax + bx) / 2, (ay + by) / 2, modifiers));
            frisket_pointer_drag(At(bx, by, modifiers));
            frisket_pointer_up(At(bx, by, modifiers));
        }
        return began;
    }
    long Paths() { return doc->friskets.next ? countqueue(&doc->friskets) : 0; }
    frisket* First() { return frisket_of(doc->friskets.next); }
    // The path at index i of the list (an undo puts copies in place of the paths).
    frisket* Nth(int i) {
        queue* q = doc->friskets.next;
        while (i-- > 0) q = q->next;
        return frisket_of(q);
    }
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(PathAdjuster, ADragOnAPathMovesItAndUndoPutsItBack) {
    frisket* f = AddPath(50, 40, 90, 80);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Drag(60, 40, 75, 50), 1);
    EXPECT_EQ(path_adjuster_state().drag, PathDrag::kNone);
    EXPECT_EQ(First()->bounds.min_x, 65 << 16);
    EXPECT_EQ(First()->bounds.min_y, 50 << 16);
    undo(false);
    EXPECT_EQ(First()->bounds.min_x, 50 << 16);
    EXPECT_EQ(First()->bounds.min_y, 40 << 16);
}

TEST_F(PathAdjuster, AnOptionDragMovesACopyAndItsUndoTakesTheCopyAway) {
    ASSERT_NE(AddPath(50, 40, 90, 80), nullptr);
    EXPECT_EQ(Drag(60, 40, 160, 40, optionKey), 1);
    ASSERT_EQ(Paths(), 2);
    // The source stays where it was, deselected; the copy is selected and moved.
    frisket* source = frisket_of(doc->friskets.next->next);
    frisket* copy = First();
    EXPECT_EQ(source->bounds.min_x, 50 << 16);
    EXPECT_FALSE(source->flags & kFrisketSelected);
    EXPECT_EQ(copy->bounds.min_x, 150 << 16);
    EXPECT_TRUE(copy->flags & kFrisketSelected);
    undo(false);
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(First()->bounds.min_x, 50 << 16);
}

TEST_F(PathAdjuster, ATypedPlaceMovesTheSelectedPathsAsOneStepAndTheFieldsFollowADrag) {
    ASSERT_TRUE(AddPath(50, 40, 90, 80) && AddPath(70, 60, 100, 120) && AddPath(10, 10, 20, 20));
    Nth(2)->flags &= ~kFrisketSelected;
    // The pair starts at (50, 40); a left of 30 moves both by -20 and leaves the other path.
    EXPECT_TRUE(move_selected_paths_to(doc, false, 30 << 16));
    EXPECT_EQ(Nth(0)->bounds.min_x, 30 << 16);
    EXPECT_EQ(Nth(1)->bounds.min_x, 50 << 16);
    EXPECT_EQ(Nth(0)->bounds.min_y, 40 << 16);
    EXPECT_EQ(Nth(2)->bounds.min_x, 10 << 16);
    EXPECT_EQ(*path_place_field(false), 30 << 16);
    EXPECT_TRUE(move_selected_paths_to(doc, true, 5 << 16));
    EXPECT_EQ(Nth(0)->bounds.min_y, 5 << 16);
    EXPECT_EQ(Nth(1)->bounds.min_y, 25 << 16);
    EXPECT_EQ(*path_place_field(true), 5 << 16);
    // Each typed value is one step.
    undo(false);
    EXPECT_EQ(Nth(0)->bounds.min_y, 40 << 16);
    EXPECT_EQ(Nth(0)->bounds.min_x, 30 << 16);
    undo(false);
    EXPECT_EQ(Nth(0)->bounds.min_x, 50 << 16);
    // A drag of 15 right and 10 down: the fields show where the paths went.
    EXPECT_EQ(Drag(60, 40, 75, 50), 1);
    EXPECT_EQ(*path_place_field(false), 65 << 16);
    EXPECT_EQ(*path_place_field(true), 50 << 16);
    // With nothing selected a typed place changes nothing.
    for (int i : {0, 1}) Nth(i)->flags &= ~kFrisketSelected;
    EXPECT_FALSE(move_selected_paths_to(doc, false, 0));
    EXPECT_EQ(Nth(2)->bounds.min_x, 10 << 16);
}

TEST_F(PathAdjuster, ShiftClickTogglesWithoutDraggingAndABandPicksOnlyWhenItIsBigEnough) {
    frisket* f = AddPath(50, 40, 90, 80);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(frisket_pointer_down(At(60, 80, shiftKey), true), 0);
    EXPECT_FALSE(f->flags & kFrisketSelected);
    EXPECT_EQ(f->bounds.min_x, 50 << 16);
    // A band of 2 x 2 pixels picks nothing; one of 20 x 20 touching the path picks it.
    EXPECT_EQ(Drag(150, 150, 152, 152), 1);
    EXPECT_FALSE(f->flags & kFrisketSelected);
    EXPECT_EQ(Drag(95, 85, 75, 65), 1);
    EXPECT_TRUE(f->flags & kFrisketSelected);
}

TEST_F(PathAdjuster, HotspotsScaleRotateAndSkewAsOneUndoStepEach) {
    frisket* f = AddPath(50, 40, 90, 80);
    ASSERT_NE(f, nullptr);
    // The right bottom hotspot dragged 40 right and 20 down: twice as wide and half as tall again.
    EXPECT_EQ(Drag(90, 80, 130, 100), 1);
    EXPECT_EQ(path_adjuster_state().drag, PathDrag::kNone);
    EXPECT_EQ(First()->bounds.min_x, 50 << 16);
    EXPECT_EQ(First()->bounds.max_x, 130 << 16);
    EXPECT_EQ(First()->bounds.max_y, 100 << 16);
    undo(false);
    EXPECT_EQ(First()->bounds.max_x, 90 << 16);
    // With Shift the proportions stay: the box is square, so the taller factor (y) rules both.
    EXPECT_EQ(Drag(90, 80, 100, 120, shiftKey), 1);
    EXPECT_EQ(First()->bounds.max_x, 130 << 16);
    EXPECT_EQ(First()->bounds.max_y, 120 << 16);
    undo(false);
    // Command on a corner turns the path round its centre by a quarter turn: the square is
    // the same square again.
    EXPECT_EQ(Drag(50, 40, 90, 40, cmdKey), 1);
    EXPECT_NEAR(double(First()->bounds.min_x) / 65536, 50, 0.05);
    EXPECT_NEAR(double(First()->bounds.max_y) / 65536, 80, 0.05);
    undo(false);
    // Command on the right middle skews: the right edge goes 10 right and shears 20 down.
    EXPECT_EQ(Drag(90, 60, 100, 80, cmdKey), 1);
    EXPECT_EQ(First()->bounds.max_x, 100 << 16);
    EXPECT_EQ(First()->bounds.max_y, 100 << 16);
    undo(false);
    EXPECT_EQ(First()->bounds.max_x, 90 << 16);
    EXPECT_EQ(First()->bounds.max_y, 80 << 16);
}

TEST_F(PathAdjuster, ScalingABoxWithNoHeightKeepsThatAxis) {
    // A path flat along y: scaling its right bottom hotspot cannot divide by its height.
    frisket* f = AddPath(50, 60, 90, 60);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Drag(90, 60, 130, 90), 1);
    EXPECT_EQ(First()->bounds.max_x, 130 << 16);
    EXPECT_EQ(First()->bounds.min_y, 60 << 16);
    EXPECT_EQ(First()->bounds.max_y, 60 << 16);
}

TEST_F(PathAdjuster, WithNeitherPathsNorASelectionAPressDoesNothing) {
    EXPECT_EQ(frisket_pointer_down(At(60, 60), true), 0);
    EXPECT_EQ(path_adjuster_state().drag, PathDrag::kNone);
}

TEST_F(PathAdjuster, TheRectangleToolPressedInsideTheSelectionMovesItsPathsAndMakesNoRectangle) {
    ToolServices saved = tool_services(), t = saved;
    t.frisket_pointer_down = frisket_pointer_down;
    t.frisket_pointer_drag = frisket_pointer_drag;
    t.frisket_pointer_up = frisket_pointer_up;
    install_tool_services(&t);
    frisket* f = AddPath(50, 40, 90, 80);
    ASSERT_NE(f, nullptr);
    f->flags |= kFrisketRendered;
    change_friskets(doc);
    doc->selection_flags[kSelSelectionActive] = 1;
    SetSelectionMode(2);
    CSelRectTool tool;
    tool.OnMouseDown(At(70, 60));
    EXPECT_TRUE(tool.IsActive());
    tool.OnMouseMove(At(80, 65));
    tool.OnMouseMove(At(90, 70));
    tool.OnMouseUp(At(90, 70));
    EXPECT_FALSE(tool.IsActive());
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(First()->bounds.min_x, 70 << 16);
    EXPECT_EQ(First()->bounds.min_y, 50 << 16);
    // Outside the selection the press starts a rectangle, which replaces the path.
    tool.OnMouseDown(At(200, 150));
    tool.OnMouseMove(At(230, 170));
    tool.OnMouseUp(At(240, 180));
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(First()->bounds.min_x, 200 << 16);
    install_tool_services(&saved);
}

TEST_F(PathAdjuster, ScaleAndSkewHotspotsComeOntoANearGuideOnlyWhileSnapping) {
    ASSERT_NE(doc->guide_info, nullptr);
    ASSERT_TRUE(add_guide_direct(doc, 120 << 16, true));
    doc->guide_info->shown = 1;
    frisket* f = AddPath(50, 40, 90, 80);
    ASSERT_NE(f, nullptr);
    // Each hotspot is let go 3 pixels short of the guide at x 120.
    const struct {
        const char* what;
        int ax, ay, bx, by;
        UInt32 modifiers;
    } drags[] = {
        {"scale from the right bottom", 90, 80, 117, 100, 0},
        {"skew from the right middle", 90, 60, 117, 80, cmdKey},
    };
    for (short snapping : {1, 0}) {
        doc->guide_info->option = snapping;
        for (const auto& d : drags) {
            SCOPED_TRACE(std::string(d.what) + (snapping ? ", snapping" : ", not snapping"));
            EXPECT_EQ(Drag(d.ax, d.ay, d.bx, d.by, d.modifiers), 1);
            EXPECT_NEAR(double(First()->bounds.max_x) / 65536, snapping ? 120 : 117, 0.01);
            undo(false);
            EXPECT_EQ(First()->bounds.max_x, 90 << 16);
        }
    }
}
