// Windows made with the standard handler: clicks activate, frame parts are tracked, presses in
// the content go to the content-click event, moves to the cursor-change event, the close box
// to the close event, and updates draw the controls.
#include <string>
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/ui/Controls.h"

namespace {

// Holds what Program heard, in order of arrival. Both windows write to it and entries do not name
// their window, so a test clears it before each step whose events it checks.
std::vector<std::string> gSeen;
UInt32 gActivation = kActivateAndIgnoreClick;
// Decides whether Program claims a content click: true returns noErr and ends the press there,
// false passes it on.
bool gTakeContent = false;

// Records each event and mostly answers eventNotHandledErr, so the standard handling still runs
// after it. The close case depends on this: claiming kEventWindowClose here would keep the window
// open.
OSStatus Program(EventHandlerCallRef, EventRef e, void*) {
    switch (GetEventKind(e)) {
        case kEventWindowGetClickActivation:
            gSeen.push_back("activation?");
            SetEventParameter(e, kEventParamClickActivation, typeClickActivationResult, 4,
                              &gActivation);
            return noErr;
        case kEventWindowClickContentRgn:
            gSeen.push_back("content");
            return gTakeContent ? noErr : eventNotHandledErr;
        case kEventWindowCursorChange: {
            Point p;
            GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof p, nullptr,
                              &p);
            gSeen.push_back("cursor " + std::to_string(p.h));
            return eventNotHandledErr;
        }
        case kEventWindowClose:
            gSeen.push_back("close");
            return eventNotHandledErr;
        case kEventWindowClosed:
            gSeen.push_back("closed");
            return eventNotHandledErr;
        default:
            return eventNotHandledErr;
    }
}

class StandardHandler : public EventsFixture {
protected:
    // The globals outlive a fixture, so they go back to their defaults before the windows are
    // made.
    void SetUp() override {
        EventsFixture::SetUp();
        gSeen.clear();
        gActivation = kActivateAndIgnoreClick;
        gTakeContent = false;
        // Rect runs top, left, bottom, right, so this content spans h 100 to 400 and v 100 to 300,
        // and front's spans h 500 to 800 and v 150 to 350. They do not overlap: (150, 150) falls
        // only in back and (600, 200) only in front.
        back = Make(Rect{100, 100, 300, 400});
        front = Make(Rect{150, 500, 350, 800});
        Settle();
    }
    void TearDown() override {
        DisposeWindow(back);
        DisposeWindow(front);
        EventsFixture::TearDown();
    }
    WindowRef Make(Rect content) {
        WindowRef w = Window(kDocumentWindowClass, content,
                             kWindowStandardDocumentAttributes | kWindowStandardHandlerAttribute);
        static const EventTypeSpec types[] = {
            {kEventClassWindow, kEventWindowGetClickActivation},
            {kEventClassWindow, kEventWindowClickContentRgn},
            {kEventClassWindow, kEventWindowCursorChange},
            {kEventClassWindow, kEventWindowClose},
            {kEventClassWindow, kEventWindowClosed}};
        // The count must match the table above; a kind missing from the table never reaches
        // Program, even if it has a case there.
        InstallEventHandler(GetWindowEventTarget(w), Program, 5, types, nullptr, nullptr);
        return w;
    }
    // Drains pending events first and clears the log last, so that nothing heard while the windows
    // were set up shows in a test's expectations.
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
        gSeen.clear();
    }
    // Takes h before v, the reverse of Point's field order. The release is fed right after the
    // press, so tracking started by the press can find its end.
    static void Press(short h, short v) {
        FeedMouse(kEventMouseDown, h, v);
        FeedMouse(kEventMouseUp, h, v);
    }

    WindowRef back = nullptr, front = nullptr;
};

}  // namespace

TEST_F(StandardHandler, AClickInAnInactiveWindowAsksWhetherItActivatesAndCounts) {
    ASSERT_EQ(ActiveNonFloatingWindow(), front);
    Press(150, 150);
    EXPECT_EQ(Next(mDownMask).what, nullEvent);  // activated, the click ignored
    EXPECT_EQ(gSeen, std::vector<std::string>{"activation?"});
    EXPECT_EQ(ActiveNonFloatingWindow(), back);
    // Activating and handling: the content click follows; nothing takes it, so the program's
    // classic road gets the press.
    gSeen.clear();
    // Back is active by now, so front is the inactive window and the question is asked again.
    gActivation = kActivateAndHandleClick;
    Press(600, 200);
    EXPECT_EQ(Next(mDownMask).what, mouseDown);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"activation?", "content"}));
    EXPECT_EQ(ActiveNonFloatingWindow(), front);
    // In the active window the content click comes at once; taken, no press is left.
    gSeen.clear();
    gTakeContent = true;
    Press(600, 200);
    EXPECT_EQ(Next(mDownMask).what, nullEvent);
    EXPECT_EQ(gSeen, std::vector<std::string>{"content"});
}

TEST_F(StandardHandler, MovesAskForTheCursorAndTheCloseBoxClosesTheWindow) {
    FeedMouse(kEventMouseMoved, 610, 200);
    // The event itself is not needed; asking for one is what gets the fed move handled.
    Next();
    EXPECT_EQ(gSeen, std::vector<std::string>{"cursor 610"});
    gSeen.clear();
    // The middle of the box is taken from the real frame, so the test does not depend on the
    // frame's measurements.
    const WindowFrameParts parts = WMFrameParts(front);
    const short h = short((parts.closeBox.left + parts.closeBox.right) / 2);
    const short v = short((parts.closeBox.top + parts.closeBox.bottom) / 2);
    Press(h, v);
    Next();
    EXPECT_EQ(gSeen, (std::vector<std::string>{"close", "closed"}));
    EXPECT_FALSE(IsValidWindowPtr(front));
    // The window is already gone, so TearDown must not be handed the stale reference.
    front = nullptr;
}

TEST_F(StandardHandler, TheGrowBoxResizesAndUpdatesDrawTheControls) {
    // Copied before the drag, so all three points are relative to the old box. The mouse travels
    // 50 across and 30 down, which turns the 300 by 200 content into 350 by 230.
    const Rect grow = WMFrameParts(front).growBox;
    FeedMouse(kEventMouseDown, short(grow.left + 2), short(grow.top + 2));
    FeedMouse(kEventMouseDragged, short(grow.left + 52), short(grow.top + 32));
    FeedMouse(kEventMouseUp, short(grow.left + 52), short(grow.top + 32));
    EXPECT_EQ(Next(mDownMask).what, nullEvent);
    Rect r;
    GetWindowBounds(front, kWindowContentRgn, &r);
    EXPECT_EQ(r.right - r.left, 350);
    EXPECT_EQ(r.bottom - r.top, 230);
    // The update the resize left is drawn by the controls, not left to the program.
    ControlRef b = nullptr;
    const Rect at{10, 10, 30, 90};
    ASSERT_EQ(CreatePushButtonControl(front, &at, nullptr, &b), noErr);
    Rect all{0, 0, 230, 350};
    InvalWindowRect(front, &all);
    EXPECT_EQ(Next(updateMask).what, nullEvent);
    // A null event alone could mean the update was merely held back; an empty update region shows
    // that it was carried out.
    RgnHandle left = NewRgn();
    GetWindowRegion(front, kWindowUpdateRgn, left);
    EXPECT_TRUE(EmptyRgn(left));
    DisposeRgn(left);
}

namespace {
std::vector<Rect> gOutlines;
int gFirings = 0;
}  // namespace

TEST_F(StandardHandler, AResizeWithoutLiveResizeShowsTheOutlineUntilTheRelease) {
    // A timer looks at the screen while the grow box is tracked.
    EventLoopTimerRef timer = nullptr;
    gOutlines.clear();
    gFirings = 0;
    // With a zero interval the timer fires once, so the callback sets its own next fire time to
    // keep looking.
    InstallEventLoopTimer(
        GetMainEventLoop(), 0, 0,
        [](EventLoopTimerRef t, void*) {
            Rect r;
            if (WMResizeOutline(&r)) gOutlines.push_back(r);
            // Firings 1 to 19 rearm the timer and the 20th does not, which bounds a timer that is
            // otherwise due at once each time.
            if (++gFirings < 20) SetEventLoopTimerNextFireTime(t, 0);
        },
        nullptr, &timer);
    const Rect grow = WMFrameParts(front).growBox;
    FeedMouse(kEventMouseDown, short(grow.left + 2), short(grow.top + 2));
    FeedMouse(kEventMouseDragged, short(grow.left + 52), short(grow.top + 32));
    FeedMouse(kEventMouseUp, short(grow.left + 52), short(grow.top + 32));
    Next(mDownMask);
    // Removed before the assertions, since a failing ASSERT leaves the test at once and would skip
    // the removal.
    RemoveEventLoopTimer(timer);
    ASSERT_FALSE(gOutlines.empty());
    Rect structure;
    GetWindowBounds(front, kWindowStructureRgn, &structure);
    // Earlier outlines may predate the drag, so only the last one is compared with the final
    // structure bounds.
    const Rect& last = gOutlines.back();
    EXPECT_EQ(last.right, structure.right);
    EXPECT_EQ(last.bottom, structure.bottom);
    EXPECT_EQ(last.left, structure.left);
    EXPECT_FALSE(WMResizeOutline(nullptr));
}
