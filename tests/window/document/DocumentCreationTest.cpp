/*
 * Creates documents and checks the windows, titles, zoom and window objects that result, and what
 * remains when an allocation is refused. new_canvas makes a picture that has no window yet and
 * make_edit_window then gives it one, while new_file yields the two together with the picture last
 * in buffers. The current document is shared state, held in canvas::main_buffer and in the current
 * edit area, and the size calculation and the zoom and rotation controls follow it. Scales and
 * matrix entries are 16.16 fixed point, so 0x10000 stands for 1.
 */
#include <gtest/gtest.h>

#include "tests/support/platform/MemoryTesting.h"
#include "tests/window/frame/FrameFixture.h"
#include "window/document/Zoom.h"

namespace {

using DocumentCreation = FrameTest;

TEST_F(DocumentCreation, ANewDocumentOpensItsWindowAtFullSizeOnTheDesktop) {
    ASSERT_TRUE(new_file(640, 480, 150.0, 2, 3, 2, 0x336699, 0, nullptr));
    ASSERT_EQ(buffers.size(), 1u);
    canvas* c = buffers.back();
    EXPECT_EQ(c->width, 640);
    EXPECT_EQ(c->height, 480);
    EXPECT_FLOAT_EQ(c->resolution, 150.0f);
    EXPECT_EQ(c->width_unit, 2);
    EXPECT_EQ(c->height_unit, 3);
    EXPECT_EQ(c->resolution_unit, 2);
    EXPECT_EQ(c->resolution_unit_2, 2);
    EXPECT_EQ(c->paper_color, 0x336699u);
    // A stored pixel has 0xFF in its top byte above the paper colour's three colour bytes.
    EXPECT_EQ(Get(c->pd, 10, 10), 0xFF336699u);
    EXPECT_EQ(c->getFileName().StrGet(), std::string("Untitled-1"));
    // Below the desktop's top (the menu bar), inside the frame, at 100 %.
    WindowRef w = c->window;
    ASSERT_TRUE(IsValidWindowPtr(w));
    EXPECT_TRUE(IsWindowVisible(w));
    const Rect r = Content(w);
    EXPECT_EQ(r.top, 22 + 22 + 1);
    EXPECT_EQ(r.left, 2);
    // The extra 15 in both directions is the room the scroll bars take beside the 640 by 480 view.
    EXPECT_EQ(r.right - r.left, 640 + 15);
    EXPECT_EQ(r.bottom - r.top, 480 + 15);
    EXPECT_EQ(c->view_scale, 0x10000);
    Str255 title;
    GetWTitle(w, title);
    // A Str255 keeps its length in byte 0, so the text starts at title + 1 and has no terminator
    // to rely on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Untitled-1 @ 100%");
    // Current, with its window object.
    EXPECT_EQ(canvas::main_buffer, c);
    EXPECT_EQ(LmvrEditArea::GetCurrent(), c->edit_area);
    WindowObject* object = find_object(w);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(member(object, kWindowObjectEditWindow));
    EXPECT_EQ(object->document(), c);
    EXPECT_EQ(static_cast<EditWindowObject*>(object)->area, c->edit_area);
}

TEST_F(DocumentCreation, UntitledNumbersKeepGrowing) {
    canvas* a = NewDocument(100, 100);
    canvas* b = NewDocument(100, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getFileName().StrGet(), std::string("Untitled-1"));
    EXPECT_EQ(b->getFileName().StrGet(), std::string("Untitled-2"));
    // Closing a document does not give its number back: the next untitled one is 3, not a reused
    // 2.
    ASSERT_TRUE(close_file(false));
    canvas* c = NewDocument(100, 100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getFileName().StrGet(), std::string("Untitled-3"));
    // A given name is kept, and takes no number.
    const TKVStringUTF8 name("Sketch");
    ASSERT_TRUE(new_file(100, 100, 72.0, 1, 1, 1, 0xFFFFFF, 0, &name));
    EXPECT_EQ(buffers.back()->getFileName().StrGet(), std::string("Sketch"));
    // Three untitled documents have moved the index from 1 to 4, and the named one left it there.
    EXPECT_EQ(untitled_index, 4);
}

TEST_F(DocumentCreation, WindowsFitTheScreenAtTheFirstZoomThatFits) {
    SetScreenSize(800, 600, 22);
    // The screen has just changed size, so the monitor figures are worked out again before a
    // window is placed by them.
    Monitors::instance().recalculate();
    struct Case {
        short width, height;
        short contentWidth, contentHeight;
    } cases[] = {
        {640, 480, 655, 495},    // 100 %
        {1000, 800, 681, 548},   // 2/3
        {20, 10, 100, 100},      // never smaller than 100 × 100
        {3000, 3000, 515, 515},  // 1/6
    };
    // The content is the scaled picture plus 15 for the scroll bars. For 1000 by 800 at 0.666 that
    // is 666 + 15 = 681 and 533 + 15 = 548; for 3000 at one sixth it is 500 + 15 = 515. For 20 by
    // 10 the sums are 35 and 25, and both are raised to 100.
    for (const Case& k : cases) {
        canvas* c = NewDocument(k.width, k.height);
        ASSERT_NE(c, nullptr);
        const Rect r = Content(c->window);
        EXPECT_EQ(r.right - r.left, k.contentWidth) << k.width;
        EXPECT_EQ(r.bottom - r.top, k.contentHeight) << k.width;
        // Fitted, never enlarged.
        EXPECT_LE(c->view_scale, 0x10000);
    }
    canvas* c = buffers[1];
    // The step is 0.666, about 43647 in fixed point, and not an exact two thirds, which is 43690;
    // the tolerance of 2 keeps the two apart.
    EXPECT_NEAR(c->view_scale, 0.666 * 65536, 2);
    zoom_to_fit(c->edit_area, true);
    EXPECT_NEAR(c->view_scale, 0.666 * 65536, 2);
    canvas* tiny = buffers[2];
    // The flag permits enlarging. With true the 20 by 10 picture grows past 100 %, with false it
    // stops there; a picture too large for the screen is unaffected, as the 0.666 above shows.
    zoom_to_fit(tiny->edit_area, true);
    EXPECT_GT(tiny->view_scale, 0x10000);  // enlarged
    zoom_to_fit(tiny->edit_area, false);
    EXPECT_EQ(tiny->view_scale, 0x10000);
}

TEST_F(DocumentCreation, ARotatedViewNeedsTheRotatedSize) {
    canvas* c = NewDocument(1000, 200);
    ASSERT_NE(c, nullptr);
    // A quarter turn as a 16.16 matrix: the cosines are 0 and the sines plus and minus 1. The 1000
    // by 200 picture therefore needs 200 across and 1000 down.
    c->view_matrix[0] = 0;
    c->view_matrix[1] = 0x10000;
    c->view_matrix[2] = -0x10000;
    c->view_matrix[3] = 0;
    short h = 0, w = 0;
    // The height comes first in the argument list. No area is passed, because the current one is
    // measured; with none current both results are set to 0 instead of keeping their old values.
    compute_picture_needed_size(h, w);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 1000);
    LmvrEditArea::SetCurrent(nullptr);
    compute_picture_needed_size(h, w);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(DocumentCreation, FailuresFreeWhatWasMade) {
    // Each allocation failing in turn: nothing of the document or its window is left.
    const char* const refused[] = {"edit window object", "edit window", "document window frame"};
    for (int step = 1; step <= 3; ++step) {
        alerts.clear();
        TestResetAllocationFailures();
        // The refusal stays in force until the next reset, so it also makes the new_file call
        // further down fail.
        TestSetAllocationFailure(refused[step - 1]);
        canvas* c = new_canvas(200, 100, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8("/tmp/x"), false);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(make_edit_window(c, false, nullptr)) << step;
        // A failed make_edit_window takes the canvas down with it, so c must be neither used nor
        // disposed of after this point.
        EXPECT_TRUE(buffers.empty()) << step;
        EXPECT_EQ(FrontWindow(), nullptr) << step;
        EXPECT_EQ(GetWindowList(), nullptr) << step;
        EXPECT_EQ(first_window_object(), nullptr) << step;
        EXPECT_EQ(alerts, step == 1 ? std::vector<short>{kAlertNoMemoryForWindow}
                                    : std::vector<short>{})
            << step;
        // New reports the failure.
        EXPECT_FALSE(new_file(200, 100, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr)) << step;
        EXPECT_TRUE(buffers.empty()) << step;
    }
    TestResetAllocationFailures();
    EXPECT_FALSE(make_edit_window(nullptr, false, nullptr));
    // A side out of range makes no document: the alert and no window. The alert is a template
    // of its own, not an entry of the general message list.
    alerts.clear();
    InstallRecorder();
    EXPECT_FALSE(new_file(0, 100, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr));
    // The longest side accepted is 16382: 16383 is refused here, and 16382 succeeds below.
    EXPECT_FALSE(new_file(100, 16383, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr));
    EXPECT_EQ(calls.alerts,
              (std::vector<short>{kAlertCannotMakeDocument, kAlertCannotMakeDocument}));
    EXPECT_TRUE(alerts.empty());
    canvas* widest = new_canvas(16382, 1, 72.0, 1, 1, 1, 0, TKVStringUTF8("/tmp/y"), false);
    EXPECT_NE(widest, nullptr);
    // This canvas was never given a window, so it is disposed of directly instead of through
    // closing a file.
    dispose_picture(widest);
}

TEST_F(DocumentCreation, AStoredFrameIsUsedUnlessItIsTooSmall) {
    canvas* c = new_canvas(640, 480, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8("/tmp/f"), false);
    // The numbers read left, top, right, bottom, unlike a Rect, which starts with the top.
    const TKVStringUTF8 frame("100 200 700 600");
    ASSERT_TRUE(make_edit_window(c, false, &frame));
    Rect r = Content(c->window);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 700);
    EXPECT_EQ(r.bottom, 600);
    canvas* d = new_canvas(640, 480, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8("/tmp/g"), false);
    // From 100 to 140 is 40 pixels wide, so the stored frame is dropped whole and the default
    // placement returns: left 2 and 640 + 15 = 655 wide.
    const TKVStringUTF8 small("100 200 140 600");
    ASSERT_TRUE(make_edit_window(d, false, &small));
    r = Content(d->window);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right - r.left, 655);
}

TEST_F(DocumentCreation, DocumentWindowsStayTogetherNewestFirst) {
    canvas* a = NewDocument(100, 100);
    canvas* b = NewDocument(100, 100);
    ASSERT_NE(b, nullptr);
    std::vector<canvas*> order;
    for (WindowObject* o = first_window_object(); o; o = o->next()) order.push_back(o->document());
    EXPECT_EQ(order, (std::vector<canvas*>{b, a}));
    // Bringing the older one forward moves its object before the other.
    make_buffer_active(a);
    order.clear();
    for (WindowObject* o = first_window_object(); o; o = o->next()) order.push_back(o->document());
    EXPECT_EQ(order, (std::vector<canvas*>{a, b}));
    EXPECT_EQ(FrontWindow(), a->window);
    EXPECT_EQ(front_editing_window(), a->window);
    EXPECT_TRUE(is_editing_window(b->window));
}

// The zoom pop-up and the rotation slider follow the document made current, and with none
// the pop-up goes back to its full-size item and the slider to 0.
TEST_F(DocumentCreation, TheZoomAndRotationControlsFollowTheFrontDocument) {
    canvas* a = NewDocument(100, 100);
    canvas* b = NewDocument(100, 100);
    ASSERT_NE(b, nullptr);
    zoom_window(0x8000, a->edit_area, false, nullptr);
    set_view_rotation(*a->edit_area, 0x10000);
    a->edit_area->set_view_transform_inval(false);
    const struct {
        canvas* doc;
        short zoom;
        Fixed angle;
    } cases[] = {{a, 4, 0x10000}, {b, 7, 0}, {a, 4, 0x10000}, {nullptr, 11, 0}};
    for (const auto& c : cases) {
        // Neither control can show -1 by itself, so a switch that failed to update them could not
        // pass on a value left from the previous round.
        zoom_index = -1;
        fRotationAngle = -1;
        if (c.doc)
            make_buffer_active(c.doc);
        else
            goto_buffer(nullptr);
        EXPECT_EQ(zoom_index, c.zoom) << (c.doc == a ? "a" : c.doc ? "b" : "none");
        if (c.doc) EXPECT_EQ(fRotationAngle, c.angle) << (c.doc == a ? "a" : "b");
    }
    make_buffer_active(a);
}

TEST_F(DocumentCreation, TheLargestWindowLeavesDockedPalettesOut) {
    // The service lambdas are plain function pointers and cannot capture, so the table they read
    // has to have static storage.
    static std::vector<std::pair<short, Rect>> palettes;
    palettes = {{3, Rect{22, 0, 60, 1280}},       // property bar docked at the top
                {1, Rect{60, 0, 700, 80}},        // toolbox at the left
                {6, Rect{60, 1080, 400, 1280}},   // a column docked right
                {7, Rect{400, 900, 800, 1080}}};  // a second column beside it
    DocumentCreationServices s{};
    // Numbers 2, 4 and 5 have no entry and answer false, so the range up to last_palette may have
    // gaps.
    s.palette_bounds = [](short n, Rect* r) {
        for (auto& [number, bounds] : palettes)
            if (number == n) {
                *r = bounds;
                return true;
            }
        return false;
    };
    s.last_palette = [] { return short(7); };
    install_document_creation_services(&s);
    Rect work, edit;
    GetMaxWorkingAreaRect(work);
    // The working area loses just the bar docked at the top and still reaches the screen's bottom.
    // The edit rectangle also gives up the sides: it starts at the toolbox's right edge, 80, and
    // ends where the second right-hand column begins, 900.
    EXPECT_EQ(work.top, 60);
    EXPECT_EQ(work.bottom, 1024);
    GetMaxEditWindowRect(edit);
    EXPECT_EQ(edit.left, 80);
    EXPECT_EQ(edit.right, 900);
    EXPECT_EQ(edit.top, 60);
}

TEST_F(DocumentCreation, SelectionModesStartAtTwo) {
    EXPECT_EQ(GetSelectionMode(), 2);
    EXPECT_EQ(GetWandSelectionMode(), 2);
    SetSelectionMode(3);
    SetWandSelectionMode(1);
    EXPECT_EQ(GetSelectionMode(), 3);
    EXPECT_EQ(GetWandSelectionMode(), 1);
    // The modes outlive the test, so the starting values are put back for whatever runs next.
    SetSelectionMode(2);
    SetWandSelectionMode(2);
}

}  // namespace
