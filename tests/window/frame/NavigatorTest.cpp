#include <gtest/gtest.h>

#include <cstring>

#include "document/compositing/Composite.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "tests/window/frame/FrameFixture.h"
#include "window/document/EditWindow.h"
#include "window/frame/DocButtons.h"
#include "window/frame/Navigator.h"

namespace {

using DocButtons = FrameTest;

TEST(Navigator, ThumbnailsHoldAboutTheBytesAskedFor) {
    struct Case {
        int h, w;
        long bytes;
        short rows, columns;
        double step;
    };
    const Case cases[] = {
        {100, 100, 300000, 274, 274, 0.3651},   // enlarged
        {3000, 4000, 300000, 237, 316, 12.649},  // reduced
        {30, 50, 0, 30, 50, 1.0},                // no limit: one to one
    };
    for (const Case& c : cases) {
        short rows = 0, columns = 0;
        double step = 0;
        thumbnail_size(c.h, c.w, c.bytes, &rows, &columns, &step);
        EXPECT_EQ(rows, c.rows) << c.h << " x " << c.w;
        EXPECT_EQ(columns, c.columns) << c.h << " x " << c.w;
        EXPECT_NEAR(step, c.step, 0.001) << c.h << " x " << c.w;
    }
}

TEST_F(DocButtons, TheThumbnailSamplesTheCompositedRows) {
    canvas* c = NewDocument(40, 20);
    ASSERT_NE(c, nullptr);
    short rows = 0, columns = 0;
    double step = 0;
    EXPECT_EQ(canvas_to_pixmap(nullptr, &rows, &columns, &step, 0), nullptr);
    EXPECT_EQ(canvas_to_pixmap(c, nullptr, &columns, &step, 0), nullptr);
    // Half size: every other row and column of what the document shows.
    PixMapHandle pm = canvas_to_pixmap(c, &rows, &columns, &step, 40 * 20);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(columns, 20);
    EXPECT_DOUBLE_EQ(step, 2.0);
    const UInt32* px = reinterpret_cast<const UInt32*>((*pm)->baseAddr);
    std::vector<UInt32> row(40);
    pb_get_composited(c, 6, 0, 40, row.data(), false, false, true);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(px[3 * 20 + k], row[size_t(2 * k)]) << k;
    EXPECT_EQ((*pm)->rowBytes, 20 * 4);
    dispose_thumbnail(pm);
}

TEST(Navigator, ThePopUpIsKeptOnTheDesktop) {
    const Rect desktop{0, 0, 1024, 1280};
    struct Case {
        Rect window;
        short rows, columns;
        Rect wanted;
    };
    const Case cases[] = {
        // Inside: at the window's lower left.
        {{100, 100, 500, 600}, 200, 300, {300, 100, 500, 400}},
        // Past the bottom edge: up by the overhang.
        {{800, 100, 1100, 600}, 200, 300, {824, 100, 1024, 400}},
        // Past the right edge: left by the overhang.
        {{100, 1100, 500, 1400}, 200, 300, {300, 980, 500, 1280}},
        // Under the menu bar: down below it.
        {{0, 100, 100, 600}, 200, 300, {22, 100, 222, 400}},
    };
    for (const Case& c : cases) {
        const Rect r = navigator_placement(c.window, 0, c.rows, c.columns, desktop, 22);
        EXPECT_EQ(r.top, c.wanted.top);
        EXPECT_EQ(r.left, c.wanted.left);
        EXPECT_EQ(r.bottom, c.wanted.bottom);
        EXPECT_EQ(r.right, c.wanted.right);
    }
}

TEST(Navigator, APictureHandleIsWrappedOnlyWhenItHoldsItsPixels) {
    PixMapHandle pm = nullptr;
    short w = 0, h = 0;
    hookHandleToPixmapHandle(nullptr, &pm, w, h);
    EXPECT_EQ(pm, nullptr);
    Handle handle = NewHandle(Size(sizeof(Rect) + 3 * 2 * 4));
    const Rect r{0, 0, 2, 3};
    std::memcpy(*handle, &r, sizeof r);
    hookHandleToPixmapHandle(handle, &pm, w, h);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ((*pm)->baseAddr, *handle + sizeof(Rect));
    DisposePixMap(pm);
    // A rectangle larger than the pixels that follow it is refused.
    const Rect big{0, 0, 200, 300};
    std::memcpy(*handle, &big, sizeof big);
    hookHandleToPixmapHandle(handle, &pm, w, h);
    EXPECT_EQ(pm, nullptr);
    DisposeHandle(handle);
}

TEST(DocButtonMenus, TheOpacityMenuItemsStepByATenth) {
    EXPECT_EQ(tracing_opacity_menu_item(0.7f), 3);
    EXPECT_EQ(tracing_opacity_menu_item(1.0f), 0);
    EXPECT_FLOAT_EQ(tracing_opacity_of_item(3), 0.7f);
    EXPECT_FLOAT_EQ(tracing_opacity_of_item(11), 0.0f);  // clamped
}

TEST_F(DocButtons, TheButtonsKeepToTheWindowsEdgesAndHideInFullScreen) {
    canvas* c = NewDocument(640, 480);
    ASSERT_NE(c, nullptr);
    SizeWindow(c->window, 640, 480, true);
    LmvrMacDocWindow* frame = FrameOf(c);
    std::vector<TKVRect> buttons;
    for (LmvrView* v : frame->GetChildren())
        if (dynamic_cast<LmvrDocButton*>(v)) buttons.push_back(v->GetBounds());
    ASSERT_EQ(buttons.size(), 6u);
    // The column of four at the top right, the row of two at the bottom left.
    const TKVRect column[4] = {{626, 0, 640, 14}, {626, 15, 640, 29}, {626, 30, 640, 44}, {626, 45, 640, 59}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[size_t(i)].left, column[i].left) << i;
        EXPECT_EQ(buttons[size_t(i)].top, column[i].top) << i;
        EXPECT_EQ(buttons[size_t(i)].right, column[i].right) << i;
        EXPECT_EQ(buttons[size_t(i)].bottom, column[i].bottom) << i;
    }
    EXPECT_EQ(buttons[4].left, 1);
    EXPECT_EQ(buttons[4].bottom, 480);
    EXPECT_EQ(buttons[5].left, 17);
    EXPECT_EQ(buttons[5].right, 33);

    const Rect framed = Content(c->window);
    frame->window_into_full_screen();
    const Rect full = Content(c->window);
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_EQ(full.top, 22);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.right, 1280);
    EXPECT_EQ(full.bottom, 1024);
    EXPECT_FALSE(IsControlVisible(frame->GetVerticalScrollBar()->GetControl()));
    EXPECT_EQ(c->edit_area->GetBounds().right, 1280);  // no scroll-bar band
    // Presses reach the tool over the whole window, where the scroll bars were too; the
    // rulers' bands stay theirs.
    Rect clicks = edit_rectangle(*c->edit_area, true);
    EXPECT_EQ(clicks.bottom, 1024 - 22);
    EXPECT_EQ(clicks.right, 1280);
    EXPECT_EQ(c->view_rect.bottom, 1024 - 22);
    frame->window_out_of_full_screen();
    const Rect back = Content(c->window);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(EqualRect(&back, &framed));
    EXPECT_TRUE(IsControlVisible(frame->GetVerticalScrollBar()->GetControl()));
    EXPECT_EQ(c->edit_area->GetBounds().right, (framed.right - framed.left) - 15);
    clicks = edit_rectangle(*c->edit_area, true);
    EXPECT_EQ(clicks.right, (framed.right - framed.left) - 15);
    EXPECT_EQ(clicks.bottom, (framed.bottom - framed.top) - 15);
}

}  // namespace
