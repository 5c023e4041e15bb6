// The modifier classes every tool reads, the hand lent to other tools, the brush's jitter
// distance, the perspective grid tool and the composition grids' tools, in a live document window.
#include "tools/view/ViewTools.h"

#include <gtest/gtest.h>

#include "painting-aids/grids/CompositionGridControls.h"
#include "painting-aids/grids/GridDefinition.h"
#include "platform/tablet/TabletEvents.h"
#include "tools/brush/BrushTool.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/CompositionGridTools.h"
#include "tools/view/PerspectiveGridTool.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/EditWindow.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// Command (0x0100) takes Shift or Option along and stays kAdjust, but both at once give kNone.
// Shift with Option is a class of its own, and 0x1000 beside Command or Shift turns the result to
// kNone.
TEST(ModifierClasses, CapsLockIsIgnoredAndOnlyExactCombinationsCount) {
    struct Case {
        UInt32 modifiers;
        ModifierClass expected;
    } cases[] = {
        {0, ModifierClass::kNone},
        {0x0400, ModifierClass::kNone},
        {0x0100, ModifierClass::kAdjust},
        {0x0100 | 0x0200, ModifierClass::kAdjust},
        {0x0100 | 0x0800, ModifierClass::kAdjust},
        {0x0100 | 0x0400, ModifierClass::kAdjust},
        {0x0100 | 0x1000, ModifierClass::kNone},
        {0x0100 | 0x0200 | 0x0800, ModifierClass::kNone},
        {0x0800, ModifierClass::kOption},
        {0x0800 | 0x0400, ModifierClass::kOption},
        {0x0200, ModifierClass::kShift},
        {0x0200 | 0x0800, ModifierClass::kShiftOption},
        {0x0200 | 0x1000, ModifierClass::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(modifier_class(c.modifiers), c.expected) << std::hex << c.modifiers;
}

// Fixture with a live 1200 x 800 document and the view tools registered. The tool selector, the
// grid definition, the tracing hook and mouse coalescing are globals that outlive a test, so
// TearDown puts each back.
class ViewTools : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        install_tool_edit_window_services();
        // Coalescing may merge successive drags into one event. Off, the tools get each drag as
        // the test posts it.
        SetMouseCoalescingEnabled(false);
        register_view_tools();
        Open(1200, 800);
        CToolSelector::Instance().SetNewTool(1);
    }
    void TearDown() override {
        // The tool under test is left while the window, the document and the edit window services
        // still exist.
        CToolSelector::Instance().SetNewTool(1);
        global_grid_definition = grid_def{};
        perspective_grid_tracing = nullptr;
        SetMouseCoalescingEnabled(true);
        install_edit_window_services(nullptr);
        LiveEditArea::TearDown();
    }
    // Takes x before y, while Point holds v before h, hence the swapped initialiser.
    Point Window(short x, short y) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        return w;
    }
    // Posted mouse events carry screen coordinates, so the window's own place, kTop and kLeft, is
    // added.
    Point Global(short x, short y) {
        const Point w = Window(x, y);
        return Point{short(w.v + kTop), short(w.h + kLeft)};
    }
};

TEST_F(ViewTools, TheLentHandDragsTheViewToItsReleaseAndIsNotAbortableMeanwhile) {
    CHandTool hand;
    const Point before = Window(600, 400);
    const Point a = Global(600, 400);
    // The drag the lending tool's press began: the moves and the release are still to come.
    Mouse(kEventMouseDragged, short(a.h - 30), short(a.v - 20));
    // Offsets count from the press, not from the previous drag: the view must end 50 and 40 away,
    // not 80 and 60.
    Mouse(kEventMouseDragged, short(a.h - 50), short(a.v - 40));
    Mouse(kEventMouseUp, short(a.h - 50), short(a.v - 40));
    EXPECT_TRUE(hand.IsDrawAbortable());
    // The drag is queued beforehand because UseTool follows it to the release before it returns.
    hand.UseTool(DocEvent(window, WinPoint(a), false, 0));
    EXPECT_FALSE(hand.dragging);
    EXPECT_TRUE(hand.IsDrawAbortable());
    // The same picture point is mapped again, so the difference is how far the view moved.
    const Point after = Window(600, 400);
    EXPECT_EQ(after.h, before.h - 50);
    EXPECT_EQ(after.v, before.v - 40);
    // Set by hand, since UseTool has already cleared the flag by the time it returns.
    hand.dragging = true;
    EXPECT_FALSE(hand.IsDrawAbortable());
}

TEST_F(ViewTools, TheJitterDistanceIsMoreThanTenWindowPixels) {
    CBrushTool brush;
    const DocEvent e(window, WinPoint(Global(600, 400)), false, 0);
    // Points are 16.16 fixed, horizontal first. The diagonal moves 8 and 7, under ten on either
    // axis, yet its length is the root of 113, about 10.6, so comparing the axes one by one would
    // miss it.
    const long a[2] = {600L << 16, 400L << 16}, ten[2] = {610L << 16, 400L << 16},
               eleven[2] = {611L << 16, 400L << 16}, diagonal[2] = {608L << 16, 407L << 16};
    EXPECT_FALSE(brush.IsDistanceGreaterThanJitter(e, a, ten));
    EXPECT_TRUE(brush.IsDistanceGreaterThanJitter(e, a, eleven));
    EXPECT_TRUE(brush.IsDistanceGreaterThanJitter(e, a, diagonal));
}

TEST_F(ViewTools, APerspectiveGridDragMovesTheHandleUnderThePressAndAwayFromThemNothing) {
    grid_def& g = global_grid_definition;
    g.perspective_shown = 1;
    g.point1_a = 300;  // A: vertical 300, horizontal 500
    g.point1_b = 500;
    g.point2_a = 200;  // B
    g.point2_b = 700;
    g.drawing_option = 1;
    auto state = [&](short x, short y) { return getPGridMouseState(DocEvent(window, WinPoint(Global(x, y)), false, 0)); };
    // Without tracing nothing is a handle.
    EXPECT_EQ(state(700, 200), 6);
    perspective_grid_tracing = [] { return true; };
    // B lies at x 700, y 200, so a press 5 off both ways still takes it. The next ones take A, B's
    // row, B's column and A's row; the last is near none of them and gives 6.
    EXPECT_EQ(state(705, 195), 1);
    EXPECT_EQ(state(500, 310), 2);
    EXPECT_EQ(state(100, 205), 3);
    EXPECT_EQ(state(700, 600), 4);
    EXPECT_EQ(state(100, 300), 5);
    EXPECT_EQ(state(100, 500), 6);
    // With the option off, B and its column stop being handles. The press near B falls through to
    // B's row, 3, and the one on the column gives 6.
    g.drawing_option = 0;
    EXPECT_EQ(state(705, 195), 3);
    EXPECT_EQ(state(700, 600), 6);
    // Back on, or the drag below would not find B.
    g.drawing_option = 1;
    ASSERT_EQ(CToolSelector::Instance().SetNewTool(kPerspectiveGridTool), kPerspectiveGridTool);
    const Point b = Global(700, 200), to = Global(650, 250);
    Mouse(kEventMouseDown, b.h, b.v);
    Mouse(kEventMouseDragged, to.h, to.v);
    Mouse(kEventMouseUp, to.h, to.v);
    Settle();
    EXPECT_EQ(g.point2_b, 650);
    EXPECT_EQ(g.point2_a, 250);
    EXPECT_EQ(g.point1_a, 300);
    const Point away = Global(100, 500), there = Global(150, 550);
    Mouse(kEventMouseDown, away.h, away.v);
    Mouse(kEventMouseDragged, there.h, there.v);
    Mouse(kEventMouseUp, there.h, there.v);
    Settle();
    EXPECT_EQ(g.point2_b, 650);
    EXPECT_EQ(g.point1_b, 500);
}

// Each composition grid's tool drags its grid through the whole press, only while it is shown.
TEST_F(ViewTools, TheCompositionGridToolsDragTheirShownGridToTheRelease) {
    // Static, so that the captureless lambdas can read it. It is assigned on each run because a
    // static is initialised only once.
    static canvas* front = nullptr;
    front = doc;
    composition_grids::GridControlServices s;
    s.front_golden = [] { return &front->golden_grid; };
    s.front_layout = [] { return &front->layout_grid; };
    composition_grids::install_grid_control_services(s);
    register_composition_grid_tools();
    for (short tool : {kGoldenTool, kProportionalGridTool}) {
        for (UInt8 shown : {0, 1}) {
            doc->golden_grid = GoldenGridParam{};
            doc->layout_grid = LayoutGridParam{};
            // Both grids are shown or hidden together, so the other one staying put is due to the
            // chosen tool and not to its being hidden.
            doc->golden_grid.shown = doc->layout_grid.shown = shown;
            ASSERT_EQ(CToolSelector::Instance().SetNewTool(tool), tool);
            const Point a = Global(600, 400), m = Global(630, 420), b = Global(660, 440);
            Mouse(kEventMouseDown, a.h, a.v);
            Mouse(kEventMouseDragged, m.h, m.v);
            Mouse(kEventMouseDragged, b.h, b.v);
            Mouse(kEventMouseUp, b.h, b.v);
            Settle();
            const bool golden = tool == kGoldenTool;
            const double x = golden ? doc->golden_grid.offset_x : doc->layout_grid.offset_x;
            const double y = golden ? doc->golden_grid.offset_y : doc->layout_grid.offset_y;
            // Offsets are fractions of the document's size: 60 of 1200 pixels is stored as 0.05
            // and multiplied back here. The drags pass 30 before 60, so adding up offsets from the
            // press would give 90.
            EXPECT_NEAR(x * doc->width, shown ? 60 : 0, 1e-6) << tool << " shown " << int(shown);
            EXPECT_NEAR(y * doc->height, shown ? 40 : 0, 1e-6) << tool << " shown " << int(shown);
            // The other grid stays.
            EXPECT_EQ(golden ? doc->layout_grid.offset_x : doc->golden_grid.offset_x, 0.0);
        }
    }
    // The getters read this test's document through front, so they are taken out before the
    // fixture closes.
    composition_grids::install_grid_control_services(composition_grids::GridControlServices{});
}

}  // namespace
