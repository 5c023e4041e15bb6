// The lasso and polygon selection tools taking presses, drags, moves, double clicks and keys in
// a live document window.
#include "tools/selection/LassoTool.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/tablet/TabletEvents.h"
#include "scripts/ScriptTestSupport.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/QuickCurve.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditWindow.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

class LassoTool : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        DocumentServices d = document_services();
        install_selection_document_services(d);
        install_document_services(&d);
        install_tool_edit_window_services();
        register_lasso_tools();
        // Every drag of a stroke is a sample.
        SetMouseCoalescingEnabled(false);
        SetSelectionMode(2);
        Open(120, 80);
        CToolSelector::Instance().SetNewTool(1);
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(kLassoTool, nullptr);
        CToolSelector::RegisterToolClass(kPolygonTool, nullptr);
        install_edit_window_services(nullptr);
        SetMouseCoalescingEnabled(true);
        LiveEditArea::TearDown();
    }
    Point Global(short x, short y) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        return Point{short(w.v + kTop), short(w.h + kLeft)};
    }
    void Click(short x, short y, UInt32 mods = 0) {
        const Point p = Global(x, y);
        Mouse(kEventMouseDown, p.h, p.v, mods);
        Mouse(kEventMouseUp, p.h, p.v, mods);
        Settle();
    }
    // A move with the button up, as the document window hands it on.
    void Move(short x, short y) {
        const Point p = Global(x, y);
        Tool()->OnMouseMove(DocEvent(window, WinPoint(p), false, 0));
    }
    void Stroke(std::initializer_list<Point> points, UInt32 mods = 0) { StrokeAlong(points, mods); }
    // A press at the first point, drags through the others and the release at the last.
    void StrokeAlong(const std::vector<Point>& points, UInt32 mods = 0) {
        const Point a = Global(points.front().h, points.front().v);
        Mouse(kEventMouseDown, a.h, a.v, mods);
        Point last = a;
        for (size_t i = 1; i < points.size(); ++i) {
            last = Global(points[i].h, points[i].v);
            Mouse(kEventMouseDragged, last.h, last.v, mods);
        }
        Mouse(kEventMouseUp, last.h, last.v, mods);
        Settle();
    }
    bool Selected(short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, y, x, 1, &v);
        return (v >> 24) < 128;
    }
    CLassoTool* Tool() { return dynamic_cast<CLassoTool*>(CToolSelector::GetCurrentTool()); }
};

// Points as (x, y).
Point P(short x, short y) { return Point{y, x}; }

TEST_F(LassoTool, AFreehandLassoSelectsWhatItEnclosesOnReleaseAndUndoes) {
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kLassoTool), kLassoTool);
    Stroke({P(20, 20), P(60, 20), P(60, 60), P(20, 60)});
    EXPECT_FALSE(Tool()->IsDrawing());
    EXPECT_TRUE(Selected(40, 40));
    EXPECT_FALSE(Selected(70, 70));
    EXPECT_FALSE(Selected(10, 40));
    EXPECT_TRUE(is_selection(doc, nullptr));
    undo(false);
    EXPECT_FALSE(is_selection(doc, nullptr));
    // Shift adds a second outline to the first.
    Stroke({P(20, 20), P(60, 20), P(60, 60), P(20, 60)});
    Stroke({P(70, 10), P(110, 10), P(110, 30), P(70, 30)}, 0x0200);
    EXPECT_TRUE(Selected(40, 40));
    EXPECT_TRUE(Selected(90, 20));
}

// A rectangle drawn fast, a few samples a side, and let go where it began: the selection is the
// rectangle, its corners square and its edges straight, within a pixel of the samples.
TEST_F(LassoTool, AFreehandLassoFollowsThePathDrawnThroughItsCorners) {
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kLassoTool), kLassoTool);
    constexpr short kL = 10, kT = 10, kR = 110, kB = 70, kSides = 5;
    std::vector<Point> path;
    auto side = [&](short x0, short y0, short x1, short y1) {
        for (short i = 0; i < kSides; ++i)
            path.push_back(
                P(short(x0 + (x1 - x0) * i / kSides), short(y0 + (y1 - y0) * i / kSides)));
    };
    side(kL, kT, kR, kT);
    side(kR, kT, kR, kB);
    side(kR, kB, kL, kB);
    side(kL, kB, kL, kT);
    path.push_back(P(kL, kT));
    StrokeAlong(path);
    ASSERT_TRUE(is_selection(doc, nullptr));
    // Two pixels in from each corner and each edge's samples, and two pixels out.
    for (const Point& p : path) {
        const short in_x = short(p.h == kL ? kL + 2 : p.h == kR ? kR - 2 : p.h);
        const short in_y = short(p.v == kT ? kT + 2 : p.v == kB ? kB - 2 : p.v);
        EXPECT_TRUE(Selected(in_x, in_y)) << "inside (" << in_x << ", " << in_y << ")";
    }
    for (short x = kL - 2; x <= kR + 2; x += 4) {
        EXPECT_FALSE(Selected(x, kT - 2)) << "above at " << x;
        EXPECT_FALSE(Selected(x, kB + 2)) << "below at " << x;
    }
    for (short y = kT - 2; y <= kB + 2; y += 4) {
        EXPECT_FALSE(Selected(kL - 2, y)) << "left at " << y;
        EXPECT_FALSE(Selected(kR + 2, y)) << "right at " << y;
    }
}

TEST_F(LassoTool, PolygonClicksMakeStraightEdgesWithARubberBandAndADoubleClickCloses) {
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kPolygonTool), kPolygonTool);
    Click(20, 20);
    ASSERT_TRUE(Tool()->IsDrawing());
    EXPECT_TRUE(Tool()->IsMixed());
    Click(80, 20);
    const int before = xor_lines_drawn();
    Move(70, 50);
    EXPECT_GT(xor_lines_drawn(), before);
    EXPECT_EQ(Tool()->LineEnd(), DocPoint(70, 50));
    Click(80, 60);
    EXPECT_EQ(quick_curve_point_count(), 3);
    EXPECT_TRUE(Tool()->IsDrawing());
    EXPECT_FALSE(is_selection(doc, nullptr));
    Click(80, 60);
    EXPECT_FALSE(Tool()->IsDrawing());
    EXPECT_TRUE(Tool()->IsMixed());
    EXPECT_TRUE(Selected(70, 30));
    EXPECT_FALSE(Selected(30, 55));
    EXPECT_FALSE(Selected(90, 30));
}

TEST_F(LassoTool, AClickOnTheStartPointOrAKeyFinishesAPolygon) {
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kPolygonTool), kPolygonTool);
    Click(10, 10);
    Click(50, 10);
    Click(50, 50);
    Click(10, 10);
    EXPECT_FALSE(Tool()->IsDrawing());
    EXPECT_TRUE(Selected(45, 20));
    EXPECT_FALSE(Selected(15, 45));
    // A key released without Option finishes the next one.
    Click(60, 10, 0x0200);
    Click(100, 10);
    Click(100, 50);
    DocEvent key(window);
    key.modifiers = 0;
    Tool()->OnKeyUp(key);
    EXPECT_FALSE(Tool()->IsDrawing());
    EXPECT_TRUE(Selected(95, 20));
    EXPECT_TRUE(Selected(45, 20));
}

TEST_F(LassoTool, SwitchingToolsAbandonsTheOutlineAndAPressInsideTheSelectionStartsNone) {
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kPolygonTool), kPolygonTool);
    Click(20, 20);
    Click(80, 20);
    Click(80, 60);
    CToolSelector::Instance().SetNewTool(kLassoTool);
    EXPECT_EQ(quick_curve_point_count(), 0);
    EXPECT_FALSE(is_selection(doc, nullptr));
    Stroke({P(20, 20), P(60, 20), P(60, 60), P(20, 60)});
    ASSERT_TRUE(Selected(40, 40));
    // A new-selection press inside the selection does not lasso.
    Stroke({P(40, 40), P(100, 40), P(100, 70), P(40, 70)});
    EXPECT_FALSE(Selected(90, 65));
    EXPECT_TRUE(Selected(30, 30));
    // Caps Lock does not change the code; Command + Control is no adjust class.
    DocEvent e(window);
    e.modifiers = 0x0400 | 0x0800;
    EXPECT_EQ(lasso_code(e), 2);
    e.modifiers = 0x0100 | 0x1000;
    EXPECT_EQ(lasso_code(e), 0);
    e.modifiers = 0x0100;
    EXPECT_EQ(lasso_code(e), 4);
}

// A lasso that adds to the selection records its outline alone: the selection it joins is not
// recorded as removed first.
TEST_F(LassoTool, AnAddingLassoRecordsItsOutlineAlone) {
    TestTempFolder tmp;
    start_script_library(tmp);
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kLassoTool), kLassoTool);
    Stroke({P(20, 20), P(60, 20), P(60, 60), P(20, 60)});
    ASSERT_TRUE(is_selection(doc, nullptr));
    const std::vector<UInt8> added =
        recorded_bytes([&] { Stroke({P(70, 10), P(110, 10), P(110, 30), P(70, 30)}, 0x0200); });
    EXPECT_EQ(token_numbers(added), std::vector<short>{kIncrementalFrisketSelectionToken});
    EXPECT_TRUE(Selected(40, 40));
    EXPECT_TRUE(Selected(90, 20));
    close_script_library();
}

// While the outline is drawn, the Info palette follows it: the first point and then each point
// taken, the last the release's.
TEST_F(LassoTool, TheInfoPaletteFollowsTheOutlineAsItIsDrawn) {
    static std::vector<Point> shown;
    shown.clear();
    const ToolServices kept = tool_services();
    ToolServices services = kept;
    services.info_point = [](Point p) { shown.push_back(p); };
    install_tool_services(&services);
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kLassoTool), kLassoTool);
    // Points no other stroke ends on: one shown last stays unshown until the point changes.
    Stroke({P(23, 17), P(63, 17), P(63, 57), P(27, 63)});
    install_tool_services(&kept);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front().h, 23);
    EXPECT_EQ(shown.front().v, 17);
    EXPECT_EQ(shown.back().h, 27);
    EXPECT_EQ(shown.back().v, 63);
}

}  // namespace
