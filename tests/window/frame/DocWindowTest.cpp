/*
 * Checks document windows as a user meets them: layout of the edit area and scroll bars,
 * scrolling, modifier keys, activation, size limits, dragging and zooming, and the closing of
 * documents. Tests make documents through the fixture, then send Carbon events, click, or call the
 * frame directly, and compare the canvas, its frame and the state the fixture keeps, such as the
 * open buffers and the names of closed documents. Tests that need other answers copy the installed
 * services, replace a few entries and install the copy. A closed document's canvas must not be
 * used again, so a test keeps the WindowRef it wants to examine afterwards.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/window/frame/FrameFixture.h"

namespace {

using DocWindow = FrameTest;

// Each bar takes 15 pixels of the content, so 640 × 480 leaves 625 × 465, and the window anchor is
// the middle of that, 312.5 and 232.5. Resizing first gives the numbers an exact content size to
// rest on.
TEST_F(DocWindow, TheEditAreaFillsTheWindowLessThePadsAndTheScrollBars) {
    canvas* c = NewDocument(640, 480);
    ASSERT_NE(c, nullptr);
    WindowRef w = c->window;
    SizeWindow(w, 640, 480, true);
    EXPECT_EQ(c->view_rect.top, 0);
    EXPECT_EQ(c->view_rect.left, 0);
    EXPECT_EQ(c->view_rect.bottom, 465);
    EXPECT_EQ(c->view_rect.right, 625);
    EXPECT_EQ(c->window_anchor.x, Fixed(312.5 * 65536));
    EXPECT_EQ(c->window_anchor.y, Fixed(232.5 * 65536));
    // The bars stretch along their edge and keep to it; the grow-box corner stays free.
    LmvrMacDocWindow* frame = FrameOf(c);
    const TKVRect v = frame->GetVerticalScrollBar()->GetBounds();
    const TKVRect h = frame->GetHorizontalScrollBar()->GetBounds();
    EXPECT_EQ(v.left, 625);
    // The bar is 16 wide but 15 are set aside, so its last pixel lies beyond the content's edge at
    // 640. It also overlaps the far end of the view by one, 466 against 465.
    EXPECT_EQ(v.right, 641);
    EXPECT_EQ(v.top, 59);  // below the column of four buttons
    EXPECT_EQ(v.bottom, 466);
    EXPECT_EQ(h.left, 222);  // the buttons and the zoom slider take its left end
    EXPECT_EQ(h.right, 626);
    EXPECT_EQ(h.top, 465);
    EXPECT_EQ(h.bottom, 481);
    EXPECT_TRUE(frame->GetVerticalScrollBar()->IsVertical());
    EXPECT_FALSE(frame->GetHorizontalScrollBar()->IsVertical());
    // The system control has to sit where the frame's own bounds say it is, or clicks and drawing
    // would part from the layout.
    Rect bar;
    GetControlBounds(frame->GetVerticalScrollBar()->GetControl(), &bar);
    EXPECT_EQ(bar.left, 625);
    EXPECT_EQ(bar.bottom, 466);
    const TKVRect area = c->edit_area->GetBounds();
    EXPECT_EQ(area.right, 625);
    EXPECT_EQ(area.bottom, 465);

    // The Brush Creator's window keeps its margins.
    canvas* bc = new_canvas(300, 300, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8("/tmp/bc"), false);
    ASSERT_TRUE(make_edit_window(bc, true, nullptr));
    // Making this window does not show it, unlike what the mouse tests need of an ordinary
    // document window.
    EXPECT_FALSE(IsWindowVisible(bc->window));
    SizeWindow(bc->window, 640, 480, true);
    // The margins around the view are 34 above, 380 left, 480 - 431 = 49 below and 640 - 616 = 24
    // right.
    EXPECT_EQ(bc->view_rect.top, 34);
    EXPECT_EQ(bc->view_rect.left, 380);
    EXPECT_EQ(bc->view_rect.bottom, 431);
    EXPECT_EQ(bc->view_rect.right, 616);
}

// The bar counts in units of raster_scroll_divisor, so positions, pages and the maximum are raster
// distances divided by it. A page is half the height of the view and an arrow moves 8 units.
TEST_F(DocWindow, ScrollBarsFollowTheViewAndPageByHalfTheEditRectangle) {
    canvas* c = NewDocument(3000, 3000);
    ASSERT_NE(c, nullptr);
    LmvrMacDocWindow* frame = FrameOf(c);
    struct Case {
        short contentHeight;
        // A content height of 315 leaves a view of 300 and a page of 150. A height of 45 leaves
        // 30, whose half would be 15, but the page is 16.
        SInt32 page;
    } cases[] = {{315, 150}, {45, 16}};
    for (const Case& k : cases) {
        SizeWindow(c->window, 400, k.contentHeight, true);
        LmvrDocScrollBar* bar = frame->GetVerticalScrollBar();
        ControlRef control = bar->GetControl();
        const long step = c->raster_scroll_divisor;
        // The furthest position is the height of the picture less the visible height, and never
        // below zero.
        const SInt32 expectedMax =
            std::max<SInt32>(0, (c->raster_frame.bottom + c->raster_visible.top -
                                 c->raster_visible.bottom) / step);
        EXPECT_EQ(GetControl32BitMaximum(control), expectedMax);
        EXPECT_EQ(bar->GetPosition(), c->raster_visible.top / step);
        // Setting the control's value moves the thumb alone. The action procedure called with the
        // indicator part then makes the view follow it, so both calls are needed to start from the
        // top.
        SetControl32BitValue(control, 0);
        LmvrDocScrollBar::ScrollBarActionProcPtr(control, kControlIndicatorPart);
        ASSERT_EQ(bar->GetPosition(), 0);
        const long top = c->raster_visible.top;
        LmvrDocScrollBar::ScrollBarActionProcPtr(control, kControlPageDownPart);
        EXPECT_EQ(bar->GetPosition(), k.page) << k.contentHeight;
        // Checks the view as well as the bar, since the bar could move without the picture
        // scrolling.
        EXPECT_EQ(c->raster_visible.top - top, k.page * step) << k.contentHeight;
        LmvrDocScrollBar::ScrollBarActionProcPtr(control, kControlUpButtonPart);
        EXPECT_EQ(bar->GetPosition(), k.page - 8);
    }
    // At the top of its range an arrow does nothing, not even a redraw.
    LmvrDocScrollBar* bar = frame->GetVerticalScrollBar();
    SetControl32BitValue(bar->GetControl(), 0);
    LmvrDocScrollBar::ScrollBarActionProcPtr(bar->GetControl(), kControlIndicatorPart);
    const long top = c->raster_visible.top;
    LmvrDocScrollBar::ScrollBarActionProcPtr(bar->GetControl(), kControlUpButtonPart);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(c->raster_visible.top, top);
    // A picture that fits in the visible part leaves nothing to scroll.
    c->raster_frame = {0, 0, 100, 100};
    c->raster_visible = {0, 0, 300, 300};
    // The frame and the visible part were changed behind the bar's back, so it is told to work out
    // its range again: 100 - 300 is negative and the maximum becomes 0.
    bar->UpdateBarPosition();
    EXPECT_EQ(GetControl32BitMaximum(bar->GetControl()), 0);
}

// The frame compares each new modifier state with the one it saved and reports the difference, so
// a key that stays down is not reported again.
TEST_F(DocWindow, ModifierKeysReachTheToolOnceForEachChange) {
    canvas* c = NewDocument(640, 480);
    ASSERT_NE(c, nullptr);
    const Rect content = Content(c->window);
    Mouse(kEventMouseMoved, short(content.left + 50), short(content.top + 50));
    EventRecord e;
    // Empties the queue without waiting, so that earlier events do not mix with those sent below.
    // Update events are left out because they are returned again until the window is redrawn, and
    // the loop would not end.
    while (WaitNextEvent(everyEvent & ~(updateMask | activMask), &e, 0, nullptr)) {
    }
    // Sends the change straight to the window's event target, past the queue. SetEventParameter
    // copies the value, and the event belongs to its creator, who releases it.
    auto modifiers = [&](UInt32 mods) {
        EventRef ev;
        CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyModifiersChanged, 0, 0, &ev);
        SetEventParameter(ev, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods);
        EXPECT_EQ(SendEventToEventTarget(ev, GetWindowEventTarget(c->window)), noErr);
        ReleaseEvent(ev);
    };
    modifiers(shiftKey);
    modifiers(0);
    EXPECT_EQ(keys, (std::vector<char>{'D', 'U'}));
    modifiers(optionKey);
    // Forgets what Option itself reported, so that the list shows just what adding Shift brings:
    // one press, with Option still held.
    keys.clear();
    modifiers(optionKey | shiftKey);
    EXPECT_EQ(keys, (std::vector<char>{'D'}));
    // Caps Lock is no key the tool hears.
    keys.clear();
    modifiers(optionKey | shiftKey | alphaLock);
    EXPECT_TRUE(keys.empty());
    // Caps Lock is still kept in the saved state, though the tool hears nothing of it.
    EXPECT_EQ(FrameOf(c)->SavedModifiers(), UInt32(optionKey | shiftKey | alphaLock));
}

// A document's own settings (auto-painting's, the grids' palettes) follow its window's activation.
TEST_F(DocWindow, ActivationTellsTheEditAreasSettings) {
    canvas* a = NewDocument(200, 100);
    canvas* b = NewDocument(200, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Static because the lambda captures nothing and can reach no local variable. A static
    // outlives the test, so it is cleared before use.
    static std::vector<std::pair<canvas*, bool>> told;
    told.clear();
    EditAreaServices s{};
    s.activate_settings = [](canvas* c, bool active) { told.emplace_back(c, active); };
    install_edit_area_services(&s);
    // The window being left is told before the one being entered, and the record has to show that
    // order.
    FrameOf(b)->OnActivate(false);
    FrameOf(a)->OnActivate(true);
    install_edit_area_services(nullptr);
    EXPECT_EQ(told, (std::vector<std::pair<canvas*, bool>>{{b, false}, {a, true}}));
    // Activating the frame also makes its document the main one, although b was created later.
    EXPECT_EQ(canvas::main_buffer, a);
}

// The limits are asked for by event and read from its dimensions parameter. An ordinary window may
// shrink to 32 × 32, while the Brush Creator's needs 737 × 557.
TEST_F(DocWindow, SizeLimitsAndTheCloseRequest) {
    canvas* c = NewDocument(640, 480);
    ASSERT_NE(c, nullptr);
    EventRef e;
    ASSERT_EQ(Send(c->window, kEventWindowGetMinimumSize, &e), noErr);
    Point dims{0, 0};
    GetEventParameter(e, kEventParamDimensions, typeQDPoint, nullptr, sizeof dims, nullptr, &dims);
    // Send hands the event back when given a place for it, so the parameter is read first and the
    // event released after.
    ReleaseEvent(e);
    EXPECT_EQ(dims.h, 32);
    EXPECT_EQ(dims.v, 32);
    canvas* bc = new_canvas(300, 300, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8("/tmp/bc"), false);
    ASSERT_TRUE(make_edit_window(bc, true, nullptr));
    ASSERT_EQ(Send(bc->window, kEventWindowGetMinimumSize, &e), noErr);
    GetEventParameter(e, kEventParamDimensions, typeQDPoint, nullptr, sizeof dims, nullptr, &dims);
    ReleaseEvent(e);
    EXPECT_EQ(dims.h, 737);
    EXPECT_EQ(dims.v, 557);

    // While a modal dialog is up the request is taken and nothing closes.
    modal = true;
    EXPECT_EQ(Send(c->window, kEventWindowClose), noErr);
    EXPECT_EQ(cautions, 0);
    EXPECT_TRUE(IsValidWindowPtr(c->window));
    modal = false;
    // Refused at the save question, the document stays.
    let_close = false;
    EXPECT_EQ(Send(c->window, kEventWindowClose), noErr);
    EXPECT_EQ(cautions, 1);
    ASSERT_EQ(std::count(buffers.begin(), buffers.end(), c), 1);
    let_close = true;
    // The canvas goes with the window, so the reference is copied out beforehand for the check
    // that follows.
    WindowRef w = c->window;
    EXPECT_EQ(Send(w, kEventWindowClose), noErr);
    EXPECT_FALSE(IsValidWindowPtr(w));
    EXPECT_EQ(std::count(buffers.begin(), buffers.end(), c), 0);
    EXPECT_EQ(closed, (std::vector<std::string>{"Untitled-1"}));
}

// One window is taken through each mouse gesture in turn, and each step measures from where the
// last one left the window.
TEST_F(DocWindow, WindowsAreMovedResizedZoomedAndClosedByTheMouse) {
    canvas* c = NewDocument(640, 480);
    ASSERT_NE(c, nullptr);
    WindowRef w = c->window;
    const Rect start = Content(w);
    // The title bar drags.
    Click(Point{short(start.top - 10), short(start.left + 200)},
          {Point{short(start.top + 40), short(start.left + 330)}});
    Rect now = Content(w);
    EXPECT_EQ(now.left, start.left + 130);
    EXPECT_EQ(now.top, start.top + 50);
    EXPECT_EQ(c->view_rect.right, 640);  // a move lays nothing out again

    // The grow box resizes, and the edit area and the bars follow.
    Click(Point{short(now.bottom - 4), short(now.right - 4)},
          {Point{short(now.bottom + 46), short(now.right + 96)}});
    const Rect grown = Content(w);
    EXPECT_EQ(grown.right - grown.left, (now.right - now.left) + 100);
    EXPECT_EQ(grown.bottom - grown.top, (now.bottom - now.top) + 50);
    EXPECT_EQ(c->view_rect.right, 740);
    EXPECT_EQ(c->view_rect.bottom, 530);
    EXPECT_EQ(FrameOf(c)->GetVerticalScrollBar()->GetBounds().left, 740);
    EXPECT_EQ(c->edit_area->GetBounds().bottom, 530);

    // The zoom box goes to the standard state: the picture's size at its zoom, below the
    // title bar on the desktop; again, back to where the user had it.
    Rect box;
    GetWindowBounds(w, kWindowZoomBoxRgn, &box);
    const Point zoomAt{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)};
    Click(zoomAt);
    Rect zoomed = Content(w);
    EXPECT_EQ(zoomed.top, 22 + 22 + 4);
    EXPECT_EQ(zoomed.left, 2);
    // The picture's 640 pixels and the 15 kept for the scroll bar, measured from the left edge at
    // 2.
    EXPECT_EQ(zoomed.right, 2 + 640 + 15);
    EXPECT_EQ(zoomed.bottom, 48 + 480 + 15);
    // Zooming moved the box along with the window, so its place is asked for again before the
    // second click.
    GetWindowBounds(w, kWindowZoomBoxRgn, &box);
    Click(Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)});
    const Rect back = Content(w);
    EXPECT_EQ(back.left, grown.left);
    EXPECT_EQ(back.right, grown.right);
    EXPECT_EQ(back.bottom, grown.bottom);

    // The close box closes the window and the document with it.
    GetWindowBounds(w, kWindowCloseBoxRgn, &box);
    Click(Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)});
    EXPECT_FALSE(IsValidWindowPtr(w));
    EXPECT_TRUE(buffers.empty());
    EXPECT_EQ(LmvrEditArea::GetCurrent(), nullptr);
    EXPECT_EQ(canvas::main_buffer, nullptr);
    // Closing by the mouse asks the save question once, like the close event does.
    EXPECT_EQ(cautions, 1);
}

// Closing the current document reports it by name, tells the clone tool if its source is going,
// and passes the current place to the window behind.
TEST_F(DocWindow, ClosingTakesWhatItReportsBeforeTheDocumentGoes) {
    canvas* first = NewDocument(200, 200);
    canvas* second = NewDocument(300, 300);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(canvas::main_buffer, second);
    // Starts from the services already installed, so that the fixture's other entries keep
    // working.
    DocWindowServices w = doc_window_services();
    // Static for the lambdas, which capture nothing, and therefore set again below before they are
    // used.
    static int clone_closed = 0;
    static const canvas* clone_source = nullptr;
    clone_closed = 0;
    clone_source = second;
    w.is_clone_source = [](const canvas* c) { return c == clone_source; };
    w.clone_source_closed = [] { ++clone_closed; };
    install_doc_window_services(&w);
    ASSERT_TRUE(close_file(true));
    EXPECT_EQ(clone_closed, 1);
    EXPECT_EQ(closed, (std::vector<std::string>{"Untitled-2"}));
    // The window behind becomes current.
    EXPECT_EQ(canvas::main_buffer, first);
    EXPECT_EQ(LmvrEditArea::GetCurrent(), first->edit_area);
    // Closing everything stops at the first refusal.
    NewDocument(100, 100);
    let_close = false;
    EXPECT_FALSE(close_all_documents(true));
    // The refusal came at the first document asked, so both of the open ones remain.
    EXPECT_EQ(buffers.size(), 2u);
    let_close = true;
    EXPECT_TRUE(close_all_documents(true));
    EXPECT_TRUE(buffers.empty());
}

// Draws a separator from x 10 to 20 and y 10 to 12 and reads back a pixel inside it.
TEST_F(DocWindow, SeparatorsPaintTheirColour) {
    canvas* c = NewDocument(640, 480);
    ASSERT_NE(c, nullptr);
    LmvrMacDocWindow* frame = FrameOf(c);
    auto* separator = new LmvrDocSeparator(TKVRect(10, 10, 20, 12), 0x7E7E7E);
    // The separator's control exists once it is a child of the frame, so adding it comes before
    // drawing.
    frame->AddChild(*separator);
    ASSERT_NE(separator->GetControl(), nullptr);
    separator->OnDraw();
    PixMap* pm = *GetPortPixMap(GetWindowPort(c->window));
    // Row 11 of the port's pixels. The top two bits of a PixMap's rowBytes are flags and have to
    // be masked off before it can serve as a row length.
    const auto* row = reinterpret_cast<const UInt32*>(pm->baseAddr + 11 * (pm->rowBytes & 0x3FFF));
    // The upper byte of a 32-bit pixel is no part of the colour and is left out of the comparison.
    EXPECT_EQ(row[15] & 0xFFFFFF, 0x7E7E7Eu);
    EXPECT_EQ(control_view(separator->GetControl()), separator);
}

// The ideal content is the picture at its scale plus 15 each way for the scroll bars: 1000 × 800
// at a half gives 515 × 415, and 300 × 200 doubled gives 615 × 415.
TEST_F(DocWindow, IdealSizeShowsThePictureAtItsZoomWithinTheScreen) {
    Rect space;
    GetMaxEditWindowRect(space);
    const WindowFrameMetrics m = GetWindowFrameMetrics(kDocumentWindowClass);
    // The most that fits is the free space less the window's own frame and 2 pixels more, so a
    // 3000 × 2400 picture at full size is cut to this.
    const short most_w = short(space.right - space.left - m.left - m.right - 2);
    const short most_h = short(space.bottom - space.top - m.titleBar - m.bottom - 2);
    struct Case {
        short width, height;
        Fixed scale;
        short ideal_w, ideal_h;
    };
    const Case cases[] = {
        {1000, 800, 0x8000, 515, 415},     // half size: the picture and the scroll bars
        {300, 200, 0x20000, 615, 415},     // doubled
        {3000, 2400, 0x10000, most_w, most_h},  // larger than the screen: the screen's
    };
    for (const Case& k : cases) {
        canvas* c = NewDocument(k.width, k.height);
        ASSERT_NE(c, nullptr);
        // Set directly, without laying the window out, as the size is worked out when the event
        // asks for it.
        c->view_scale = k.scale;
        EventRef e;
        ASSERT_EQ(Send(c->window, kEventWindowGetIdealSize, &e), noErr);
        Point dims{0, 0};
        GetEventParameter(e, kEventParamDimensions, typeQDPoint, nullptr, sizeof dims, nullptr,
                          &dims);
        ReleaseEvent(e);
        EXPECT_EQ(dims.h, k.ideal_w) << k.width;
        EXPECT_EQ(dims.v, k.ideal_h) << k.width;
        ASSERT_TRUE(close_file(false));
    }
}

// The underpainting is applied before the user is asked, so the question covers the change it
// makes. A refused close has already applied it, and the next attempt goes through both steps
// again, which gives the sequence twice.
TEST_F(DocWindow, ClosingAppliesAPreviewedUnderpaintingBeforeTheQuestion) {
    static std::vector<char> order;
    static bool go_on;
    order.clear();
    DocWindowServices w = doc_window_services();
    w.apply_underpainting = [] { order.push_back('u'); };
    // Takes the place of the save question and answers with go_on, so the first close is refused
    // and the document is still there for the second.
    w.test_changes = [](canvas*) {
        order.push_back('?');
        return go_on;
    };
    install_doc_window_services(&w);
    ASSERT_NE(NewDocument(200, 200), nullptr);
    go_on = false;
    EXPECT_FALSE(close_file(true));
    go_on = true;
    EXPECT_TRUE(close_file(true));
    EXPECT_EQ(order, (std::vector<char>{'u', '?', 'u', '?'}));
}

}  // namespace
