// The document window's zoom slider: dragged, typed into and following zooms made elsewhere,
// through input as the screen gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/hosts/DocumentWindowServices.h"
#include "app/startup/EventDispatch.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/KeyCodes.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocumentKeys.h"
#include "window/document/Zoom.h"
#include "window/frame/DocSlider.h"
#include "window/frame/FrameFixture.h"

namespace {

// Drives the real window with fed mouse and key events. Each gesture helper ends in Pump, so an
// assertion after one sees the state once the queued events have been dispatched.
class ZoomSlider : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        install_zoom_slider_services();
        ZoomServices z;
        fill_frame_zoom_services(z);
        install_zoom_services(&z);
        install_main_dispatcher_services();
        doc = NewDocument(300, 200);
        ASSERT_NE(doc, nullptr);
        frame = FrameOf(doc);
        zoom = frame->GetDocScaleSlider();
        ASSERT_NE(zoom, nullptr);
        view = zoom->GetSliderView();
        ASSERT_NE(view, nullptr);
        sl = zoom->GetEmbeddedSlider();
        ASSERT_NE(sl, nullptr);
        Pump();
    }
    // The services installed for the test are taken out before the base fixture tears down, so the
    // next test does not start with this one's.
    void TearDown() override {
        install_dispatcher_services(nullptr);
        install_document_key_services(nullptr);
        install_zoom_services(nullptr);
        install_doc_slider_services(nullptr);
        FrameTest::TearDown();
    }

    // Dispatches until the queue reports nothing waiting. The limit of 500 keeps events that go on
    // producing events from hanging the test.
    void Pump() {
        EventRecord e;
        for (int i = 0; i < 500 && WaitNextEvent(everyEvent, &e, 0, nullptr); ++i)
            MainDispatcher::instance().Dispatch(e, nullptr, false);
    }
    // LocalToGlobal works in the current port, so the document's window is made current for the
    // conversion and the caller's port is put back afterwards.
    Point Global(Point local) const {
        GrafPtr saved;
        GetPort(&saved);
        SetPortWindowPort(doc->window);
        LocalToGlobal(&local);
        SetPort(saved);
        return local;
    }
    // The middle of the indicator for a value, as a global point.
    Point IndicatorAt(long value) const {
        // Point takes the vertical coordinate first, hence mid before the horizontal place. The
        // slider position is an offset from the bar's left edge.
        const short mid = short((sl->indicator_rect.top + sl->indicator_rect.bottom) / 2);
        return Global(Point{mid, short(sl->bar_rect.left + slider_position_of(sl, value))});
    }
    // The press lands on the indicator only if from is the present value. One dragged event leaps
    // straight to the end, so the steps passed on the way get no event of their own.
    void Drag(long from, long to) {
        const Point a = IndicatorAt(from), b = IndicatorAt(to);
        FeedMouse(kEventMouseDown, a.h, a.v);
        FeedMouse(kEventMouseDragged, b.h, b.v);
        FeedMouse(kEventMouseUp, b.h, b.v);
        Pump();
    }
    // Keys other than return share one key code, so only charCode and unicode tell them apart. A
    // '\r' at the end of the text enters the field.
    void Type(const std::string& text) {
        for (char c : text) {
            KeyInput k;
            k.kind = kEventRawKeyDown;
            k.keyCode = c == '\r' ? UInt8(kVK_Return) : UInt8(0x12);
            k.charCode = UInt8(c);
            k.unicode = UInt8(c);
            InputKey(k);
            k.kind = kEventRawKeyUp;
            InputKey(k);
        }
        Pump();
    }
    // Clicks at mid-height, 8 pixels in from the view's right edge, where the percentage is shown.
    void OpenField() {
        Rect b{short(view->GetBounds().top), short(view->GetBounds().left),
               short(view->GetBounds().bottom), short(view->GetBounds().right)};
        const Point at = Global(Point{short((b.top + b.bottom) / 2), short(b.right - 8)});
        FeedMouse(kEventMouseDown, at.h, at.v);
        FeedMouse(kEventMouseUp, at.h, at.v);
        Pump();
    }
    std::string Readout() const {
        char text[32];
        doc_slider_services().readout(sl, text, true);
        return text;
    }
    // The base-10 logarithm in 65536ths, the unit of zoom_log: 2.0 gives 19728.3 and so 19728.
    // Adding a half and cutting toward zero takes logs below 100% upward: 0.5 gives -19728.3 and
    // so -19727.
    static long LogOf(double scale) { return long(std::trunc(std::log10(scale) * 65536.0 + 0.5)); }

    canvas* doc = nullptr;
    LmvrMacDocWindow* frame = nullptr;
    LmvrDocScaleSlider* zoom = nullptr;
    LmvrDocSlider* view = nullptr;
    slider* sl = nullptr;
};

TEST_F(ZoomSlider, SitsAtTheLeftOfTheHorizontalBarAndReadsTheZoom) {
    Rect port;
    GetWindowPortBounds(doc->window, &port);
    const TKVRect& z = zoom->GetBounds();
    // The slider is 188 pixels wide, and the scroll bar checked below begins exactly where it
    // ends, at 222.
    EXPECT_EQ(z.left, port.left + 34);
    EXPECT_EQ(z.right, port.left + 222);
    EXPECT_EQ(z.top, port.bottom - 14);
    EXPECT_EQ(z.bottom, port.bottom);
    EXPECT_EQ(zoom->GetToolTipIndex(), 9);
    EXPECT_EQ(view->GetBounds().left, z.left + 15);
    EXPECT_EQ(frame->GetHorizontalScrollBar()->GetBounds().left, port.left + 222);
    EXPECT_EQ(sl->frame_rect.left, view->GetBounds().left + 5);
    EXPECT_EQ(sl->frame_rect.bottom, view->GetBounds().bottom - 4);
    // Scales are 16.16 fixed point, so 0x10000 is 1.0.
    ASSERT_EQ(doc->view_scale, 0x10000);
    EXPECT_EQ(Readout(), "100%");

    unsigned char text[32];
    // Values are logs in 65536ths: 78913 is 1.204, and ten to that power is 16, or 1600%; -131072
    // is -2, or 1%.
    for (auto [value, shown] : {std::pair{0L, "100%"}, {78913L, "1600%"}, {-131072L, "1%"}}) {
        LmvrDocSlider::edit_scale_reportproc(value, text, true);
        // The text comes back with its length in the first byte and no reliance on a closing zero.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), shown) << value;
    }

    // Growing the window keeps the slider at the bottom left.
    Rect content = Content(doc->window);
    content.bottom = short(content.bottom + 40);
    SetWindowBounds(doc->window, kWindowContentRgn, &content);
    Pump();
    GetWindowPortBounds(doc->window, &port);
    EXPECT_EQ(zoom->GetBounds().bottom, port.bottom);
    EXPECT_EQ(sl->frame_rect.bottom, view->GetBounds().bottom - 4);
}

TEST_F(ZoomSlider, DraggingCatchesOnTheFarthestZoomStepCrossed) {
    // Up from 100 % past 150 % and 200 %, short of 400 %.
    Drag(0, LogOf(3.0));
    EXPECT_EQ(doc->zoom_log, LogOf(2.0));
    // The scale is worked back from a rounded log, so it may miss the exact fixed-point value by a
    // few units.
    EXPECT_NEAR(doc->view_scale, 0x20000, 8);
    EXPECT_EQ(Readout(), "200%");
    // Down past 150 %, 100 %, 75 % and 66.7 %, short of 50 %.
    Drag(LogOf(2.0), LogOf(0.55));
    EXPECT_EQ(doc->zoom_log, LogOf(2.0 / 3.0));
    EXPECT_NEAR(doc->view_scale, 0x10000 * 2 / 3, 8);
    // The readout cuts the fraction off: 66.67 shows as 66, not 67.
    EXPECT_EQ(Readout(), "66%");
    // A press on the indicator that does not move leaves the zoom.
    const Fixed before = doc->view_scale;
    Drag(doc->zoom_log, doc->zoom_log);
    EXPECT_EQ(doc->view_scale, before);
}

TEST_F(ZoomSlider, TheFieldTakesATypedPercentage) {
    OpenField();
    ASSERT_NE(view->GetScaleTextRecord(), nullptr);
    EXPECT_EQ((*view->GetScaleTextRecord())->text, "100");
    Type("250\r");
    EXPECT_EQ(view->GetScaleTextRecord(), nullptr);
    // The log of 2.5 is 26079.4, kept as 26079. The scale is then derived from that whole number,
    // which is why it is 163838 and not the exact 163840.
    EXPECT_EQ(doc->zoom_log, 26079);
    EXPECT_EQ(doc->view_scale, 163838);
    EXPECT_EQ(Readout(), "250%");

    // Letters leave the zoom; zero is the smallest zoom.
    OpenField();
    Type("abc\r");
    EXPECT_EQ(view->GetScaleTextRecord(), nullptr);
    EXPECT_EQ(doc->view_scale, 163838);
    OpenField();
    Type("0\r");
    // Zero has no logarithm, so it is held at the lowest value, -2 in 65536ths.
    EXPECT_EQ(doc->zoom_log, -131072);
    EXPECT_EQ(Readout(), "1%");

    // A click in the slider part closes the field without applying it.
    OpenField();
    Type("400");
    // The click lands on the indicator where it already stands, at 1%, so the press itself asks
    // for no new zoom and a change could only come from the typed 400.
    const Point away = IndicatorAt(LogOf(0.01));
    FeedMouse(kEventMouseDown, away.h, away.v);
    FeedMouse(kEventMouseUp, away.h, away.v);
    Pump();
    EXPECT_EQ(view->GetScaleTextRecord(), nullptr);
    EXPECT_EQ(doc->zoom_log, -131072);

    // A click in the document closes the field and applies what was typed.
    OpenField();
    Type("400");
    // 60 down and 120 across, inside the document. The zoom is still 1% here, so a readout of 400%
    // can only come from the field.
    const Point inside = Global(Point{60, 120});
    FeedMouse(kEventMouseDown, inside.h, inside.v);
    FeedMouse(kEventMouseUp, inside.h, inside.v);
    Pump();
    EXPECT_EQ(view->GetScaleTextRecord(), nullptr);
    EXPECT_EQ(Readout(), "400%");
}

TEST_F(ZoomSlider, FollowsZoomsMadeElsewhere) {
    zoom_window(0x40000, doc->edit_area, true, nullptr);
    EXPECT_EQ(doc->zoom_log, LogOf(4.0));
    EXPECT_EQ(Readout(), "400%");
    zoom_window(0x8000, doc->edit_area, true, nullptr);
    EXPECT_EQ(Readout(), "50%");
    // Positions are compared instead of logs, so a difference in rounding that falls on the same
    // pixel does not matter.
    EXPECT_EQ(slider_position_of(sl, doc->zoom_log), slider_position_of(sl, LogOf(0.5)));
}

}  // namespace
