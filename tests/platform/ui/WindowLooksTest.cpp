// Windows as the framework's palettes and overlays use them: groups and their levels, frames
// without title bars, opacity, backgrounds and paint events, pictures of the content, tracking
// regions named in their events, hiding in the background.
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDRects.h"

namespace {

// The fixture for window tests: Make passes a class, bounds and attributes straight on, without
// settling, so a test that needs the first updates and activations out of the way calls Settle
// itself.
class WindowLooks : public EventsFixture {
protected:
    static WindowRef Make(WindowClass c, Rect r, WindowAttributes a = 0) { return Window(c, r, a); }
    // The visible windows, front to back.
    static std::vector<WindowRef> Order() {
        std::vector<WindowRef> out;
        // The window list holds hidden windows too; they are left out so that a test can compare
        // the whole order with the windows it shows.
        for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
            if (IsWindowVisible(w)) out.push_back(w);
        return out;
    }
    static void Settle() { SettleUpdates(); }
};

TEST_F(WindowLooks, AGroupedWindowMovesWithItsGroupAndKeepsItsLevel) {
    WindowRef doc = Make(kDocumentWindowClass, Rect{100, 100, 300, 300});
    WindowRef palette = Make(kFloatingWindowClass, Rect{100, 600, 200, 700});
    WindowRef a = Make(kOverlayWindowClass, Rect{50, 50, 150, 150});
    WindowRef b = Make(kOverlayWindowClass, Rect{50, 200, 150, 300});
    WindowGroupRef group = nullptr;
    ASSERT_EQ(
        CreateWindowGroup(kWindowGroupAttrMoveTogether | kWindowGroupAttrLayerTogether, &group),
        noErr);
    // The group's parent gives it its level for as long as it has none of its own.
    ASSERT_EQ(SetWindowGroupParent(group, GetWindowGroupOfClass(kFloatingWindowClass)), noErr);
    SetWindowGroup(a, group);
    SetWindowGroup(b, group);
    CGWindowLevel level = 0;
    GetWindowGroupLevel(group, &level);
    EXPECT_EQ(level, kCGFloatingWindowLevel);  // its parent's
    // Moving one moves the other alike.
    MoveWindow(a, 70, 90, false);
    // Window a went from (50, 50) to (70, 90), that is 20 right and 40 down, so b goes from left
    // 200 to 220 and from top 50 to 90. The document is in another group and stays.
    EXPECT_EQ(ContentOf(b).left, 220);
    EXPECT_EQ(ContentOf(b).top, 90);
    EXPECT_EQ(ContentOf(doc).left, 100);
    // A level of its own puts the group between the documents and the floating windows, where
    // it stays as windows come forward; bringing one member forward brings both.
    ASSERT_EQ(SetWindowGroupLevel(group, 1), noErr);
    // Selecting the document must not lift it above the group, as the order below shows: the
    // levels decide first, and coming forward counts within a level.
    SelectWindow(doc);
    BringToFront(palette);
    BringToFront(a);
    EXPECT_EQ(Order(), (std::vector<WindowRef>{palette, a, b, doc}));
    // The two members swap places but stay next to each other, between palette and document.
    BringToFront(b);
    EXPECT_EQ(Order(), (std::vector<WindowRef>{palette, b, a, doc}));
    EXPECT_EQ(ActiveNonFloatingWindow(), doc);  // overlays never take activation
    // A group cannot be its own ancestor; releasing it leaves its windows in its parent's.
    WindowGroupRef child = nullptr;
    CreateWindowGroup(0, &child);
    SetWindowGroupParent(child, group);
    // Child already has group as its parent, so this would make a ring of the two.
    EXPECT_EQ(SetWindowGroupParent(group, child), paramErr);
    EXPECT_EQ(ReleaseWindowGroup(group), noErr);
    EXPECT_EQ(GetWindowGroupParent(child), GetWindowGroupOfClass(kFloatingWindowClass));
    EXPECT_EQ(GetWindowGroup(a), GetWindowGroupOfClass(kFloatingWindowClass));
    // The window goes from left 70 to 0 while b stays at 220: moving together ended with the
    // group.
    MoveWindow(a, 0, 60, false);
    EXPECT_EQ(ContentOf(b).left, 220);
    ReleaseWindowGroup(child);
}

TEST_F(WindowLooks, AttributesShapeTheFrameAndTheWindowsThatHideInTheBackground) {
    // The two palettes differ in their attributes: bare has neither title bar nor shadow and hides
    // on suspend, while framed has the usual frame and stays, which makes it the control case for
    // both halves of the test.
    WindowRef bare =
        Make(kFloatingWindowClass, Rect{100, 100, 200, 200},
             kWindowNoTitleBarAttribute | kWindowNoShadowAttribute | kWindowHideOnSuspendAttribute);
    WindowRef framed =
        Make(kFloatingWindowClass, Rect{100, 300, 200, 400}, kWindowCloseBoxAttribute);
    Rect s;
    GetWindowBounds(bare, kWindowStructureRgn, &s);
    const Rect content = ContentOf(bare);
    EXPECT_TRUE(EqualRect(&s, &content));
    GetWindowBounds(framed, kWindowStructureRgn, &s);
    // The content starts at 100 and the title bar above it takes 16, so the frame starts at 84.
    EXPECT_EQ(s.top, 84);
    WindowRef hit = nullptr;
    // Row 100 is the first row of the content, where a frame would begin to show if there were
    // one.
    EXPECT_EQ(FindWindow(Point{100, 150}, &hit), inContent);
    // The application going into the background hides it and coming back shows it, and the
    // application hears both.
    std::vector<UInt32> heard;
    const EventTypeSpec types[] = {{kEventClassApplication, kEventAppActivated},
                                   {kEventClassApplication, kEventAppDeactivated}};
    InstallApplicationEventHandler(
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            static_cast<std::vector<UInt32>*>(u)->push_back(GetEventKind(e));
            // The handler answers the event as handled, yet the window is still expected to hide
            // and return, so neither may depend on the event being passed on.
            return noErr;
        },
        2, types, &heard, nullptr);
    InputApplicationActive(false);
    Settle();
    EXPECT_FALSE(IsWindowVisible(bare));
    EXPECT_TRUE(IsWindowVisible(framed));
    InputApplicationActive(true);
    Settle();
    EXPECT_TRUE(IsWindowVisible(bare));
    EXPECT_EQ(heard, (std::vector<UInt32>{kEventAppDeactivated, kEventAppActivated}));
}

TEST_F(WindowLooks, ActivateWindowChangesTheLookAndTellsTheWindow) {
    WindowRef one = Make(kDocumentWindowClass, Rect{100, 100, 200, 200});
    WindowRef two = Make(kDocumentWindowClass, Rect{100, 300, 200, 400});
    // The activations that come from making the windows are used up before the handler goes in, so
    // told holds just what ActivateWindow causes.
    Settle();
    EXPECT_TRUE(IsWindowActive(two));
    std::vector<UInt32> told;
    const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowActivated},
                                   {kEventClassWindow, kEventWindowDeactivated}};
    InstallEventHandler(
        GetWindowEventTarget(one),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            static_cast<std::vector<UInt32>*>(u)->push_back(GetEventKind(e));
            return noErr;
        },
        2, types, &told, nullptr);
    EXPECT_EQ(ActivateWindow(one, true), noErr);
    EXPECT_TRUE(IsWindowActive(one));
    // Activating one window takes the highlight from the other, although two stays in front.
    EXPECT_FALSE(IsWindowHilited(two));
    EXPECT_EQ(Order().front(), two);  // no reordering
    ActivateWindow(one, false);
    Settle();
    EXPECT_EQ(told, (std::vector<UInt32>{kEventWindowActivated, kEventWindowDeactivated}));
}

// The paint event: drawing limited to what is invalid, over the theme background.
struct Paints {
    int count = 0;
};

// Lets the theme background be laid first and then adds a red square, reaching the window's port
// through a Core Graphics context.
OSStatus PaintRed(EventHandlerCallRef call, EventRef e, void* data) {
    ++static_cast<Paints*>(data)->count;
    // The next handler has to run before the drawing; afterwards its background would cover the
    // red square.
    CallNextEventHandler(call, e);
    CGContextRef cg = nullptr;
    WindowRef w = nullptr;
    GetEventParameter(e, kEventParamDirectObject, typeWindowRef, nullptr, sizeof w, nullptr, &w);
    QDBeginCGContext(GetWindowPort(w), &cg);
    CGContextSetRGBFillColor(cg, 1, 0, 0, 1);
    // The context's y runs up from the bottom, so in a window 100 tall this is rows 90 to 99 of
    // the port.
    CGContextFillRect(cg, CGRectMake(0, 0, 10, 10));  // the bottom-left corner
    QDEndCGContext(GetWindowPort(w), &cg);
    // Reported as not handled although it has drawn; the count of 1 after the first update checks
    // that no second paint follows from that.
    return eventNotHandledErr;
}

TEST_F(WindowLooks, PaintEventsDrawOverTheThemeBackgroundWithinWhatIsInvalid) {
    WindowRef w = nullptr;
    const Rect r{100, 100, 200, 300};
    ASSERT_EQ(CreateNewWindow(kOverlayWindowClass, kWindowHideOnSuspendAttribute, &r, &w), noErr);
    ASSERT_EQ(SetThemeWindowBackground(w, kThemeBrushDialogBackgroundActive, false), noErr);
    Paints paints;
    const EventTypeSpec paint{kEventClassWindow, kEventWindowPaint};
    // Installed while the window is still hidden, so that the first paint after ShowWindow is
    // counted.
    InstallEventHandler(GetWindowEventTarget(w), PaintRed, 1, &paint, &paints, nullptr);
    ShowWindow(w);
    Settle();
    EXPECT_EQ(paints.count, 1);
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    EXPECT_EQ(GetPixel32(pm, 0, 99) & 0xFFFFFF, 0xFF0000u);
    // Well outside the red square, so the brush's own colour shows; ThemeBrushColour must name the
    // same one.
    EXPECT_EQ(GetPixel32(pm, 50, 50) & 0xFFFFFF, 0xE8E8E8u);
    UInt32 rgb = 0;
    EXPECT_TRUE(ThemeBrushColour(kThemeBrushDialogBackgroundActive, &rgb));
    EXPECT_EQ(rgb, 0xE8E8E8u);
    // Only the invalid part is painted again; a bare overlay's update is done with.
    Rect part{0, 100, 50, 200};
    // This part is the top right quarter and misses the red corner. Were the background laid over
    // the whole window while the square stayed clipped, pixel (0, 99) would lose its red.
    InvalWindowRect(w, &part);
    Settle();
    EXPECT_EQ(paints.count, 2);
    EXPECT_EQ(GetPixel32(pm, 0, 99) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(SetThemeWindowBackground(w, 12345, false), paramErr);
}

// A new window's port, and the part a larger size adds, are white; an overlay's are clear,
// the pixels it keeps staying as drawn.
TEST_F(WindowLooks, ANewPortIsWhiteAndAnOverlaysClearAndGrowingKeepsWhatWasDrawn) {
    struct Case {
        WindowClass kind;
        // The whole 32-bit value, alpha byte included: a white port holds 0 in that byte.
        UInt32 fresh;
    };
    const Case cases[] = {{kDocumentWindowClass, 0x00FFFFFFu},
                          {kFloatingWindowClass, 0x00FFFFFFu},
                          {kOverlayWindowClass, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        WindowRef w = Make(c.kind, Rect{100, 100, 140, 150});
        const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
        // Pairs are v, h: the first pixel, the last of the 50 × 40 port, and one in the middle.
        for (const auto& [v, h] : {std::pair{0, 0}, {39, 49}, {20, 25}})
            EXPECT_EQ(GetPixel32(pm, short(h), short(v)), c.fresh);
        // Marks pixel (0, 0) in memory, without a drawing call, to find it again after the resize.
        reinterpret_cast<UInt32*>(pm->baseAddr)[0] = 0xFF123456u;
        SizeWindow(w, 300, 200, true);
        // Fetched again, because the pointer taken before the resize need not describe the port
        // any more.
        pm = *GetPortPixMap(GetWindowPort(w));
        EXPECT_EQ(GetPixel32(pm, 0, 0), 0xFF123456u);
        // The new last pixel, one to the right of the old area and one below it.
        for (const auto& [v, h] : {std::pair{199, 299}, {10, 200}, {150, 10}})
            EXPECT_EQ(GetPixel32(pm, short(h), short(v)), c.fresh);
        DisposeWindow(w);
    }
}

TEST_F(WindowLooks, ASnapshotEqualsTheWindowsPixels) {
    WindowRef w = Make(kDocumentWindowClass, Rect{100, 100, 140, 150});
    PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    // Gives each pixel its own colour, so a shifted or flipped picture cannot match: red is at
    // most 49 × 5 = 245 and green 39 × 6 = 234, both within a byte. The mask takes the flag bits
    // off rowBytes before it is used as a row's length.
    for (short v = 0; v < 40; ++v)
        for (short h = 0; h < 50; ++h)
            reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & kPixMapRowBytesMask))[h] =
                UInt32(h * 5) << 16 | UInt32(v * 6) << 8 | 0x40;
    CGImageRef shot = CreateWindowContentImage(w);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(CGImageGetWidth(shot), 50u);
    EXPECT_EQ(CGImageGetHeight(shot), 40u);
    // The picture is opaque although the port's alpha byte is 0: at column 10, row 20 the port
    // holds 0x00327840 and the picture 0xFF327840. ASSERT stops at the first difference.
    for (short v = 0; v < 40; ++v)
        for (short h = 0; h < 50; ++h)
            ASSERT_EQ(CGImageGetPixelARGB(shot, size_t(h), size_t(v)),
                      0xFF000000u | (GetPixel32(pm, h, v) & 0xFFFFFF))
                << h << "," << v;
    CGImageRelease(shot);
    EXPECT_EQ(CreateWindowContentImage(nullptr), nullptr);
    // Drawn now, then pictured: what its handlers draw is in the picture at once.
    WindowRef drawn = Make(kFloatingWindowClass, Rect{300, 100, 340, 150},
                           kWindowStandardHandlerAttribute | kWindowCompositingAttribute);
    SetThemeWindowBackground(drawn, kThemeBrushBlack, false);
    // No update has been settled for this window, so the black in the picture has to come from
    // this call.
    EXPECT_TRUE(DrawWindowNow(drawn));
    shot = CreateWindowContentImage(drawn);
    EXPECT_EQ(CGImageGetPixelARGB(shot, 25, 20), 0xFF000000u);
    CGImageRelease(shot);
    EXPECT_FALSE(DrawWindowNow(w));  // only the program's update draws a plain window
}

TEST_F(WindowLooks, EnteredAndExitedEventsNameTheirTrackingRegion) {
    WindowRef w = Make(kFloatingWindowClass, Rect{100, 100, 200, 300}, kWindowCloseBoxAttribute);
    RgnHandle left = NewRgn(), right = NewRgn();
    // Left, top, right, bottom in content coordinates: columns 0 to 49 and 100 to 149, with a gap
    // between the two regions.
    SetRectRgn(left, 0, 0, 50, 100);
    SetRectRgn(right, 100, 0, 150, 100);
    MouseTrackingRef l = nullptr, r = nullptr;
    CreateMouseTrackingRegion(w, left, nullptr, 0, {FOUR_CHAR_CODE("DUDO"), 1}, nullptr, nullptr,
                              &l);
    CreateMouseTrackingRegion(w, right, nullptr, 0, {FOUR_CHAR_CODE("DUDO"), 2}, nullptr, nullptr,
                              &r);
    struct Seen {
        UInt32 kind;
        MouseTrackingRef region;
        HIPoint inWindow;
    };
    std::vector<Seen> seen;
    const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseEntered},
                                   {kEventClassMouse, kEventMouseExited}};
    InstallEventHandler(
        GetWindowEventTarget(w),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            // Region and point start empty, so a parameter the event lacks shows up as a mismatch
            // below.
            Seen s{GetEventKind(e), nullptr, {0, 0}};
            GetEventParameter(e, kEventParamMouseTrackingRef, typeMouseTrackingRef, nullptr,
                              sizeof s.region, nullptr, &s.region);
            GetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, nullptr,
                              sizeof s.inWindow, nullptr, &s.inWindow);
            static_cast<std::vector<Seen>*>(u)->push_back(s);
            return noErr;
        },
        2, types, &seen, nullptr);
    Mouse(kEventMouseMoved, 110, 120);
    // Goes from one region to the other in a single move, which must give two events, the exit
    // before the entry.
    Mouse(kEventMouseMoved, 210, 120);
    Next();
    // An assertion, since the checks after it index three entries.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, kEventMouseEntered);
    EXPECT_EQ(seen[0].region, l);
    EXPECT_EQ(seen[1].kind, kEventMouseExited);
    EXPECT_EQ(seen[1].region, l);
    EXPECT_EQ(seen[2].kind, kEventMouseEntered);
    EXPECT_EQ(seen[2].region, r);
    // The window's own coordinates start at its frame's top-left, above the content.
    EXPECT_EQ(seen[0].inWindow.x, 11);
    // The move to global (110, 120) is 20 rows into the content, and the 16 of the title bar come
    // on top; across, it is 10 columns in plus 1 for the frame's edge.
    EXPECT_EQ(seen[0].inWindow.y, 20 + 16);
    DisposeRgn(left);
    DisposeRgn(right);
}

}  // namespace
