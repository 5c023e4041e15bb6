// The crop tool's hover: the cursor tells what a press does at each place of the crop rectangle.
#include <gtest/gtest.h>

#include "editing/transform/Crop.h"
#include "tests/support/platform/TickClock.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/CropTool.h"
#include "window/display/LiveEditAreaFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;
using Vexlo::Lumivar::CCursor;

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
        r->top = 20, r->left = 30, r->bottom = 60, r->right = 90;
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(kCropTool, nullptr);
        destroy_crop_info(doc);
        LiveEditArea::TearDown();
    }
    // The cursor the tool shows with the pointer over that picture point.
    short Hover(short x, short y, UInt32 mods = 0) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        const DocEvent e(window, WinPoint(w.h, w.v), true, mods);
        CToolSelector::GetCurrentTool()->OnTrackCursor(e);
        return CCursor::current();
    }
};

TEST_F(CropHover, EdgesAndCornersShowTheirResizeCursorsAndOutsideTheCrosshair) {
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
    EXPECT_EQ(Hover(5, 5, kOptionKey), 204);  // the dropper
}

TEST_F(CropHover, InsideTheTwoCuttingCursorsTakeTurnsAboutEveryHalfSecond) {
    TestSetTickCount(5000);
    const short first = Hover(60, 40);
    EXPECT_TRUE(first == 145 || first == 146) << first;
    TestSetTickCount(5010);
    EXPECT_EQ(Hover(60, 40), first);  // too soon to change
    TestSetTickCount(5041);
    const short second = Hover(60, 40);
    EXPECT_EQ(second, first == 145 ? 146 : 145);
    TestSetTickCount(5072);
    EXPECT_EQ(Hover(60, 40), first);
}

}  // namespace
