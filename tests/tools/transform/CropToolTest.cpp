// The crop tool's hover: the cursor tells what a press does at each place of the crop rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "document/DocumentServices.h"
#include "editing/transform/Crop.h"
#include "painting-aids/grids/GridSnapping.h"
#include "tests/support/platform/TickClock.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/CropTool.h"
#include "window/display/LiveEditAreaFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;
using Vexlo::Lumivar::CCursor;

// Fixture for a 120 by 80 document whose crop rectangle is fixed in SetUp, so the tests can name
// exact points on its edges and corners.
class CropHover : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        register_crop_tool();
        Open(120, 80);
        CToolSelector::Instance().SetNewTool(1);
        ASSERT_EQ(CToolSelector::Instance().SetNewTool(kCropTool), kCropTool);
        crop_info_record* r = create_crop_info(doc);
        ASSERT_NE(r, nullptr);
        *r = crop_info_record{};
        // Bottom and right lie one past the last row and column inside, so the tests below find
        // the bottom edge at row 59 and the right edge at column 89.
        r->top = 20, r->left = 30, r->bottom = 60, r->right = 90;
    }
    void TearDown() override {
        // Another tool is made current before the crop tool's class is withdrawn, and the crop
        // record goes while the base fixture is still up.
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(kCropTool, nullptr);
        destroy_crop_info(doc);
        LiveEditArea::TearDown();
    }
    // The cursor the tool shows with the pointer over that picture point.
    short Hover(short x, short y, UInt32 mods = 0) {
        // A Point holds the vertical coordinate first, hence y before x; the same order applies in
        // At below.
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        const DocEvent e(window, WinPoint(w.h, w.v), true, mods);
        // OnTrackCursor returns nothing used here; its result is read back from the shared cursor
        // state.
        CToolSelector::GetCurrentTool()->OnTrackCursor(e);
        return CCursor::current();
    }
};

TEST_F(CropHover, EdgesAndCornersShowTheirResizeCursorsAndOutsideTheCrosshair) {
    // Top and bottom share cursor 119, left and right share 118, and the corners each have their
    // own.
    const struct {
        const char* where;
        short x, y;
        short cursor;
    } cases[] = {
        {"away", 5, 5, 2},           {"top left", 30, 20, 117},   {"top", 60, 20, 119},
        {"top right", 89, 20, 116},  {"right", 89, 40, 118},      {"bottom right", 89, 59, 121},
        {"bottom", 60, 59, 119},     {"bottom left", 30, 59, 120}, {"left", 30, 40, 118},
    };
    for (const auto& c : cases) EXPECT_EQ(Hover(c.x, c.y), c.cursor) << c.where;
    // The same point without the key gave cursor 2 in the table above.
    EXPECT_EQ(Hover(5, 5, kOptionKey), 204);  // the dropper
}

TEST_F(CropHover, InsideTheTwoCuttingCursorsTakeTurnsAboutEveryHalfSecond) {
    // The clock is set by hand, so no real time passes. Either cursor may come first, and the
    // later checks are relative to that one.
    TestSetTickCount(5000);
    const short first = Hover(60, 40);
    EXPECT_TRUE(first == 145 || first == 146) << first;
    TestSetTickCount(5010);
    EXPECT_EQ(Hover(60, 40), first);  // too soon to change
    // 31 ticks after the previous hover; at about sixty ticks a second that is just over half a
    // second. The step to 5072 is 31 again.
    TestSetTickCount(5041);
    const short second = Hover(60, 40);
    EXPECT_EQ(second, first == 145 ? 146 : 145);
    TestSetTickCount(5072);
    EXPECT_EQ(Hover(60, 40), first);
}

// Pressing and dragging: the pointer lands on the grid while it is traced and snapped to; a
// frame stack refuses the tool with its alert and keeps its rectangle.
std::vector<short> gAlerts;

// Adds a recorded alert and a known grid to the hover fixture and drives the tool's press, drag
// and release functions directly.
class CropDrag : public CropHover {
protected:
    void SetUp() override {
        CropHover::SetUp();
        DocumentServices s = document_services();
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        // A grid of 10 pixels.
        s.snap_point_to_grid = [](long* p) {
            // Coordinates are 16.16 fixed point. Adding half a cell before the integer division
            // rounds to the nearest multiple of 10: 7 gives 12 / 10 = 1, so 10, and 47 gives 52 /
            // 10 = 5, so 50.
            for (int i = 0; i < 2; ++i) p[i] = ((p[i] + 5 * 65536) / (10 * 65536)) * (10 * 65536);
        };
        install_document_services(&s);
        // The list is global and would otherwise still hold the alerts of an earlier test.
        gAlerts.clear();
    }
    void TearDown() override {
        // These flags are global too, so they are switched off for whatever test runs next.
        grid_tracing = grid_snapping = false;
        doc->is_frame_stack = 0;
        CropHover::TearDown();
    }
    DocEvent At(short x, short y) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        return DocEvent(window, WinPoint(w.h, w.v), true, 0);
    }
    // Runs a whole gesture and returns the resulting crop rectangle, or an all-zero one when the
    // document has no crop record, so that case fails on its edges instead of on a null pointer.
    Rect Dragged(short x0, short y0, short x1, short y1) {
        init_crop_tool();
        crop_tool_mouse_down(At(x0, y0));
        crop_tool_drag(At(x1, y1));
        crop_tool_up(At(x1, y1));
        const crop_info_record* r = crop_info_of(doc);
        return r ? Rect{r->top, r->left, r->bottom, r->right} : Rect{0, 0, 0, 0};
    }
};

TEST_F(CropDrag, ThePointerLandsOnTheGridWhileItIsSnappedTo) {
    const struct {
        bool snapping;
        // Rect order is top, left, bottom, right. The release point is included, so 52, 47 gives
        // right 53 and bottom 48; snapped, the drag runs from 10, 10 to 50, 50 and ends at 51, 51.
        Rect expected;
    } cases[] = {{false, {13, 7, 48, 53}}, {true, {10, 10, 51, 51}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.snapping);
        grid_tracing = grid_snapping = c.snapping;
        const Rect r = Dragged(7, 13, 52, 47);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.right, c.expected.right);
    }
}

TEST_F(CropDrag, AFrameStackRefusesTheToolWithItsAlert) {
    doc->is_frame_stack = 1;
    crop_tool_mouse_down(At(5, 5));
    crop(At(60, 40));
    crop_tool_cancel(At(60, 40));
    // One alert from each of the three calls: the press, the crop and the cancel.
    EXPECT_EQ(gAlerts, (std::vector<short>{586, 586, 586}));
    const crop_info_record* r = crop_info_of(doc);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->top, 20);
    EXPECT_EQ(r->right, 90);
    EXPECT_EQ(doc->width, 120);
}

}  // namespace
