/*
 * Drives the window calls with simulated mouse input and compares the windows, regions and events
 * that result with worked-out numbers. The fixture opens two document windows and a floating one,
 * then drains the events this caused, so a test sees just what it provokes. Mouse tests follow one
 * path: Click supplies a press with an optional path of pointer positions, Next fetches the
 * mouse-down, FindWindow names the window and part under it, and a call such as DragWindow or
 * ResizeWindow tracks the rest of the gesture. Handlers are lambdas without captures, which mostly
 * write their results through the user-data pointer for the test to check afterwards. The last
 * test does without the fixture and resets the event state and screen size itself.
 */
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDRects.h"

namespace {

// Known layout that the tests' numbers rest on. Rect is top, left, bottom, right and Point is v,
// h. Content a is 400 wide and 300 high, b is 380 by 300, f is 150 by 200. The contents of a and b
// do not overlap, while f covers b's right part from h 800 to 880 and v 100 to 250.
class Windows : public EventsFixture {
protected:
    void SetUp() override {
        // The base set-up runs first because the windows opened below queue events, which Drain
        // then reads.
        EventsFixture::SetUp();
        a = Window(kDocumentWindowClass, Rect{60, 40, 360, 440}, kWindowStandardDocumentAttributes);
        // Opened after a, so b starts as the front document and the active one; several tests rely
        // on that order.
        b = Window(kDocumentWindowClass, Rect{100, 500, 400, 880},
                   kWindowStandardDocumentAttributes);
        f = Window(kFloatingWindowClass, Rect{50, 800, 250, 950},
                   kWindowStandardFloatingAttributes);
        Drain();
    }
    // Takes the updates and activations that showing windows queued.
    void Drain() {
        EventRecord e;
        // Only update and activation events are asked for, so the loop ends once neither kind is
        // pending.
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                // An update event is reported again until its window's update is begun, so without
                // this pair the loop would never finish.
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    static Rect Content(WindowRef w) { return ContentOf(w); }
    WindowRef a = nullptr, b = nullptr, f = nullptr;
};

TEST_F(Windows, ClicksSelectAndFloatingWindowsStayAbove) {
    EXPECT_EQ(FrontWindow(), f);
    EXPECT_EQ(FrontNonFloatingWindow(), b);
    EXPECT_TRUE(IsWindowHilited(b));
    EXPECT_FALSE(IsWindowHilited(a));

    Click(Point{200, 100});  // in a's content, outside b
    // Next must return the mouse-down itself, since its where field feeds FindWindow below.
    EventRecord e = Next();
    ASSERT_EQ(e.what, mouseDown);
    WindowRef hit = nullptr;
    EXPECT_EQ(FindWindow(e.where, &hit), inContent);
    EXPECT_EQ(hit, a);
    // Selecting brings a forward only among the documents: the order becomes f, a, b, and the
    // activation moves from b to a.
    SelectWindow(hit);
    EXPECT_EQ(FrontWindow(), f);
    EXPECT_EQ(FrontNonFloatingWindow(), a);
    EXPECT_EQ(GetNextWindow(f), a);
    EXPECT_TRUE(IsWindowHilited(a));
    EXPECT_FALSE(IsWindowHilited(b));
    EXPECT_TRUE(IsWindowHilited(f));
    // b hears that it went inactive, then a that it is active.
    std::vector<std::pair<WindowRef, bool>> activations;
    // The mask leaves other kinds of event in place. activeFlag in the modifiers tells an
    // activation from a deactivation, and message carries the window.
    while (GetNextEvent(activMask, &e))
        activations.push_back({reinterpret_cast<WindowRef>(e.message), e.modifiers & activeFlag});
    EXPECT_EQ(activations, (std::vector<std::pair<WindowRef, bool>>{{b, false}, {a, true}}));

    // A floating window brought forward stays in its layer; a document cannot pass it.
    BringToFront(b);
    EXPECT_EQ(FrontWindow(), f);
    // A null second argument asks for the very back, yet f remains in front of the documents
    // because it cannot leave the floating layer.
    SendBehind(f, nullptr);
    EXPECT_EQ(FrontWindow(), f);
    // Where the floating window covers a document, the click is the floating window's.
    EXPECT_EQ(FindWindow(Point{150, 850}, &hit), inContent);
    EXPECT_EQ(hit, f);
    EXPECT_EQ(FindWindow(Point{10, 500}, &hit), inMenuBar);
    // hit still held f from the call before, so this shows that FindWindow clears it when no
    // window is under the point.
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(FindWindow(Point{700, 20}, &hit), inDesk);
    // A modal dialog goes above all of them and is the window that is active.
    WindowRef d = Window(kMovableModalWindowClass, Rect{200, 200, 300, 400}, 0);
    EXPECT_EQ(FrontWindow(), d);
    EXPECT_EQ(FrontNonFloatingWindow(), d);
    EXPECT_EQ(ActiveNonFloatingWindow(), d);
    DisposeWindow(d);
    // The activation returns to b, not to a, because BringToFront(b) above had made b the front
    // document before the dialog opened.
    EXPECT_EQ(ActiveNonFloatingWindow(), b);
}

// Hiding the floating windows puts away those shown, and showing them brings back only those,
// in their order, once the outermost pair ends; a document window is never touched.
TEST_F(Windows, FloatingWindowsPutAwayComeBackInTheirPlaceOnceTheOutermostPairEnds) {
    WindowRef g =
        Window(kFloatingWindowClass, Rect{260, 800, 400, 950}, kWindowStandardFloatingAttributes);
    WindowRef closed =
        Window(kFloatingWindowClass, Rect{420, 800, 500, 950}, kWindowStandardFloatingAttributes);
    // Hidden by its own call before the floating windows are put away, so the later show must
    // leave it hidden.
    HideWindow(closed);
    WindowRef gone =
        Window(kFloatingWindowClass, Rect{520, 800, 600, 950}, kWindowStandardFloatingAttributes);
    // Remembered before hiding so that the order can be compared after the windows return.
    const WindowRef front = GetFrontWindowOfClass(kFloatingWindowClass, true);
    EXPECT_EQ(HideFloatingWindows(), noErr);
    EXPECT_EQ(GetFrontWindowOfClass(kFloatingWindowClass, true), nullptr);
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_TRUE(IsWindowVisible(b));
    // A second, nested hide: two shows are now needed before anything comes back.
    HideFloatingWindows();
    // Disposed while put away, so the restore has to manage with one window fewer than were
    // hidden.
    DisposeWindow(gone);
    ShowFloatingWindows();
    EXPECT_FALSE(IsWindowVisible(f));  // the inner pair ends nothing
    ShowFloatingWindows();
    EXPECT_TRUE(IsWindowVisible(f));
    EXPECT_TRUE(IsWindowVisible(g));
    EXPECT_FALSE(IsWindowVisible(closed));
    // If the disposed window was the front one, g should now lead, since closed stays hidden;
    // otherwise the earlier front window leads again.
    EXPECT_EQ(GetFrontWindowOfClass(kFloatingWindowClass, true), front == gone ? g : front);
    // A show without a hide changes nothing.
    HideWindow(g);
    ShowFloatingWindows();
    EXPECT_FALSE(IsWindowVisible(g));
    DisposeWindow(g);
    DisposeWindow(closed);
}

// Probes single points of a's frame. With the content at top 60 and left 40, the title bar is the
// 22 rows above it, so c.top - 11 is row 49, about its middle. The close box is hit at h 52 and
// the zoom box at h 428. Row c.bottom, 360, is already outside the content because a rectangle's
// bottom edge is exclusive.
TEST_F(Windows, FrameParts) {
    const Rect c = Content(a);
    WindowRef hit;
    const struct {
        Point p;
        WindowPartCode part;
    } cases[] = {
        {{short(c.top - 11), short(c.left + 12)}, inGoAway},
        {{short(c.top - 11), short(c.right - 12)}, inZoomOut},
        {{short(c.top - 11), short(c.left + 100)}, inDrag},
        {{short(c.bottom - 3), short(c.right - 3)}, inGrow},
        {{short(c.top + 5), short(c.left + 5)}, inContent},
        {{short(c.bottom), short(c.left + 5)}, inDrag},  // the frame's border
    };
    for (const auto& k : cases) {
        EXPECT_EQ(FindWindow(k.p, &hit), k.part) << k.p.h << "," << k.p.v;
        EXPECT_EQ(hit, a);
    }
    Rect s;
    GetWindowBounds(a, kWindowStructureRgn, &s);
    // The structure region is the content plus its frame: 22 rows of title bar above and one pixel
    // of border at the left, giving top 38 and left 39.
    EXPECT_EQ(s.top, c.top - 22);
    EXPECT_EQ(s.left, c.left - 1);
}

TEST_F(Windows, ADragInTheTitleBarMovesTheWindow) {
    struct Seen {
        std::vector<UInt32> attributes;
        Rect current{};
    } seen;
    const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowBoundsChanged}};
    // The lambda captures nothing so that it can serve as a plain function pointer; seen reaches
    // it through the user-data argument u.
    InstallEventHandler(
        GetWindowEventTarget(a),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            auto* s = static_cast<Seen*>(u);
            UInt32 attr = 0;
            GetEventParameter(e, kEventParamAttributes, typeUInt32, nullptr, 4, nullptr, &attr);
            GetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, nullptr,
                              sizeof(Rect), nullptr, &s->current);
            s->attributes.push_back(attr);
            return noErr;
        },
        1, types, &seen, nullptr);
    const Rect before = Content(a);
    const Point grab{short(before.top - 10), short(before.left + 150)};
    // The last position decides the move. The grab is at v 50, h 190 and the release at v 90, h
    // 260, so the content goes from top 60, left 40 to top 100, left 110.
    Click(grab, {{short(grab.v + 10), short(grab.h + 30)}, {short(grab.v + 40), short(grab.h + 70)}});
    EventRecord e = Next();
    ASSERT_EQ(e.what, mouseDown);
    WindowRef hit;
    ASSERT_EQ(FindWindow(e.where, &hit), inDrag);
    DragWindow(hit, e.where, nullptr);
    const Rect after = Content(a);
    EXPECT_EQ(after.left, before.left + 70);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(FrontNonFloatingWindow(), a);  // dragging selects
    // One bounds-changed event for the whole drag, although the pointer took two steps. It must
    // carry both flags, user drag and origin changed, and no size flag.
    ASSERT_EQ(seen.attributes.size(), 1u);
    EXPECT_EQ(seen.attributes[0], kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged);
    EXPECT_EQ(seen.current.left, after.left);
    // The pointer stays on the desktop: a drag up into the menu bar stops below it.
    const Point again{short(after.top - 10), short(after.left + 20)};
    Click(again, {{0, short(again.h)}});
    e = Next();
    DragWindow(a, e.where, nullptr);
    // The pointer is held at the menu bar's lower edge, so the window moves by the bar's height
    // minus the grab's v. With a bar 20 high and a grab at v 90, the top goes from 100 to 100 +
    // (20 - 90) = 30.
    EXPECT_EQ(Content(a).top, after.top + (GetMBarHeight() - again.v));
}

TEST_F(Windows, ASideTitleBarRunsDownTheLeftWithItsBoxes) {
    WindowRef side = Window(kFloatingWindowClass, Rect{300, 200, 400, 300},
                            kWindowStandardFloatingAttributes | kWindowSideTitlebarAttribute);
    Rect s, bar, close, collapse;
    GetWindowBounds(side, kWindowStructureRgn, &s);
    // The bar is 16 pixels wide and sits left of the content, so the structure starts at h 184,
    // while the top keeps only a one-pixel border at v 299.
    EXPECT_EQ(s.left, 200 - 16);
    EXPECT_EQ(s.top, 300 - 1);
    GetWindowBounds(side, kWindowTitleBarRgn, &bar);
    EXPECT_EQ(bar.right, 200);
    EXPECT_EQ(bar.bottom, s.bottom);
    GetWindowBounds(side, kWindowCloseBoxRgn, &close);
    GetWindowBounds(side, kWindowCollapseBoxRgn, &collapse);
    EXPECT_LT(close.bottom, collapse.top);  // the close box at the top, the collapse box low
    WindowRef hit;
    // Two pixels inside the box's corner, taken from the reported region, so the check follows the
    // box if its place changes.
    EXPECT_EQ(FindWindow(Point{short(close.top + 2), short(close.left + 2)}, &hit), inGoAway);
    EXPECT_EQ(FindWindow(Point{short(collapse.top + 2), short(collapse.left + 2)}, &hit),
              inCollapseBox);
    // Halfway across the 16-pixel bar and between the two boxes, where the bar acts as a drag
    // area. The point is also inside a, but the floating window lies above it.
    EXPECT_EQ(FindWindow(Point{350, short(s.left + 8)}, &hit), inDrag);
    EXPECT_EQ(hit, side);
    // Only floating windows put it on the side; the class of a top bar keeps its title on top.
    WindowRef doc = Window(kDocumentWindowClass, Rect{300, 500, 400, 600},
                           kWindowStandardDocumentAttributes | kWindowSideTitlebarAttribute);
    GetWindowBounds(doc, kWindowStructureRgn, &s);
    // The side attribute is ignored for a document: the full 22-row title bar is still on top, so
    // the structure begins at v 278.
    EXPECT_EQ(s.top, 300 - 22);
    DisposeWindow(doc);
    DisposeWindow(side);
}

// A bounds-changing handler may alter the proposed rectangle before the window moves. Its new
// position is taken, but its new size is not.
TEST_F(Windows, ABoundsChangingHandlerSnapsAWindowWhileItIsDragged) {
    // Within 16 pixels of the left edge of the desktop the content goes to x = 40.
    std::vector<Rect> asked;
    const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowBoundsChanging}};
    InstallEventHandler(
        GetWindowEventTarget(f),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            Rect r;
            GetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof r,
                              nullptr, &r);
            static_cast<std::vector<Rect>*>(u)->push_back(r);
            // 56 is the snap position 40 plus the 16-pixel reach, so a proposed left of 55 snaps
            // and 56 does not.
            if (r.left < 56) {
                const short w = short(r.right - r.left);
                r.left = 40;
                r.right = short(40 + w + 30);  // a size change is not the handler's to make
                SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof r, &r);
            }
            return noErr;
        },
        1, types, &asked, nullptr);
    const Rect before = Content(f);
    const Point grab{short(before.top - 8), short(before.left + 60)};
    // f starts at left 800. The first step proposes 300, which the handler leaves alone; the
    // second proposes 800 - 745 = 55, which it snaps to 40.
    Click(grab, {{short(grab.v + 5), short(grab.h - 500)}, {short(grab.v + 10), short(grab.h - 745)}});
    EventRecord e = Next();
    WindowRef hit;
    ASSERT_EQ(FindWindow(e.where, &hit), inDrag);
    DragWindow(hit, e.where, nullptr);
    ASSERT_FALSE(asked.empty());
    // The handler is offered the unsnapped 55. Each proposal comes from the mouse and not from the
    // snapped place, so a window can be pulled away from the edge again.
    EXPECT_EQ(asked.back().left, before.left - 745);  // where the mouse alone would put it
    const Rect after = Content(f);
    EXPECT_EQ(after.left, 40);
    EXPECT_EQ(after.top, before.top + 10);
    // The handler returned a width of 180, yet the window keeps its 150.
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    // Floating windows take clicks and drags without taking the activation from the document.
    EXPECT_EQ(ActiveNonFloatingWindow(), b);
    EXPECT_TRUE(IsWindowActive(f));
}

TEST_F(Windows, TheGrowBoxResizesWithinTheLimitsAndTheNewPartNeedsDrawing) {
    const Rect before = Content(a);
    const Point box{short(before.bottom - 4), short(before.right - 4)};
    // The box is grabbed four pixels in from the corner, and only the distance moved counts: 100
    // across and 50 down turn 400 by 300 into 500 by 350.
    Click(box, {{short(box.v + 50), short(box.h + 100)}});
    EventRecord e = Next();
    WindowRef hit;
    ASSERT_EQ(FindWindow(e.where, &hit), inGrow);
    Rect now;
    EXPECT_TRUE(ResizeWindow(hit, e.where, nullptr, &now));
    EXPECT_EQ(now.right - now.left, 500);
    EXPECT_EQ(now.bottom - now.top, 350);
    Rect port;
    GetPortBounds(GetWindowPort(a), &port);
    EXPECT_EQ(port.right, 500);
    EXPECT_EQ(port.bottom, 350);
    // The point h 450, v 320 lies beyond the old 400 by 300, so it shows that the added part
    // starts out white. The mask drops the top byte, which is not part of the colour.
    EXPECT_EQ(GetPixel32(*GetPortPixMap(GetWindowPort(a)), 450, 320) & 0xFFFFFF, 0xFFFFFFu);
    RgnHandle upd = NewRgn();
    GetWindowRegion(a, kWindowUpdateRgn, upd);
    // Only the new L-shaped strip needs drawing: 175000 - 120000 = 55000 pixels. The old content
    // must not be invalidated.
    EXPECT_EQ(RegionArea(upd), 500L * 350 - 400L * 300);
    DisposeRgn(upd);
    // The window's own minimum holds.
    const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowGetMinimumSize}};
    InstallEventHandler(
        GetWindowEventTarget(a),
        [](EventHandlerCallRef, EventRef ev, void*) -> OSStatus {
            const Point min{120, 200};  // v is the height, h the width
            SetEventParameter(ev, kEventParamDimensions, typeQDPoint, sizeof min, &min);
            return noErr;
        },
        1, types, nullptr, nullptr);
    const Point box2{short(now.bottom - 4), short(now.right - 4)};
    // A drag this far would give a negative size, so the result can only come from the minimum of
    // 200 by 120.
    Click(box2, {{short(box2.v - 1000), short(box2.h - 1000)}});
    e = Next();
    ResizeWindow(a, e.where, nullptr, &now);
    EXPECT_EQ(now.right - now.left, 200);
    EXPECT_EQ(now.bottom - now.top, 120);
    // GrowWindow only measures.
    Click(Point{short(now.bottom - 4), short(now.right - 4)},
          {{short(now.bottom + 6), short(now.right + 16)}});
    e = Next();
    // Not a place on the screen: top and left are the least height and width, bottom and right the
    // greatest.
    const Rect limits{50, 50, 1000, 1000};
    // The height is in the high 16 bits and the width in the low 16. The window itself stays 200
    // wide, as the next line checks; applying the size is left to the caller.
    EXPECT_EQ(GrowWindow(a, e.where, &limits), (130L << 16) | 220);
    EXPECT_EQ(Content(a).right - Content(a).left, 200);
}

TEST_F(Windows, TheCloseAndZoomBoxesAreTrackedToTheRelease) {
    const Rect c = Content(a);
    const Point close{short(c.top - 11), short(c.left + 12)};
    // The pointer leaves the box and comes back before the release, which still counts as a click
    // in it.
    Click(close, {{short(close.v), short(close.h + 80)}, close});
    EventRecord e = Next();
    EXPECT_TRUE(TrackGoAway(a, e.where));
    // Released 100 pixels below the box, so the click is refused, and no part may stay drawn as
    // pressed afterwards.
    Click(close, {{short(close.v + 100), short(close.h)}});
    e = Next();
    EXPECT_FALSE(TrackGoAway(a, e.where));
    EXPECT_EQ(WMPressedPart(a), 0);

    const Point zoom{short(c.top - 11), short(c.right - 12)};
    Click(zoom);
    e = Next();
    WindowRef hit;
    const WindowPartCode part = FindWindow(e.where, &hit);
    // The part is passed on to TrackBox and ZoomWindow, so the steps below make sense only if the
    // box currently offers to zoom out.
    ASSERT_EQ(part, inZoomOut);
    ASSERT_TRUE(TrackBox(a, e.where, part));
    ZoomWindow(a, part, true);
    Rect gray;
    GetAvailableWindowPositioningBounds(nullptr, &gray);
    EXPECT_GT(Content(a).right - Content(a).left, 900);
    // The content may not reach the top of the available area, because the 22-row title bar has to
    // fit there too.
    EXPECT_GE(Content(a).top - 22, gray.top);
    // The box has moved with the window, so its place is worked out anew. The same box now answers
    // inZoomIn, as the window is in its zoomed state.
    EXPECT_EQ(FindWindow(Point{short(Content(a).top - 11), short(Content(a).right - 12)}, &hit),
              inZoomIn);
    ZoomWindow(a, inZoomIn, false);
    // Zooming in returns to the bounds held before zooming out, not to some default.
    EXPECT_EQ(Content(a).left, c.left);
    EXPECT_EQ(Content(a).right, c.right);
}

TEST_F(Windows, UpdateEventsCarryTheInvalidatedRegion) {
    EventRecord e;
    // Nothing is pending after the fixture's Drain, so the updates below come from the two calls
    // that follow.
    EXPECT_FALSE(GetNextEvent(updateMask, &e));
    // In the window's own coordinates, 20 high and 40 wide. The update region is reported in
    // global ones, so its corner is expected at v 110, h 520.
    const Rect r{10, 20, 30, 60};
    InvalWindowRect(b, &r);
    const Rect r2{5, 5, 8, 9};
    InvalWindowRect(a, &r2);
    // Front to back: b is in front of a.
    ASSERT_TRUE(GetNextEvent(updateMask, &e));
    EXPECT_EQ(reinterpret_cast<WindowRef>(e.message), b);
    RgnHandle upd = NewRgn();
    GetWindowRegion(b, kWindowUpdateRgn, upd);
    Rect ub;
    GetRegionBounds(upd, &ub);
    const Rect c = Content(b);
    EXPECT_EQ(ub.top, c.top + 10);
    EXPECT_EQ(ub.left, c.left + 20);
    EXPECT_EQ(RegionArea(upd), 20L * 40);
    // Until the update is begun it comes again.
    ASSERT_TRUE(EventAvail(updateMask, &e));
    EXPECT_EQ(reinterpret_cast<WindowRef>(e.message), b);
    BeginUpdate(b);
    RgnHandle vis = NewRgn();
    GetPortVisibleRegion(GetWindowPort(b), vis);
    // Between BeginUpdate and EndUpdate the port's visible region shrinks to the part that needs
    // drawing, here 800 pixels.
    EXPECT_EQ(RegionArea(vis), 20L * 40);
    // Drawing outside the update region is clipped away.
    SetPortWindowPort(b);
    GWorldPtr src;
    // Large enough to cover b's whole 380 by 300 content, so any pixel left unchanged was spared
    // by the clipping.
    const Rect all{0, 0, 300, 400};
    NewGWorld(&src, 32, &all);
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(GetWindowPort(b)), &all,
             &all, srcCopy, nullptr);
    // GetPixel32 takes h before v. The point h 25, v 15 is inside the invalidated rectangle and
    // receives the source's 0; h 100, v 100 is outside it and stays white.
    EXPECT_EQ(GetPixel32(*GetPortPixMap(GetWindowPort(b)), 25, 15), 0u);
    EXPECT_EQ(GetPixel32(*GetPortPixMap(GetWindowPort(b)), 100, 100) & 0xFFFFFF, 0xFFFFFFu);
    DisposeGWorld(src);
    EndUpdate(b);
    GetPortVisibleRegion(GetWindowPort(b), vis);
    // The full content is visible again after EndUpdate. The part of b that lies under f is
    // counted too, so overlapping windows do not reduce this region.
    EXPECT_EQ(RegionArea(vis), 380L * 300);
    ASSERT_TRUE(GetNextEvent(updateMask, &e));
    EXPECT_EQ(reinterpret_cast<WindowRef>(e.message), a);
    // Validating the same rectangle empties a's update region, which ends the repeated event
    // without a BeginUpdate.
    ValidWindowRect(a, &r2);
    EXPECT_FALSE(GetNextEvent(updateMask, &e));
    DisposeRgn(upd);
    DisposeRgn(vis);
    // Leaves no current port pointing at b when the test ends.
    SetPort(nullptr);
}

// When a window handles its own update event, the drawing is done inside the handler and the
// caller of GetNextEvent gets no record for it.
TEST_F(Windows, AWindowWhoseHandlerDrawsItsUpdateGivesNoUpdateRecord) {
    int drawn = 0;
    const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowUpdate}};
    InstallEventHandler(
        GetWindowEventTarget(b),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            WindowRef w = nullptr;
            GetEventParameter(e, kEventParamDirectObject, typeWindowRef, nullptr, sizeof w,
                              nullptr, &w);
            // Beginning and ending the update is what clears the region, even though nothing is
            // drawn here.
            BeginUpdate(w);
            EndUpdate(w);
            ++*static_cast<int*>(u);
            return noErr;
        },
        1, types, &drawn, nullptr);
    const Rect r{0, 0, 10, 10};
    InvalWindowRect(b, &r);
    EventRecord e;
    // False and a count of 1 together show that the update was handled once and not merely lost.
    EXPECT_FALSE(GetNextEvent(updateMask, &e));
    EXPECT_EQ(drawn, 1);
}

TEST_F(Windows, CoordinatesTitlesAndDisposal) {
    SetPortWindowPort(b);
    // v is 5 and h is 7, so with b current the global point is v 105, h 507.
    Point p{5, 7};
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, Content(b).left + 7);
    EXPECT_EQ(p.v, Content(b).top + 5);
    GlobalToLocal(&p);
    EXPECT_EQ(p.h, 7);
    Mouse(kEventMouseMoved, short(Content(b).left + 30), short(Content(b).top + 40));
    // Mouse was given global h and v; GetMouse answers in the current port's coordinates, so b
    // must still be the port here.
    GetMouse(&p);
    EXPECT_EQ(p.h, 30);
    EXPECT_EQ(p.v, 40);
    SetPort(nullptr);

    // A Pascal string: the first byte is the length, here 5, which got[0] must return.
    const unsigned char title[] = "\x05Hello";
    SetWTitle(a, title);
    Str255 got;
    GetWTitle(a, got);
    EXPECT_EQ(got[0], 5);
    auto info = WMVisibleWindowsBackToFront();
    ASSERT_EQ(info.size(), 3u);
    // Back to front, so the order is a, b, f: the reverse of how windows are searched for a click.
    EXPECT_EQ(info[0].window, a);
    EXPECT_EQ(info[0].title, "Hello");
    EXPECT_EQ(info[2].window, f);
    // The title is shown as the UTF-8 it holds.
    const unsigned char named[] = "\x05" "caf\xC3\xA9";
    SetWTitle(a, named);
    EXPECT_EQ(WMVisibleWindowsBackToFront()[0].title, "caf\xC3\xA9");
    SetWRefCon(a, 4711);
    EXPECT_EQ(GetWRefCon(a), 4711);

    const Rect r{0, 0, 10, 10};
    // Gives b a pending update just before it is disposed, so the loop below can show that no
    // event for it is delivered later.
    InvalWindowRect(b, &r);
    DisposeWindow(b);
    EXPECT_FALSE(IsValidWindowPtr(b));
    EXPECT_EQ(FrontNonFloatingWindow(), a);
    EventRecord e;
    while (GetNextEvent(everyEvent, &e))
        EXPECT_NE(reinterpret_cast<WindowRef>(e.message), b) << e.what;
    // With b gone and a hidden no document is left in view, so the non-floating query gives null
    // while f is still the front window.
    HideWindow(a);
    EXPECT_EQ(FrontNonFloatingWindow(), nullptr);
    EXPECT_EQ(FrontWindow(), f);
}

TEST_F(Windows, TrackingRegionsReportEnteringAndLeaving) {
    struct Seen {
        std::vector<UInt32> kinds;
    } seen;
    RgnHandle rgn = NewRgn();
    // The arguments are left, top, right, bottom in b's own coordinates, unlike the order of a
    // Rect. The mouse positions below are global, hence the added c.left and c.top.
    SetRectRgn(rgn, 10, 10, 50, 50);
    MouseTrackingRef ref;
    ASSERT_EQ(CreateMouseTrackingRegion(b, rgn, nullptr, 0, {FOUR_CHAR_CODE("Lmvr"), 4}, nullptr,
                                        nullptr, &ref),
              noErr);
    const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseEntered},
                                   {kEventClassMouse, kEventMouseExited}};
    InstallEventHandler(
        GetWindowEventTarget(b),
        [](EventHandlerCallRef, EventRef e, void* u) -> OSStatus {
            static_cast<Seen*>(u)->kinds.push_back(GetEventKind(e));
            return noErr;
        },
        2, types, &seen, nullptr);
    const Rect c = Content(b);
    Mouse(kEventMouseMoved, short(c.left + 20), short(c.top + 20));
    // A move from one inside point to another must report nothing, so three moves give only two
    // events: entered at h 20, exited at h 200.
    Mouse(kEventMouseMoved, short(c.left + 25), short(c.top + 20));
    Mouse(kEventMouseMoved, short(c.left + 200), short(c.top + 20));
    // The record is not used; the call lets the queued moves be handled before kinds is read.
    Next();
    EXPECT_EQ(seen.kinds, (std::vector<UInt32>{kEventMouseEntered, kEventMouseExited}));
    MouseTrackingRegionID id;
    GetMouseTrackingRegionID(ref, &id);
    EXPECT_EQ(id.id, 4);
    EXPECT_EQ(ReleaseMouseTrackingRegion(ref), noErr);
    DisposeRgn(rgn);
}

}  // namespace

TEST(ScreenWindow, AResizeOfTheScreenWindowTellsTheApplicationOnceItChanges) {
    TestResetEvents();
    SetScreenSize(1024, 768, 20);
    // Static so that the handler can reach it without a capture or user data, and cleared because
    // it outlives a single run of the test.
    static std::vector<UInt32> reasons;
    reasons.clear();
    const EventTypeSpec spec{kEventClassApplication, kEventAppAvailableWindowBoundsChanged};
    InstallApplicationEventHandler(
        [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
            UInt32 reason = 0;
            GetEventParameter(e, kEventParamReason, typeUInt32, nullptr, sizeof reason, nullptr,
                              &reason);
            reasons.push_back(reason);
            return noErr;
        },
        1, &spec, nullptr, nullptr);
    EventRecord e;
    // The size equals the one set above, so no event may follow.
    ScreenResized(1024, 768, 20);
    // Empties the queue so that the handler has run for whatever was posted before reasons is
    // checked.
    while (GetNextEvent(everyEvent, &e)) {
    }
    EXPECT_TRUE(reasons.empty());
    ScreenResized(900, 700, 20);
    while (GetNextEvent(everyEvent, &e)) {
    }
    EXPECT_EQ(reasons, std::vector<UInt32>{kAvailableBoundsChangedForWindowResize});
    // A display added or removed tells the same event with its own reason.
    PostAvailableBoundsChanged(kAvailableBoundsChangedForDisplays);
    while (GetNextEvent(everyEvent, &e)) {
    }
    // The list is not cleared between the steps, so both reasons appear in the order they were
    // posted.
    EXPECT_EQ(reasons, (std::vector<UInt32>{kAvailableBoundsChangedForWindowResize,
                                            kAvailableBoundsChangedForDisplays}));
    Rect bounds;
    GetScreenBounds(&bounds);
    EXPECT_EQ(bounds.right, 900);
    EXPECT_EQ(bounds.bottom, 700);
    // The event state and screen size are shared by the whole program, so they are put back for
    // the tests that run after this one.
    TestResetEvents();
    SetScreenSize(1024, 768, 20);
}
