// Views and the controls of this layer's own making: composited drawing into each view's frame,
// user panes, bevel buttons, embedding and control data.
#include <string>
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/HIView.h"

namespace {

// The fixture these tests share: Make and NewView build windows and views, Settle drains what is
// pending so that a later event stems from the test itself, and Pixel reads the result back from
// the window's port.
class Views : public EventsFixture {
protected:
    // Solid hands out images that the fixture still owns; they are released once here, so a test
    // must not release one itself.
    void TearDown() override {
        for (CGImageRef i : images) CGImageRelease(i);
        EventsFixture::TearDown();
    }
    // A window of the attributes with its content at (100, 100) global, drawn once.
    WindowRef Make(WindowAttributes attributes) {
        // A Rect runs top, left, bottom, right, so the content is 300 wide and 200 tall, and local
        // (0, 0) is global (100, 100).
        WindowRef w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400}, attributes);
        Settle();
        return w;
    }
    // Every update is drawn; the program's own ones are begun and ended.
    static void Settle() {
        EventRecord e;
        // Runs until neither an update nor an activate event is left. Activate events are taken
        // and dropped; other kinds are not asked for.
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                // BeginUpdate empties the window's update region. Without this pair the same
                // update would be reported again and the loop would not end.
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    // Takes h before v, the reverse of a Point, in the port's own coordinates. The top byte is
    // masked off, so colours compare as 0xRRGGBB and say nothing about alpha.
    static UInt32 Pixel(WindowRef w, short h, short v) {
        return GetPixel32(*GetPortPixMap(GetWindowPort(w)), h, v) & 0xFFFFFF;
    }
    // The view is made by its HIObject class from an initialize event, which the caller still owns
    // and releases. The frame is in the parent's coordinates and is set once the view has been
    // added.
    static HIViewRef NewView(HIViewRef parent, CGRect frame) {
        EventRef init = nullptr;
        CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectInitialize, GetCurrentEventTime(),
                    0, &init);
        HIObjectRef view = nullptr;
        EXPECT_EQ(HIObjectCreate(kHIViewClassID, init, &view), noErr);
        ReleaseEvent(init);
        EXPECT_EQ(HIViewAddSubview(parent, view), noErr);
        EXPECT_EQ(HIViewSetFrame(view, &frame), noErr);
        return view;
    }
    // The argb value is one premultiplied pixel with alpha in its top byte, repeated without row
    // padding: 8 × 6 gives 48 pixels at 32 bytes a row.
    CGImageRef Solid(int width, int height, UInt32 argb) {
        std::vector<UInt32> px(size_t(width * height), argb);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        CGDataProviderRef data =
            CGDataProviderCreateWithData(nullptr, px.data(), px.size() * 4, nullptr);
        CGImageRef image =
            CGImageCreate(size_t(width), size_t(height), 8, 32, size_t(width) * 4, space,
                          kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, data,
                          nullptr, false, kCGRenderingIntentDefault);
        CGDataProviderRelease(data);
        CGColorSpaceRelease(space);
        images.push_back(image);
        return image;
    }
    std::vector<CGImageRef> images;
};

// What a view's draw handler does: fills far beyond its frame (the clip keeps it in) and marks
// its own top-left pixel.
struct Painter {
    // The colours are 0xRRGGBB and set by the test; PaintView writes the other two fields. The
    // handler keeps the struct's address, so it has to outlive each draw of the view.
    UInt32 fill = 0, corner = 0;
    int draws = 0;
    bool hadContext = false;
};

// Counts the call and records whether a context came before it can give up, so a test can check
// both even when nothing is drawn.
OSStatus PaintView(EventHandlerCallRef, EventRef e, void* data) {
    auto* p = static_cast<Painter*>(data);
    ++p->draws;
    CGContextRef cg = nullptr;
    p->hadContext = GetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, nullptr,
                                      sizeof cg, nullptr, &cg) == noErr;
    if (!cg) return eventNotHandledErr;
    // Splits 0xRRGGBB into components from 0 to 1: 0xFFFF00 becomes 1, 1, 0.
    auto set = [&](UInt32 rgb) {
        CGContextSetRGBFillColor(cg, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                 (rgb & 0xFF) / 255.0, 1);
    };
    set(p->fill);
    // Reaches from -500 to 1500 both ways, so a missing clip would colour pixels outside the
    // frame. It has to come before the corner, which it would otherwise cover.
    CGContextFillRect(cg, CGRectMake(-500, -500, 2000, 2000));
    set(p->corner);
    CGContextFillRect(cg, CGRectMake(0, 0, 1, 1));  // y runs down from the view's top-left
    return noErr;
}

void Paint(HIViewRef v, Painter* p) {
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    InstallEventHandler(GetControlEventTarget(v), PaintView, 1, &draw, p, nullptr);
}

TEST_F(Views, ACompositingWindowDrawsEachViewIntoItsFrameAtItsUpdate) {
    WindowRef w = Make(kWindowCompositingAttribute | kWindowStandardHandlerAttribute);
    HIViewRef root = HIViewGetRoot(w);
    ASSERT_NE(root, nullptr);
    // Outer covers columns 10 to 109 and rows 20 to 79. Inner's corner falls at (10 + 30, 20 + 10)
    // = (40, 30); its 200 columns would run to 239 but are cut at 109.
    HIViewRef outer = NewView(root, CGRectMake(10, 20, 100, 60));
    HIViewRef inner = NewView(outer, CGRectMake(30, 10, 200, 20));  // reaches out of outer
    HIViewRef hidden = NewView(root, CGRectMake(150, 20, 20, 20));
    HIViewSetVisible(hidden, false);
    // Different colours tell from one pixel which view drew it and whether it is a corner; black
    // from the hidden view would show against the white content.
    Painter po{0xFF0000, 0x00FF00}, pi{0x0000FF, 0xFFFF00}, ph{0x000000, 0x000000};
    Paint(outer, &po);
    Paint(inner, &pi);
    Paint(hidden, &ph);
    EXPECT_EQ(HIViewGetSuperview(inner), outer);
    HIRect f;
    HIViewGetFrame(inner, &f);
    EXPECT_EQ(f.origin.x, 30);  // frames stay the superview's
    HIViewSetNeedsDisplay(root, true);
    // The root alone was marked, so this holds only if the mark reaches down through outer to
    // inner.
    EXPECT_TRUE(HIViewGetNeedsDisplay(inner));
    Settle();
    EXPECT_FALSE(HIViewGetNeedsDisplay(inner));
    EXPECT_TRUE(po.hadContext && pi.hadContext);
    EXPECT_EQ(ph.draws, 0);
    EXPECT_EQ(Pixel(w, 10, 20), 0x00FF00u);   // outer's own corner
    EXPECT_EQ(Pixel(w, 109, 79), 0xFF0000u);  // outer's last pixel
    EXPECT_EQ(Pixel(w, 40, 30), 0xFFFF00u);   // inner's corner, in outer's coordinates
    EXPECT_EQ(Pixel(w, 109, 49), 0x0000FFu);  // inner, up to outer's edge
    EXPECT_EQ(Pixel(w, 110, 40), 0xFFFFFFu);  // and not beyond it
    EXPECT_EQ(Pixel(w, 9, 20), 0xFFFFFFu);
    EXPECT_EQ(Pixel(w, 160, 30), 0xFFFFFFu);  // the hidden view drew nothing

    // Marking one view redraws that one only; moving the outer view takes the inner along.
    const int outerDraws = po.draws;
    pi.fill = 0x00FFFF;
    HIViewSetNeedsDisplay(inner, true);
    Settle();
    EXPECT_EQ(Pixel(w, 50, 40), 0x00FFFFu);
    EXPECT_EQ(po.draws, outerDraws + 1);  // under the inner view's part only
    // Column 20 is left of inner's first column, 40, and must still show outer's red.
    EXPECT_EQ(Pixel(w, 20, 40), 0xFF0000u);
    HIRect moved = CGRectMake(50, 100, 100, 60);
    HIViewSetFrame(outer, &moved);
    Settle();
    // Inner's own frame was not touched: 50 + 30 and 100 + 10 put its corner here.
    EXPECT_EQ(Pixel(w, 80, 110), 0xFFFF00u);
    ControlRef hit = nullptr;
    // A Point is v before h: row 110, column 85, which lies inside both outer and inner.
    FindControl(Point{110, 85}, w, &hit);
    EXPECT_EQ(hit, nullptr);  // plain views take no clicks
    // A standard control embedded in a view draws itself there when its draw event is left.
    const Rect inOuter{5, 5, 15, 25};
    ControlRef bevel = nullptr;
    // Made in no window, the button gets one by being embedded. Its rectangle is 20 wide and 10
    // tall in outer's coordinates, so it lands on columns 55 to 74 and rows 105 to 114.
    ASSERT_EQ(CreateBevelButtonControl(nullptr, &inOuter, nullptr, kControlBevelButtonSmallBevel,
                                       kControlBehaviorSticky, nullptr, 0, 0, 0, &bevel),
              noErr);
    ASSERT_EQ(EmbedControl(bevel, outer), noErr);
    SetControlValue(bevel, 1);
    Settle();
    EXPECT_EQ(Pixel(w, 50 + 5, 100 + 5), 0x505050u);  // its frame, in outer's coordinates
    EXPECT_EQ(Pixel(w, 50 + 10, 100 + 10), 0xB4B4B4u);  // its face, set
    // The same spot as pixel (60, 110), with v first. The views around the button take no clicks,
    // yet the button inside them does.
    EXPECT_EQ(FindControl(Point{110, 60}, w, &hit), kControlButtonPart);
    EXPECT_EQ(hit, bevel);
}

// A compositing overlay starts clear; what its views draw shows and takes clicks, the rest lets
// them through to the window below.
TEST_F(Views, ACompositingOverlayIsClearAndClickedOnlyWhereItsViewsDrew) {
    // Made before the overlay and with the same bounds, so a click the overlay lets through lands
    // here.
    WindowRef below = Make(kWindowStandardHandlerAttribute);
    WindowRef overlay = nullptr;
    const Rect r{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kOverlayWindowClass,
                              kWindowCompositingAttribute | kWindowStandardHandlerAttribute, &r,
                              &overlay),
              noErr);
    ShowWindow(overlay);
    // Fills the whole content, so the pixels and not the view's frame decide which half takes
    // clicks.
    HIViewRef v = NewView(HIViewGetRoot(overlay), CGRectMake(0, 0, 300, 200));
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    InstallEventHandler(
        GetControlEventTarget(v),
        [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
            CGContextRef cg = nullptr;
            GetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof cg,
                              nullptr, &cg);
            CGContextSetRGBFillColor(cg, 0, 0, 1, 1);
            CGContextFillRect(cg, CGRectMake(0, 0, 300, 200));
            // Clearing sets the alpha to 0 as well, which a fill with an opaque colour would not.
            CGContextClearRect(cg, CGRectMake(150, 0, 150, 200));  // the right half clear again
            return noErr;
        },
        1, &draw, nullptr, nullptr);
    Settle();
    const PixMap* pm = *GetPortPixMap(GetWindowPort(overlay));
    // Compared with its top byte and not through Pixel, since the alpha matters here: opaque blue
    // on the left, all zero on the right.
    EXPECT_EQ(GetPixel32(pm, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(GetPixel32(pm, 200, 10), 0u);
    WindowRef hit = nullptr;
    // Global points, v first: column 120 is local 20, in the blue half; column 320 is local 220,
    // in the cleared half.
    FindWindow(Point{150, 120}, &hit);
    EXPECT_EQ(hit, overlay);
    FindWindow(Point{150, 320}, &hit);
    EXPECT_EQ(hit, below);
    // Its picture keeps the alpha.
    CGImageRef shot = CreateWindowContentImage(overlay);
    EXPECT_EQ(CGImageGetPixelARGB(shot, 200, 10) >> 24, 0u);
    EXPECT_EQ(CGImageGetPixelARGB(shot, 10, 10), 0xFF0000FFu);
    CGImageRelease(shot);
}

TEST_F(Views, OtherWindowsSendTheDrawEventWithoutAContext) {
    WindowRef w = Make(kWindowStandardHandlerAttribute);
    HIViewRef v = NewView(HIViewGetRoot(w), CGRectMake(10, 10, 20, 20));
    Painter p{0xFF0000, 0xFF0000};
    Paint(v, &p);
    // The draw is asked for directly, with no update between, and PaintView counts it before
    // giving up for want of a context.
    Draw1Control(v);
    EXPECT_EQ(p.draws, 1);
    EXPECT_FALSE(p.hadContext);
}

// Hits control part 7 at even columns, and notes where it was asked.
ControlPartCode EvenColumns(ControlRef c, Point where) {
    // Packs h high and v low for the test to unpack: column 50, row 30 is kept as 50 << 16 | 30.
    // The UInt16 cast stops a negative v from spreading its sign into h's half.
    SetControlReference(c, long(where.h) << 16 | UInt16(where.v));
    return where.h % 2 ? ControlPartCode(kControlNoPart) : ControlPartCode(7);
}

// Both kinds of window go through the same steps and must give the same hits; what differs is the
// coordinates the pane's procedure sees and those the embedded button's rectangle is given in.
TEST_F(Views, AUserPaneAnswersItsHitTestPartAndCarriesWhatIsEmbeddedInIt) {
    for (WindowAttributes a :
         {WindowAttributes(0), WindowAttributes(kWindowCompositingAttribute)}) {
        SCOPED_TRACE(a);
        WindowRef w = Make(a | kWindowStandardHandlerAttribute);
        const Rect r{20, 40, 60, 140};
        ControlRef pane = nullptr;
        // The pane is 100 wide and 40 tall with its corner at (40, 20). The embedding feature is
        // what lets it take the button further down.
        ASSERT_EQ(CreateUserPaneControl(w, &r, kControlSupportsEmbedding, &pane), noErr);
        const ControlUserPaneHitTestUPP hit = NewControlUserPaneHitTestUPP(EvenColumns);
        ASSERT_EQ(SetControlData(pane, kControlEntireControl, kControlUserPaneHitTestProcTag,
                                 sizeof hit, &hit),
                  noErr);
        ControlRef found = nullptr;
        EXPECT_EQ(FindControl(Point{30, 50}, w, &found), 7);
        EXPECT_EQ(found, pane);
        // The pane's procedure sees the point in its own coordinates in a compositing window.
        const long ref = GetControlReference(pane);
        const bool composited = a & kWindowCompositingAttribute;
        // The pane's left edge is 40, so column 50 is 10 inside it. Both numbers are even, so the
        // part is 7 either way.
        EXPECT_EQ(short(ref >> 16), composited ? 10 : 50);
        EXPECT_EQ(FindControl(Point{30, 51}, w, &found), kControlNoPart);
        // A button made in no window goes where the pane is; it moves and goes with the pane.
        const Rect inPane = composited ? Rect{5, 60, 25, 95} : Rect{25, 100, 45, 135};
        ControlRef button = nullptr;
        // Both rectangles name the same place: the pane's corner (40, 20) added to left 60 and top
        // 5 gives left 100 and top 25.
        ASSERT_EQ(CreatePushButtonControl(nullptr, &inPane, nullptr, &button), noErr);
        ASSERT_EQ(EmbedControl(button, pane), noErr);
        EXPECT_EQ(GetControlOwner(button), w);
        // Column 110 is even, so the pane's procedure would answer 7 here; the button's part shows
        // that the embedded control goes first.
        EXPECT_EQ(FindControl(Point{30, 110}, w, &found), kControlButtonPart);
        EXPECT_EQ(found, button);
        MoveControl(pane, 140, 20);
        // The pane went 100 to the right, which takes the button's left edge from 100 to 200, the
        // column asked for.
        EXPECT_EQ(FindControl(Point{30, 200}, w, &found), kControlButtonPart);
        EXPECT_EQ(found, button);
        ControlRef root = nullptr, sup = nullptr;
        GetRootControl(w, &root);
        // The button is inside the pane, so this would close a loop. The button is no embedder
        // either, as the next check shows, so the loop has to be the error reported first.
        EXPECT_EQ(EmbedControl(pane, button), errCantEmbedIntoSelf);
        ControlRef loose = nullptr;
        CreateUserPaneControl(nullptr, &r, 0, &loose);
        EXPECT_EQ(EmbedControl(loose, button), errControlIsNotEmbedder);
        // Loose belongs to no window that could dispose of it, so the test does.
        DisposeControl(loose);
        EXPECT_EQ(EmbedControl(root, pane), errCantEmbedRoot);
        GetSuperControl(button, &sup);
        EXPECT_EQ(sup, pane);
        UInt16 count = 0;
        // Direct children count: the button is the pane's and is not included.
        CountSubControls(root, &count);
        EXPECT_EQ(count, 1);
        // The button goes with the pane, which leaves the window without controls.
        DisposeControl(pane);
        EXPECT_EQ(CountControls(w), 0);
        EXPECT_EQ(GetControlOwner(button), nullptr);
        DisposeWindow(w);
    }
}

TEST_F(Views, BevelButtonsLatchToggleOrPushUnderClicks) {
    WindowRef w = Make(kWindowStandardHandlerAttribute);
    struct Case {
        ControlBevelButtonBehavior behavior;
        std::vector<SInt16> afterEachClick;
    };
    // The value after the first and the second click: sticky stays at 1, toggling goes back to 0,
    // and a push button has returned to 0 each time.
    const Case cases[] = {
        {kControlBehaviorSticky, {1, 1}},
        {kControlBehaviorToggles, {1, 0}},
        {kControlBehaviorPushbutton, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behavior);
        const Rect r{20, 20, 52, 52};
        ControlButtonContentInfo content;
        content.contentType = kControlContentCGImageRef;
        content.imageRef = Solid(8, 6, 0xFF00A000);
        ControlRef b = nullptr;
        ASSERT_EQ(CreateBevelButtonControl(w, &r, nullptr, kControlBevelButtonSmallBevel,
                                           c.behavior, &content, 0, 0, 0, &b),
                  noErr);
        const ControlButtonGraphicAlignment centre = kControlBevelButtonAlignCenter;
        SetControlData(b, kControlEntireControl, kControlBevelButtonGraphicAlignTag, sizeof centre,
                       &centre);
        for (SInt16 expected : c.afterEachClick) {
            // Global (136, 136) is local (36, 36), the middle of the button: 20 + 32 / 2.
            Click(Point{136, 136});
            Next();
            EXPECT_EQ(GetControlValue(b), expected);
        }
        // The button's own click handler hears the press first; left unhandled, it is tracked.
        int clicks = 0;
        const EventTypeSpec click{kEventClassControl, kEventControlClick};
        EventHandlerRef heard = nullptr;
        InstallEventHandler(
            GetControlEventTarget(b),
            [](EventHandlerCallRef, EventRef e, void* n) -> OSStatus {
                HIPoint at{0, 0};
                GetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, nullptr,
                                  sizeof at, nullptr, &at);
                // The location is relative to the content: the button's edge at 20 plus half its
                // side. The match is exact, so a global or button-relative point would not be
                // counted.
                if (at.x == 16 + 20 && at.y == 16 + 20) ++*static_cast<int*>(n);
                return eventNotHandledErr;
            },
            1, &click, &clicks, &heard);
        // Starts from 0 again, since the sticky button was left at 1; one click then has to give
        // the first value of the list.
        SetControlValue(b, 0);
        Click(Point{136, 136});
        Next();
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(GetControlValue(b), c.afterEachClick.front());
        // The handler holds the address of clicks, which lives for this round only; taking it out
        // also leaves the next press uncounted.
        RemoveEventHandler(heard);
        // A release outside changes nothing.
        SetControlValue(b, 0);
        // Pressed in the middle and let go at local (200, 200); a release inside would have set a
        // sticky or toggling button to 1.
        Click(Point{136, 136}, {Point{300, 300}});
        Next();
        EXPECT_EQ(GetControlValue(b), 0);
        // The image is centred: 8 × 6 in 32 × 32 starts at (12, 13).
        Draw1Control(b);
        // With the button at (20, 20) the image fills columns 32 to 39 and rows 33 to 38; the last
        // two checks lie one column and one row past it.
        EXPECT_EQ(Pixel(w, 32, 33), 0x00A000u);
        EXPECT_EQ(Pixel(w, 39, 38), 0x00A000u);
        EXPECT_NE(Pixel(w, 40, 38), 0x00A000u);
        EXPECT_NE(Pixel(w, 32, 39), 0x00A000u);
        DisposeControl(b);
    }
}

OSStatus KeepValue(EventHandlerCallRef, EventRef, void* count) {
    // Answers the event as handled without putting a new value into it, which is how the box comes
    // to keep its old one.
    ++*static_cast<int*>(count);
    return noErr;
}

TEST_F(Views, ACheckBoxAsksForItsToggleAndControlDataTravelsByTag) {
    WindowRef w = Make(kWindowStandardHandlerAttribute);
    const Rect r{20, 20, 40, 120};
    ControlRef box = nullptr;
    ASSERT_EQ(CreateCheckBoxControl(w, &r, nullptr, 0, true, &box), noErr);
    Click(Point{130, 125});
    Next();
    EXPECT_EQ(GetControlValue(box), 1);  // no handler: it toggles itself
    int asked = 0;
    const EventTypeSpec toggle{kEventClassControl, kEventControlGetAutoToggleValue};
    InstallEventHandler(GetControlEventTarget(box), KeepValue, 1, &toggle, &asked, nullptr);
    Click(Point{130, 125});
    Next();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(GetControlValue(box), 1);  // the handler kept it

    const ControlSize small = kControlSizeSmall;
    EXPECT_EQ(SetControlData(box, 0, kControlSizeTag, sizeof small, &small), noErr);
    ControlFontStyleRec style{};
    // The flags say which fields of the record count; without this bit the font would be ignored.
    style.flags = kControlUseFontMask;
    style.font = kControlFontSmallSystemFont;
    EXPECT_EQ(SetControlFontStyle(box, &style), noErr);
    ControlSize size = 0;
    Size got = 0;
    EXPECT_EQ(GetControlData(box, 0, kControlSizeTag, sizeof size, &size, &got), noErr);
    EXPECT_EQ(size, kControlSizeSmall);
    EXPECT_EQ(got, Size(sizeof size));
    ControlFontStyleRec back{};
    // Written by SetControlFontStyle and read back by tag, so both ways must reach the same
    // record. The size is not wanted here, hence null.
    GetControlData(box, 0, kControlFontStyleTag, sizeof back, &back, nullptr);
    EXPECT_EQ(back.font, kControlFontSmallSystemFont);
    // Wrong sizes and tags the control has not are refused.
    const UInt32 wide = 0;
    // A ControlSize has two bytes; four are refused, not cut down to fit.
    EXPECT_EQ(SetControlData(box, 0, kControlSizeTag, sizeof wide, &wide), paramErr);
    EXPECT_EQ(SetControlData(box, 0, kControlUserPaneDrawProcTag, sizeof(void*), &wide),
              errDataNotSupported);
    // The best rectangle: a small check box is shorter than a normal push button.
    Rect best;
    SInt16 baseline = 0;
    // The top stays at the control's 20 while the height shrinks from 20 to 15. The baseline is an
    // offset from the bottom edge up to the text, hence negative.
    ASSERT_EQ(GetBestControlRect(box, &best, &baseline), noErr);
    EXPECT_EQ(best.top, 20);
    EXPECT_EQ(best.bottom - best.top, 15);
    EXPECT_LT(baseline, 0);
    ControlRef push = nullptr;
    CFStringRef title = CFStringCreateWithCString(nullptr, "Apply", kCFStringEncodingUTF8);
    CreatePushButtonControl(w, &r, title, &push);
    CFRelease(title);
    GetBestControlRect(push, &best, nullptr);
    EXPECT_EQ(best.bottom - best.top, 20);
    EXPECT_GT(best.right - best.left, 40);
}

}  // namespace
