#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "tests/window/frame/FrameFixture.h"
#include "window/display/MacEditArea.h"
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

namespace {

// Every pixel of the window's port, the frame's controls included.
std::vector<UInt32> PortPixels(WindowRef w) {
    Rect b;
    GetWindowPortBounds(w, &b);
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    std::vector<UInt32> px;
    for (short v = b.top; v < b.bottom; ++v)
        for (short h = b.left; h < b.right; ++h) px.push_back(GetPixel32(pm, h, v) & 0xFFFFFF);
    return px;
}

size_t FirstDifference(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size();
}

}  // namespace

// A drag step scrolls the pixels already on screen and draws only what they uncover: the
// screen after each step is the screen a full redraw gives at that view, at odd window sizes,
// zooms and every direction, and a drag that comes back leaves the view centre where it began.
TEST_F(DocButtons, ADragStepShowsWhatAFullRedrawShows) {
    struct Case {
        short width, height;  // of the window
        Fixed scale;
        std::vector<std::pair<short, short>> steps;  // thumbnail pixels
    };
    const Case cases[] = {
        {333, 247, 0x10000, {{3, 0}, {0, 3}, {-3, 0}, {0, -3}, {2, 2}, {-5, 1}, {3, -3}}},
        {401, 289, 0x8000, {{1, 0}, {0, 1}, {-1, -1}, {4, -2}, {-4, 2}}},
        {257, 311, 0x20000, {{-2, 0}, {0, -2}, {3, 1}, {-1, 1}}},
    };
    // The view draws the document as the program's does, until the test ends however it ends.
    struct Drawing {
        Drawing() {
            CompositeServices s{};
            install_edit_area_composite_services(s);
            install_composite_services(&s);
        }
        ~Drawing() { install_composite_services(nullptr); }
    } drawing;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        canvas* c = NewDocument(911, 703);
        ASSERT_NE(c, nullptr);
        // Pixels that differ everywhere, so a misplaced band shows.
        std::vector<UInt32> row(911);
        for (short y = 0; y < 703; ++y) {
            for (short x = 0; x < 911; ++x)
                row[size_t(x)] = UInt32(x * 7 & 0xFF) << 16 | UInt32(y * 5 & 0xFF) << 8 |
                                 UInt32((x ^ y) * 3 & 0xFF);
            RIP_pb_put(c->pd, y, 0, 911, row.data());
        }
        WindowRef w = c->window;
        SizeWindow(w, k.width, k.height, true);
        LmvrEditArea* area = c->edit_area;
        canvas::main_buffer = c;
        LmvrEditArea::SetCurrent(area);
        c->view_scale = k.scale;
        edit_window_redraw_view_change();
        short rows = 0, columns = 0;
        double step = 1;
        PixMapHandle pm = canvas_to_pixmap(c, &rows, &columns, &step, 911 * 703 / 50);
        ASSERT_NE(pm, nullptr);
        ASSERT_GT(step, 1.0);  // a thumbnail pixel is a fraction of window pixels away
        Rect place{0, 0, rows, columns};
        WindowRef navigator = nullptr;
        CreateNewWindow(kOverlayWindowClass, kWindowNoShadowAttribute, &place, &navigator);
        ShowWindow(navigator);
        Rect view = navigator_view_rect(*c, step);
        const CFixedPoint2 start = c->picture_anchor;
        for (auto [dh, dv] : k.steps) {
            SCOPED_TRACE(testing::Message() << dh << "," << dv);
            const long_rect before = c->raster_visible;
            navigator_drag_step(area, navigator, pm, step, &view, dh, dv);
            // The view moved, and no further than the window: the pixels shown were scrolled.
            ASSERT_TRUE(c->raster_visible.left != before.left ||
                        c->raster_visible.top != before.top);
            const std::vector<UInt32> dragged = PortPixels(w);
            const std::vector<UInt32> thumb = PortPixels(navigator);
            edit_window_redraw_view_change();
            update_navigator(navigator, pm, view);
            const std::vector<UInt32> full = PortPixels(w);
            ASSERT_EQ(FirstDifference(dragged, full), full.size());
            ASSERT_EQ(FirstDifference(thumb, PortPixels(navigator)), thumb.size());
        }
        // Dragged back to where it began in two steps.
        long sh = 0, sv = 0;
        for (auto [dh, dv] : k.steps) sh += dh, sv += dv;
        navigator_drag_step(area, navigator, pm, step, &view, short(-sh), 0);
        navigator_drag_step(area, navigator, pm, step, &view, 0, short(-sv));
        EXPECT_EQ(c->picture_anchor.x, start.x);
        EXPECT_EQ(c->picture_anchor.y, start.y);
        DisposeWindow(navigator);
        dispose_thumbnail(pm);
        close_all_documents(false);
    }
}
