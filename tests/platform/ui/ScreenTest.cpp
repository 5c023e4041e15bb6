// The screen window under the offscreen platform, driven only by injected input.
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/events/KeyCodes.h"
#include "platform/qd/Cursors.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

// Drives three plainly coloured windows with injected mouse, key and pen input, then checks both
// what the Event Manager reports and what a grab of the screen shows. Input is queued first and
// then taken with Next, or eaten by a tracking call such as DragWindow. Pixels written into a port
// reach the screen by a flush or an update, so tests that draw pair the writing with one of these
// and read the paint counters around it. The colours are 0xRRGGBB, the form in which a grab
// returns them.
constexpr UInt32 kRed = 0xD02020, kGreen = 0x20A040, kBlue = 0x2040D0;

// Rects are top, left, bottom, right in screen coordinates. a and b overlap at h 400 to 460, v 140
// to 380, so the colour at (430, 300) tells which is in front; f stands clear of both. Tests
// depend on these places.
class Screen : public ScreenFixture {
protected:
    void SetUp() override {
        // The base sets up the application and the Window Manager and must run before any window
        // is made.
        ScreenFixture::SetUp();
        InitCursor();
        a = Make(kDocumentWindowClass, Rect{80, 60, 380, 460}, kRed);
        b = Make(kDocumentWindowClass, Rect{140, 400, 440, 900}, kGreen);
        f = Make(kFloatingWindowClass, Rect{60, 1000, 360, 1200}, kBlue);
        // Empties the queue, so a test's first Next returns its own input and not leftovers of the
        // windows' showing.
        Settle();
    }
    // r is the content; the title bar lies outside it, above. The caller disposes of a window it
    // makes beyond a, b and f.
    static WindowRef Make(WindowClass c, Rect r, UInt32 colour) {
        WindowRef w = nullptr;
        EXPECT_EQ(CreateNewWindow(c, kWindowStandardDocumentAttributes, &r, &w), noErr);
        PixMap* pm = *GetPortPixMap(GetWindowPort(w));
        for (int v = 0; v < r.bottom - r.top; ++v) {
            // The top two bits of rowBytes are flags and are masked off to get the row's length in
            // bytes. Rows may be longer than the width, so each is found from baseAddr and not
            // from the end of the one before.
            auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
            std::fill(row, row + (r.right - r.left), colour);
        }
        // Shown after the fill, so the first showing already has the colour.
        ShowWindow(w);
        return w;
    }
    // Draws what is pending: the updates are begun and ended, the queue emptied.
    static void Settle() {
        // With everyEvent, pending mouse and key records are thrown away too: take the ones a test
        // needs before calling this. BeginUpdate clears the update region, without which the same
        // update would be returned again and again.
        EventRecord e;
        while (GetNextEvent(everyEvent, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    // Does not wait: with nothing queued it returns a nullEvent, which the tests use to show that
    // no record is left. Updates and activations are skipped by the mask and stay pending.
    static EventRecord Next(EventMask mask = everyEvent & ~(updateMask | activMask)) {
        EventRecord e;
        WaitNextEvent(mask, &e, 0, nullptr);
        return e;
    }
    static ScreenPixels Grab() {
        ScreenPixels p;
        EXPECT_TRUE(GrabScreen(&p));
        return p;
    }
    // Queues the whole gesture, press, moves and release, before anything reads it. Points are {v,
    // h}, while InjectMouse takes h first.
    static void Click(Point at, std::initializer_list<Point> moves = {}, UInt32 mods = 0) {
        ClickWith([](UInt32 k, short h, short v, UInt32 m) { InjectMouse(k, h, v, m); }, at, moves,
                  mods);
    }
    static Rect Content(WindowRef w) { return ContentOf(w); }

    WindowRef a = nullptr, b = nullptr, f = nullptr;
};

TEST_F(Screen, TheGrabShowsTheWindowsWhereTheyWerePlaced) {
    ScreenPixels p = Grab();
    ASSERT_EQ(p.width, 1600);
    ASSERT_EQ(p.height, 1200);
    // at() takes h first: (100, 200) lies in a, (1100, 200) in f.
    EXPECT_EQ(p.at(100, 200), kRed);
    EXPECT_EQ(p.at(430, 300), kGreen);  // b is in front where they overlap
    EXPECT_EQ(p.at(1100, 200), kBlue);
    const UInt32 desktop = p.at(1400, 900);
    EXPECT_NE(desktop, kRed);
    EXPECT_EQ(p.at(300, 1100), desktop);
    // Frames: b's title bar is active, a's is not, and both differ from the desktop.
    const UInt32 titleB = p.at(650, 140 - 6), titleA = p.at(200, 80 - 6);
    // Both samples lie 6 pixels above the content, inside the title bars: v 134 for b, 74 for a.
    EXPECT_NE(titleB, desktop);
    EXPECT_NE(titleA, desktop);
    EXPECT_NE(titleA, titleB);
    EXPECT_NE(p.at(800, 5), desktop);  // the menu bar strip

    TestTempFolder tmp;
    std::string path = tmp / "screen.png";
    if (const char* dir = std::getenv("LUMIVAR_SCREEN_PNG_DIR")) path = std::string(dir) + "/screen.png";
    ASSERT_TRUE(GrabScreenToPNG(path));
    ScreenPixels back;
    ASSERT_TRUE(ReadPixelsPNG(path, &back));
    EXPECT_EQ(back.width, p.width);
    // Every pixel has to survive the trip through the file, so the PNG must be lossless.
    EXPECT_EQ(back.pixels, p.pixels);
    EXPECT_FALSE(ReadPixelsPNG(tmp / "none.png", &back));
}

// A window too narrow for its title shows it cut short between its boxes: the close and zoom
// boxes show their own grey inside, no letter over them.
TEST_F(Screen, ANarrowWindowsTitleStaysBetweenItsBoxes) {
    // The content is only 60 pixels wide, too little for the boxes and the whole title side by
    // side.
    WindowRef narrow = Make(kDocumentWindowClass, Rect{600, 200, 700, 260}, kRed);
    // A Pascal string: the first byte, 0x11, is the length, 17 characters.
    SetWTitle(narrow, reinterpret_cast<const unsigned char*>("\x11" "Untitled-2 @ 100%"));
    // Brings the window to the front, so nothing covers its title bar and it is drawn as active.
    SelectWindow(narrow);
    Settle();
    const ScreenPixels p = Grab();
    for (WindowRegionCode code : {kWindowCloseBoxRgn, kWindowZoomBoxRgn}) {
        Rect box{0, 0, 0, 0};
        ASSERT_EQ(GetWindowBounds(narrow, code, &box), noErr);
        // An empty box would let the loops below run over nothing and the check pass without
        // looking.
        ASSERT_LT(box.left, box.right) << code;
        int foreign = 0;
        // The outermost pixel on each side is the box's edge and is left out.
        for (int v = box.top + 1; v < box.bottom - 1; ++v)
            for (int h = box.left + 1; h < box.right - 1; ++h) {
                const UInt32 c = p.at(h, v) & 0xFFFFFF;
                // Adds 1 for a pixel that is neither of the box's two greys, as a stray piece of a
                // letter would be.
                foreign += c != 0xF4F4F4 && c != 0x505050;
            }
        EXPECT_EQ(foreign, 0) << "box " << code;
    }
    DisposeWindow(narrow);
}

TEST_F(Screen, OnlyFlushedOrUpdatedPixelsReachTheScreen) {
    PixMap* pm = *GetPortPixMap(GetWindowPort(a));
    auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + 50 * (pm->rowBytes & 0x3FFF));
    std::fill(row, row + 100, 0x000000u);
    // Writing to the pixels invalidates nothing, so there is no update here to carry the black row
    // to the screen.
    Settle();
    EXPECT_EQ(Grab().at(60 + 10, 80 + 50), kRed);  // drawn, not flushed
    RgnHandle r = NewRgn();
    // SetRectRgn takes left, top, right, bottom: row 50 alone, 100 pixels.
    SetRectRgn(r, 0, 50, 100, 51);
    QDFlushPortBuffer(GetWindowPort(a), r);
    DisposeRgn(r);
    long paints = 0, after = 0;
    long long area = 0, areaAfter = 0;
    // Read after the flush and before Settle, so the difference counts only the push to the
    // screen.
    ASSERT_TRUE(GetScreenPaints(&paints, &area));
    Settle();
    // The screen window repainted that row, and not much more.
    ASSERT_TRUE(GetScreenPaints(&after, &areaAfter));
    EXPECT_GT(after, paints);
    EXPECT_GE(areaAfter - area, 100);
    // The bound is 100000 pixels, where the whole 1600 by 1200 screen has 1920000; a full repaint
    // would fail here.
    EXPECT_LT(areaAfter - area, 100L * 1000);
    EXPECT_EQ(Grab().at(60 + 10, 80 + 50), 0u);
}

// A window's first showing puts on the screen what its showing flushes, and white where the
// flush does not reach, whether or not it reaches the whole window.
TEST_F(Screen, AWindowFirstShownShowsWhatItsShowingFlushedAndWhiteElsewhere) {
    // 200 covers the whole port; 80 leaves the lower 120 rows out of the flush.
    const struct {
        short visibleRows;  // of the 200 the port has
    } cases[] = {{200}, {80}};
    for (const auto& c : cases) {
        const Rect r{600, 100, 800, 400};
        WindowRef w = nullptr;
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &r, &w),
                  noErr);
        CGrafPtr port = GetWindowPort(w);
        PixMap* pm = *GetPortPixMap(port);
        for (int v = 0; v < 200; ++v) {
            auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
            std::fill(row, row + 300, kBlue);
        }
        RgnHandle visible = NewRgn();
        SetRectRgn(visible, 0, 0, 300, c.visibleRows);
        // Set before ShowWindow, since it limits what the showing flushes. The port itself is blue
        // in all its rows, so white on the screen cannot have come from it.
        SetPortVisibleRegion(port, visible);
        DisposeRgn(visible);
        ShowWindow(w);
        WMShowFlushed();  // before its update draws (and flushes) the rest
        const ScreenPixels p = Grab();
        // The last flushed row: for 80 it is v 679, and white is looked for at 690. For 200 there
        // is no unflushed row, so that second check is left out.
        EXPECT_EQ(p.at(100 + 150, 600 + c.visibleRows - 1), kBlue) << c.visibleRows;
        if (c.visibleRows < 200) EXPECT_EQ(p.at(100 + 150, 600 + c.visibleRows + 10), 0xFFFFFFu);
        DisposeWindow(w);
    }
}

// Nothing on the desktop shows the keyboard focus: its coming and going repaints nothing (at
// start-up the program's activation repainted the whole screen twice).
TEST_F(Screen, TheFocusComingAndGoingRepaintsNothing) {
    long paints = 0, after = 0;
    long long area = 0, areaAfter = 0;
    ASSERT_TRUE(GetScreenPaints(&paints, &area));
    ASSERT_TRUE(InjectScreenFocusOutAndIn());
    Settle();
    ASSERT_TRUE(GetScreenPaints(&after, &areaAfter));
    // Compares the painted area, which stays the same only if no pixel was repainted in between.
    EXPECT_EQ(areaAfter, area);
    EXPECT_EQ(Grab().at(100, 200), kRed);
}

// A stroke draws and flushes while it reads the pen, letting the window system run between
// packets: what it flushed is on the screen after that one pass, in one push however many
// flushes came before it, not at the screen's next frame.
TEST_F(Screen, FlushesReachTheScreenAtTheNextPassOfTheWindowSystemInOnePush) {
    PixMap* pm = *GetPortPixMap(GetWindowPort(a));
    for (int v = 60; v < 62; ++v) {
        auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
        std::fill(row, row + 100, 0x000000u);
    }
    // Two flushes of one row each, with no pass of the window system between them, so there is
    // something to join.
    RgnHandle r = NewRgn();
    for (short v = 60; v < 62; ++v) {
        SetRectRgn(r, 0, v, 100, short(v + 1));
        QDFlushPortBuffer(GetWindowPort(a), r);
    }
    DisposeRgn(r);
    long paints = 0, after = 0;
    long long area = 0, areaAfter = 0;
    ASSERT_TRUE(GetScreenPaints(&paints, &area));
    // The single pass. Settle or Grab before the counters are read again could bring further
    // passes and spoil the count of one.
    PumpTabletInput();
    ASSERT_TRUE(GetScreenPaints(&after, &areaAfter));
    EXPECT_EQ(after, paints + 1);
    // Two rows of 100 pixels; row 62 below them was not flushed and stays red.
    EXPECT_GE(areaAfter - area, 200);
    const ScreenPixels shown = Grab();
    EXPECT_EQ(shown.at(60 + 10, 80 + 60), 0u);
    EXPECT_EQ(shown.at(60 + 10, 80 + 61), 0u);
    EXPECT_EQ(shown.at(60 + 10, 80 + 62), kRed);
}

TEST_F(Screen, ClicksSelectAndBringToFrontWithFloatingWindowsAbove) {
    // v 200, h 100: inside a and left of b.
    Click(Point{200, 100});
    EventRecord e = Next();
    ASSERT_EQ(e.what, mouseDown);
    EXPECT_EQ(e.where.h, 100);
    EXPECT_EQ(e.where.v, 200);
    WindowRef hit;
    ASSERT_EQ(FindWindow(e.where, &hit), inContent);
    ASSERT_EQ(hit, a);
    // FindWindow only tells where the press fell; the window comes forward because of this call. f
    // keeps its place in front of it, being a floating window.
    SelectWindow(hit);
    EXPECT_EQ(FrontWindow(), f);
    EXPECT_EQ(FrontNonFloatingWindow(), a);
    // Selecting does not track the mouse, so the release is still in the queue and has to be
    // taken.
    EXPECT_EQ(Next().what, mouseUp);
    Settle();
    EXPECT_EQ(Grab().at(430, 300), kRed);  // a is in front where they overlap now

    // A press in the strip is a press in the menu bar.
    Click(Point{8, 300});
    e = Next();
    ASSERT_EQ(e.what, mouseDown);
    EXPECT_EQ(FindWindow(e.where, &hit), inMenuBar);
}

TEST_F(Screen, ADoubleClickIsTwoPressesEachWithItsRelease) {
    // Qt's own double-click event after the second press is not a third press.
    for (bool second : {false, true}) {
        // The second pass adds the window system's double-click event between its press and
        // release. Four records must come out, and then nothing.
        ASSERT_TRUE(InjectMouse(kEventMouseDown, 700, 1000));
        if (second) {
            ASSERT_TRUE(InjectDoubleClick(700, 1000));
        }
        ASSERT_TRUE(InjectMouse(kEventMouseUp, 700, 1000));
    }
    for (EventKind want : {mouseDown, mouseUp, mouseDown, mouseUp}) EXPECT_EQ(Next().what, want);
    EXPECT_EQ(Next().what, nullEvent);
}

TEST_F(Screen, TitleBarDragsGrowBoxResizesAndTheCloseBoxIsTracked) {
    const Rect c = Content(b);
    // 10 pixels above the content and 200 in from its left, on the title bar clear of the boxes.
    const Point grab{short(c.top - 10), short(c.left + 200)};
    Click(grab, {{short(grab.v + 20), short(grab.h + 10)}, {short(grab.v + 60), short(grab.h + 110)}});
    EventRecord e = Next();
    WindowRef hit;
    ASSERT_EQ(FindWindow(e.where, &hit), inDrag);
    // Reads the queued moves and the release itself. Only the last place counts: 60 down and 110
    // right of the grab, whatever the move before it was.
    DragWindow(hit, e.where, nullptr);
    EXPECT_EQ(Content(b).left, c.left + 110);
    EXPECT_EQ(Content(b).top, c.top + 60);
    Settle();
    EXPECT_EQ(Grab().at(c.left + 110 + 5, c.top + 60 + 5), kGreen);

    // Read again because the window has moved; the size box is found from the new corner.
    const Rect m = Content(b);
    const Point box{short(m.bottom - 5), short(m.right - 5)};
    Click(box, {{short(box.v - 100), short(box.h - 150)}});
    e = Next();
    ASSERT_EQ(FindWindow(e.where, &hit), inGrow);
    Rect now;
    ASSERT_TRUE(ResizeWindow(hit, e.where, nullptr, &now));
    // The corner was pulled 150 left and 100 up, so 500 by 300 becomes 350 by 200.
    EXPECT_EQ(now.right - now.left, 500 - 150);
    EXPECT_EQ(now.bottom - now.top, 300 - 100);

    const Point close{short(now.top - 11), short(now.left + 12)};
    // Released one pixel away, still within the box, so the tracking returns true. It does not
    // close the window, which is used again just below.
    Click(close, {{short(close.v + 1), short(close.h + 1)}});
    e = Next();
    ASSERT_EQ(FindWindow(e.where, &hit), inGoAway);
    EXPECT_TRUE(TrackGoAway(hit, e.where));
    // Released 200 pixels lower, outside the box, which must cancel. The press is the next record
    // only because the first tracking call took its own release.
    Click(close, {{short(close.v + 200), short(close.h)}});
    e = Next();
    EXPECT_FALSE(TrackGoAway(hit, e.where));
}

TEST_F(Screen, UpdateEventsCarryTheInvalidatedRegion) {
    const Rect r{20, 30, 60, 90};
    // The rect is in the window's own coordinates, while the update region is in the screen's:
    // left 30 becomes 60 + 30 = 90, bottom 60 becomes 80 + 60 = 140.
    InvalWindowRect(a, &r);
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(updateMask, &e, 0, nullptr));
    EXPECT_EQ(reinterpret_cast<WindowRef>(e.message), a);
    RgnHandle u = NewRgn();
    GetWindowRegion(a, kWindowUpdateRgn, u);
    Rect bounds;
    GetRegionBounds(u, &bounds);
    EXPECT_EQ(bounds.left, Content(a).left + 30);
    EXPECT_EQ(bounds.bottom, Content(a).top + 60);
    // The area shows that nothing else was pending: 60 wide by 40 high, 2400 pixels.
    EXPECT_EQ(RegionArea(u), 40L * 60);
    DisposeRgn(u);
    // Clears the update region, so the wait that follows must find no update.
    BeginUpdate(a);
    EndUpdate(a);
    EXPECT_FALSE(WaitNextEvent(updateMask, &e, 0, nullptr));
}

TEST_F(Screen, KeyDownsCarryVirtualKeyAndCharacterCodesWithModifiers) {
    const struct {
        UInt8 key;
        UInt32 character;
        UInt32 modifiers;
        UInt8 wantChar;
    } cases[] = {
        {kVK_ANSI_S, 's', 0, 's'},
        {kVK_ANSI_S, 'S', shiftKey, 'S'},
        {kVK_ANSI_S, 's', cmdKey, 's'},  // the window system sends a control character
        {kVK_ANSI_Z, 'z', cmdKey | optionKey, 'z'},
        {kVK_ANSI_Period, '.', cmdKey, '.'},
        {kVK_ANSI_1, '!', shiftKey, '!'},
        {kVK_Return, '\r', 0, kReturnCharCode},
        {kVK_ANSI_KeypadEnter, '\r', 0, kEnterCharCode},
        {kVK_F4, 0, 0, kFunctionKeyCharCode},
        {kVK_LeftArrow, 0, controlKey, kLeftArrowCharCode},
        {kVK_Escape, 27, 0, kEscapeCharCode},
        {kVK_Delete, 8, 0, kBackspaceCharCode},
        {kVK_Space, ' ', 0, ' '},
    };
    for (const auto& k : cases) {
        ASSERT_TRUE(InjectKey(k.key, k.character, k.modifiers, true));
        // The key's release leaves no record; if it did, the next round's Next would return it
        // instead of a keyDown.
        InjectKey(k.key, k.character, k.modifiers, false);
        EventRecord e = Next();
        ASSERT_EQ(e.what, keyDown) << int(k.key);
        // The message holds the virtual key in bits 8 to 15 and the character in the low 8. Return
        // and Enter both inject '\r' yet must give different characters, so the key decides there.
        EXPECT_EQ((e.message & keyCodeMask) >> 8, k.key);
        EXPECT_EQ(e.message & charCodeMask, k.wantChar) << int(k.key);
        // btnState tells of the mouse button, not of a key, and is masked out.
        EXPECT_EQ(e.modifiers & ~btnState, k.modifiers) << int(k.key);
    }
    // Held keys repeat as auto-key events.
    InjectKey(kVK_ANSI_A, 'a', 0, true);
    // The last argument marks a repeat of a key already held, which becomes autoKey.
    InjectKey(kVK_ANSI_A, 'a', 0, true, true);
    EXPECT_EQ(Next().what, keyDown);
    EXPECT_EQ(Next().what, autoKey);
    InjectKey(kVK_ANSI_A, 'a', 0, false);
    // Modifier keys alone change the modifiers and the key map, and leave no record.
    ASSERT_TRUE(InjectModifierKeys(0, shiftKey | cmdKey));
    EXPECT_EQ(Next().what, nullEvent);
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32(shiftKey | cmdKey));
    KeyMap keys;
    GetKeys(keys);
    EXPECT_TRUE(KeyIsDown(keys, kVK_Shift));
    EXPECT_TRUE(KeyIsDown(keys, kVK_Command));
    ASSERT_TRUE(InjectModifierKeys(shiftKey | cmdKey, 0));
    EXPECT_EQ(GetCurrentKeyModifiers(), 0u);
}

// A key hands over its whole character: one beyond U+FFFF arrives as its surrogate pair, never
// as half of one or a replacement.
TEST_F(Screen, AKeyHandsOverItsWholeCharacter) {
    // Static because the handler captures nothing.
    static std::vector<UInt16> seen;
    const EventTypeSpec type{kEventClassKeyboard, kEventRawKeyDown};
    EventHandlerRef ref = nullptr;
    ASSERT_EQ(InstallApplicationEventHandler(
                  [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
                      UInt16 units[4] = {};
                      UInt32 size = 0;
                      GetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, nullptr,
                                        sizeof units, &size, units);
                      // size comes back in bytes, so it is halved to count UTF-16 units.
                      seen.assign(units, units + size / sizeof(UInt16));
                      // Not handled, so the key goes on and becomes an ordinary record for Next to
                      // take.
                      return eventNotHandledErr;
                  },
                  1, &type, nullptr, &ref),
              noErr);
    // For 0x1F600, taking off 0x10000 leaves 0xF600: its upper bits give 0xD800 + 0x3D, its lower
    // ten 0xDC00 + 0x200. 0xE9 fits in one unit.
    for (const auto& [character, units] :
         {std::pair{UInt32(0x1F600), std::vector<UInt16>{0xD83D, 0xDE00}},
          std::pair{UInt32(0xE9), std::vector<UInt16>{0xE9}}}) {
        seen.clear();
        ASSERT_TRUE(InjectKey(kVK_ANSI_E, character, 0, true));
        InjectKey(kVK_ANSI_E, character, 0, false);
        Next();
        EXPECT_EQ(seen, units) << std::hex << character;
    }
    // It sits on the application's target, not on a window, and would otherwise stay installed
    // when the test ends.
    RemoveEventHandler(ref);
}

// Watches one stroke at two levels: a tablet handler that counts every packet and a handler on the
// window that reads the press. Both return eventNotHandledErr, so the mouse records still reach
// the queue.
TEST_F(Screen, APenStrokeIsAMouseDownTabletPacketsAndAMouseUp) {
    struct Seen {
        int proximity = 0, points = 0, mouseOnly = 0;
        UInt16 lastPressure = 0;
    } seen;
    const EventTypeSpec types[] = {
        {kEventClassMouse, kEventMouseDown},        {kEventClassMouse, kEventMouseUp},
        {kEventClassMouse, kEventMouseDragged},     {kEventClassMouse, kEventMouseMoved},
        {kEventClassTablet, kEventTabletProximity},
    };
    TabletInputHandlerRef ref;
    ASSERT_EQ(InstallTabletInputHandler(
                  [](const TabletInputEvent& e, void* u) -> OSStatus {
                      auto* s = static_cast<Seen*>(u);
                      if (e.hasTabletEventType && e.tabletEventType == kEventTabletProximity)
                          ++s->proximity;
                      else if (e.hasTabletEventType) {
                          ++s->points;
                          s->lastPressure = e.point.pressure;
                      } else {
                          ++s->mouseOnly;
                      }
                      return eventNotHandledErr;
                  },
                  types, 5, &seen, &ref),
              noErr);
    // The window's handler sees the pen's point record on the press.
    UInt16 pressAtDown = 0;
    const EventTypeSpec down[] = {{kEventClassMouse, kEventMouseDown}};
    InstallEventHandler(
        GetWindowEventTarget(a),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            TabletPointRec rec{};
            if (GetEventParameter(e, kEventParamTabletPointRec, typeTabletPointRec, nullptr,
                                  sizeof rec, nullptr, &rec) == noErr)
                *static_cast<UInt16*>(u) = rec.pressure;
            return eventNotHandledErr;
        },
        1, down, &pressAtDown, nullptr);

    PenSample s;
    s.device.systemId = 77;
    s.device.capabilities = kPenHasPressure | kPenHasTilt;
    s.phase = kPenPress;
    s.globalX = 150.25;
    s.globalY = 200.5;
    s.pressure = 0.25;
    s.buttons = 1;
    ASSERT_TRUE(InjectPenProximity(s.device, true));
    ASSERT_TRUE(InjectPenEvent(s));
    // The copy of the press that the window system makes from the pen is dropped.
    MouseSample copy{kMousePress, s.globalX, s.globalY, 0, true};
    // The pen's press has already made a mouse down; let through, this copy would show as a
    // mouse-only packet and a second mouseDown.
    ASSERT_TRUE(InjectMouseEvent(copy, true));
    s.phase = kPenMove;
    // Ends at h 150.25 + 15 = 165.25 and pressure 0.25 + 0.5 = 0.75. The release keeps that
    // pressure, since only the phase and buttons change after the loop.
    for (int i = 1; i <= 5; ++i) {
        s.globalX += 3;
        s.pressure = 0.25 + 0.1 * i;
        InjectPenEvent(s);
    }
    s.phase = kPenRelease;
    s.buttons = 0;
    InjectPenEvent(s);

    EventRecord e = Next();
    ASSERT_EQ(e.what, mouseDown);
    EXPECT_EQ(e.where.h, 150);
    EXPECT_EQ(e.where.v, 200);
    // Pressure from 0 to 1 is scaled to 65535: 0.25 gives 16383.75, rounded to 16384, and 0.75
    // gives 49151.25, rounded to 49151.
    EXPECT_EQ(pressAtDown, 16384);
    EXPECT_EQ(seen.proximity, 1);
    // One press, five moves and one release: no move was merged away, though the moves leave no
    // records in the queue.
    EXPECT_EQ(seen.points, 7);
    EXPECT_EQ(seen.mouseOnly, 0);
    EXPECT_EQ(seen.lastPressure, 49151);
    e = Next();
    EXPECT_EQ(e.what, mouseUp);
    EXPECT_EQ(e.where.h, 165);
    EXPECT_EQ(Next().what, nullEvent);

    // A mouse alone still reaches the tablet layer, as mouse packets.
    Click(Point{210, 160}, {{212, 170}});
    EXPECT_EQ(Next().what, mouseDown);
    // The press, the one move and the release.
    EXPECT_EQ(seen.mouseOnly, 3);
    RemoveTabletInputHandler(ref);
}

TEST_F(Screen, EventAvailSeesPendingInputAndThePumpKeepsTime) {
    InjectMouse(kEventMouseDown, 120, 300);
    EventRecord e;
    ASSERT_TRUE(EventAvail(mDownMask, &e));
    EXPECT_EQ(e.where.v, 300);
    // Asked twice on purpose: EventAvail looks without removing, so the press is still there for
    // Next.
    ASSERT_TRUE(EventAvail(mDownMask, &e));
    EXPECT_EQ(Next().what, mouseDown);
    InjectMouse(kEventMouseUp, 120, 300);
    Settle();

    // With the real clock the wait runs Qt for its sleep and returns a null event on time.
    TestUseRealClock();
    const UInt32 start = TickCount();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 6, nullptr));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(e.what, nullEvent);
    EXPECT_GE(e.when - start, 6u);
    // Six ticks of a sixtieth of a second are 0.1 s; a little is allowed for the tick that had
    // already begun.
    EXPECT_GE(waited, 0.09);
}

TEST_F(Screen, TheCursorFollowsTheToolbox) {
    ScreenCursorState c;
    ASSERT_TRUE(GetScreenCursor(&c));
    EXPECT_FALSE(c.blank);
    EXPECT_FALSE(c.pixels);
    Cursor cross{};
    for (int i = 0; i < 16; ++i) {
        // Row 7 is solid and the other rows set one bit, column 7 counted from the left, which
        // makes a cross. The full mask makes the rest of the square opaque.
        cross.data[i] = i == 7 ? 0xFFFF : 0x0100;
        cross.mask[i] = 0xFFFF;
    }
    // A Point is {v, h}, so the hot spot is 8 across and 7 down.
    cross.hotSpot = {7, 8};
    SetCursor(&cross);
    ASSERT_TRUE(GetScreenCursor(&c));
    EXPECT_TRUE(c.pixels);
    EXPECT_EQ(c.hotH, 8);
    EXPECT_EQ(c.hotV, 7);
    // Hiding is counted: after two hides one show is not enough, and the cursor returns with the
    // second.
    HideCursor();
    HideCursor();
    ShowCursor();
    GetScreenCursor(&c);
    EXPECT_TRUE(c.blank);
    ShowCursor();
    GetScreenCursor(&c);
    EXPECT_FALSE(c.blank);
    // Obscuring is not counted and needs no ShowCursor; the next mouse move ends it.
    ObscureCursor();
    GetScreenCursor(&c);
    EXPECT_TRUE(c.blank);
    InjectMouse(kEventMouseMoved, 500, 500);
    GetScreenCursor(&c);
    EXPECT_FALSE(c.blank);
    SetCursor(*GetCursor(watchCursor));
    GetScreenCursor(&c);
    // The watch is shown as one of the window system's own shapes, so no pixels are handed over,
    // unlike the cross.
    EXPECT_FALSE(c.pixels);
    EXPECT_FALSE(c.blank);
}

}  // namespace
