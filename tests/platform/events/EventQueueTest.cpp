/*
 * Drives the event queue with made-up input on a clock that stands still at tick 1000 until a
 * wait, a delay or the test moves it, so times can be compared exactly. Raw keys and mouse actions
 * go in through InputKey and Mouse; handlers see them first, and what they leave unhandled comes
 * out of Next or WaitNextEvent as a classic record. The tests share the fixture's clock, pointer,
 * button and modifier state, so the order of calls within a test matters. Callbacks get pointers
 * to the test's locals, which they use to log what ran and when.
 */
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/events/KeyCodes.h"

namespace {

using EventQueue = EventsFixture;

TEST_F(EventQueue, AWaitWithNothingToDoReturnsANullEventWhenItsSleepRunsOut) {
    EventRecord e;
    // The sleep is counted in ticks: 30 from tick 1000 ends at 1030. A false return still fills
    // the record, so its time and modifiers can be used.
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 30, nullptr));
    EXPECT_EQ(e.what, nullEvent);
    EXPECT_EQ(e.when, 1030u);
    EXPECT_EQ(TickCount(), 1030u);
    // The bit is set while the button is up, the reverse of what its name suggests; a press's
    // record has it clear.
    EXPECT_TRUE(e.modifiers & btnState);
    // No sleep: at once.
    EXPECT_FALSE(GetNextEvent(everyEvent, &e));
    EXPECT_EQ(TickCount(), 1030u);
}

TEST_F(EventQueue, TimersFireInsideTheWaitAndRepeat) {
    struct Seen {
        std::vector<UInt32> ticks;
    } seen;
    EventLoopTimerRef t;
    // Timer times are in seconds and a second is 60 ticks, so 0.25 is 15 ticks. Firings fall at
    // 1015 and 1030; the next, at 1045, lies past the end of the 40-tick wait.
    ASSERT_EQ(InstallEventLoopTimer(
                  GetMainEventLoop(), 0.25, 0.25,
                  [](EventLoopTimerRef, void* u) {
                      static_cast<Seen*>(u)->ticks.push_back(TickCount());
                  },
                  &seen, &t),
              noErr);
    EventRecord e;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 40, nullptr));
    EXPECT_EQ(seen.ticks, (std::vector<UInt32>{1015, 1030}));
    EXPECT_EQ(e.when, 1040u);
    // The new time is a delay from now, so 0.0 makes the timer due at once, and even a call that
    // does not sleep fires it.
    ASSERT_EQ(SetEventLoopTimerNextFireTime(t, 0.0), noErr);
    EXPECT_FALSE(GetNextEvent(everyEvent, &e));
    EXPECT_EQ(seen.ticks.size(), 3u);
    ASSERT_EQ(RemoveEventLoopTimer(t), noErr);
    EXPECT_EQ(RemoveEventLoopTimer(t), paramErr);
    // Sixty ticks would hold four more firings, so an unchanged count shows that the removed timer
    // is really gone.
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 60, nullptr));
    EXPECT_EQ(seen.ticks.size(), 3u);
}

// Deadlines and firing times summed from tick fractions may round past the tick they name: the
// stopped clock still reaches them instead of waiting for ever.
TEST_F(EventQueue, WaitsAndTimersReachTimesThatRoundPastTheirTick) {
    // In seconds, 1020 ticks is exactly 17, but 1053 (17.55) and 4099 (68.31666...) have no exact
    // binary form, so adding 0.25 to them can round either way.
    for (UInt32 start : {1020u, 1053u, 4099u}) {
        TestSetTickCount(start);
        int fired = 0;
        EventLoopTimerRef t;
        ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.25, 0,
                                        [](EventLoopTimerRef, void* u) { ++*static_cast<int*>(u); },
                                        &fired, &t),
                  noErr);
        EventRecord e;
        // Fourteen ticks stop one short of the timer's fifteen, and the one-tick wait after it
        // lands exactly on the firing time. Together they catch a timer that fires early as well
        // as one that is missed.
        EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 14, nullptr));
        EXPECT_EQ(TickCount(), start + 14);
        EXPECT_EQ(fired, 0);
        EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 1, nullptr));
        EXPECT_EQ(TickCount(), start + 15);
        EXPECT_EQ(fired, 1) << start;
        // The timer holds a pointer to this pass's count, so it must be gone before the pass ends.
        RemoveEventLoopTimer(t);
    }
}

TEST_F(EventQueue, KeysCarryTheirCodesAndModifiersAndTheKeyMapFollows) {
    KeyInput k;
    k.kind = kEventRawKeyDown;
    k.keyCode = kVK_ANSI_S;
    k.charCode = 's';
    k.modifiers = cmdKey | shiftKey;
    InputKey(k);
    k.kind = kEventRawKeyRepeat;
    InputKey(k);
    k.kind = kEventRawKeyUp;
    InputKey(k);
    k = KeyInput{kEventRawKeyDown, kVK_Space, ' ', ' ', 0};
    InputKey(k);

    EventRecord e = Next();
    EXPECT_EQ(e.what, keyDown);
    // The key code sits above the character's eight bits: S has code 1 and 's' is 0x73, which
    // makes 0x173.
    EXPECT_EQ(e.message, (UInt64(kVK_ANSI_S) << 8) | 's');
    EXPECT_EQ(e.modifiers, cmdKey | shiftKey | btnState);
    EXPECT_EQ(Next().what, autoKey);
    // Key ups stay out until the program asks for them.
    e = Next();
    EXPECT_EQ(e.what, keyDown);
    EXPECT_EQ(e.message & charCodeMask, UInt32(' '));
    // The space bar is bit 0x200 of the key map's second word, read big-endian.
    KeyMap keys;
    GetKeys(keys);
    const auto* b = reinterpret_cast<const UInt8*>(keys);
    // Space has key code 49, which is bit 1 of byte 6. That byte is shifted up by 8 here, so its
    // 0x02 becomes 0x200.
    const UInt32 word1 = (UInt32(b[4]) << 24) | (UInt32(b[5]) << 16) | (UInt32(b[6]) << 8) | b[7];
    EXPECT_EQ(word1 & 0x200, 0x200u);
    EXPECT_FALSE(KeyIsDown(keys, kVK_ANSI_S));
    EXPECT_FALSE(KeyIsDown(keys, kVK_Command));  // the last key came without modifiers

    SetEventMask(everyEvent);
    InputKey(KeyInput{kEventRawKeyUp, kVK_Space, ' ', ' ', 0});
    EXPECT_EQ(Next().what, keyUp);
}

// A key held as the program starts counts as held, without an event, until input says otherwise.
TEST_F(EventQueue, ModifiersHeldAtTheStartCountUntilAnInputSaysOtherwise) {
    // The top bit is no modifier key; the next check shows that it is dropped rather than kept in
    // the state.
    InputHeldModifiers(shiftKey | 0x80000000u);
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32(shiftKey));
    EXPECT_EQ(TestPendingRawEvents(), 0u);
    KeyMap keys;
    GetKeys(keys);
    EXPECT_TRUE(KeyIsDown(keys, kVK_Shift));
    // A change that reports no modifiers clears both the modifier state and the Shift key in the
    // key map, so the two stay in step.
    InputKey(KeyInput{kEventRawKeyModifiersChanged, 0, 0, 0, 0});
    EXPECT_EQ(GetCurrentKeyModifiers(), 0u);
    GetKeys(keys);
    EXPECT_FALSE(KeyIsDown(keys, kVK_Shift));
}

TEST_F(EventQueue, EventAvailSeesPendingInputWithoutRunningHandlersOrRemovingIt) {
    int calls = 0;
    const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseDown}};
    EventHandlerRef h;
    ASSERT_EQ(InstallApplicationEventHandler(
                  [](EventHandlerCallRef, EventRef, void* u) -> OSStatus {
                      ++*static_cast<int*>(u);
                      // Saying "not handled" lets the press go on to become a record; noErr would
                      // end it here and Next would find nothing.
                      return eventNotHandledErr;
                  },
                  1, types, &calls, &h),
              noErr);
    Mouse(kEventMouseDown, 300, 300);
    EventRecord e;
    ASSERT_TRUE(EventAvail(mDownMask, &e));
    EXPECT_EQ(e.what, mouseDown);
    EXPECT_EQ(e.where.h, 300);
    EXPECT_FALSE(EventAvail(keyDownMask, &e));
    EXPECT_TRUE(EventAvail(everyEvent, &e));
    EXPECT_EQ(calls, 0);
    // Peeking three times left the press raw in the queue. Its handler runs only when Next takes
    // it, so calls goes from 0 to 1 there and not before.
    EXPECT_EQ(TestPendingRawEvents(), 1u);
    e = Next();
    EXPECT_EQ(e.what, mouseDown);
    EXPECT_EQ(e.modifiers & btnState, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(EventAvail(mDownMask, &e));
}

TEST_F(EventQueue, HandledInputLeavesNoRecordAndUnhandledGoesOnToTheApplication) {
    WindowRef w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400}, 0);
    struct Log {
        std::vector<int> order;
        bool windowTakes = false;
    } log;
    // The logged numbers give the order: 1 on entering the window's handler, 2 in the
    // application's, 3 when control is back in the window's.
    const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseDown}};
    ASSERT_EQ(InstallApplicationEventHandler(
                  [](EventHandlerCallRef, EventRef, void* u) -> OSStatus {
                      static_cast<Log*>(u)->order.push_back(2);
                      return eventNotHandledErr;
                  },
                  1, types, &log, nullptr),
              noErr);
    ASSERT_EQ(InstallEventHandler(
                  GetWindowEventTarget(w),
                  [](EventHandlerCallRef call, EventRef e, void* u) -> OSStatus {
                      auto* l = static_cast<Log*>(u);
                      l->order.push_back(1);
                      if (l->windowTakes) return noErr;
                      // Ask the rest of the chain first, as a handler that decorates does.
                      OSStatus r = CallNextEventHandler(call, e);
                      l->order.push_back(3);
                      return r;
                  },
                  1, types, &log, nullptr),
              noErr);
    Mouse(kEventMouseDown, 150, 150);
    EXPECT_EQ(Next(mDownMask).what, mouseDown);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
    log.order.clear();
    log.windowTakes = true;
    Mouse(kEventMouseDown, 150, 150);
    // The window's noErr ends the chain: the application's handler is not called and no record is
    // made.
    EXPECT_EQ(Next(mDownMask).what, nullEvent);
    EXPECT_EQ(log.order, (std::vector<int>{1}));
}

// A program slow to answer the first of two quick presses still sees when each happened,
// whether a handler or the classic queue hands them over.
TEST_F(EventQueue, PressesKeepTheirOwnTimeWhenHandedOverLate) {
    EXPECT_EQ(GetPressTicks(), TickCount());  // before any press: the moment
    Mouse(kEventMouseDown, 150, 150);
    Mouse(kEventMouseUp, 150, 150);
    TestAdvanceTicks(2);
    Mouse(kEventMouseDown, 150, 150);
    TestAdvanceTicks(100);
    // The presses happened at 1000 and 1002 but are taken at 1102. GetPressTicks follows the press
    // last handed over, so it must be read after each Next and before the following one.
    EXPECT_EQ(Next(mDownMask).what, mouseDown);
    const UInt32 first = GetPressTicks();
    EXPECT_NEAR(double(first), 1000.0, 1.0);
    EXPECT_EQ(Next(mDownMask).what, mouseDown);
    EXPECT_EQ(GetPressTicks() - first, 2u);  // a double click's two presses, however late taken
    EXPECT_EQ(TickCount(), 1102u);
}

TEST_F(EventQueue, EventParametersReadAsTheirTypeOrAConvertibleOne) {
    EventRef e;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, 0, &e), noErr);
    // A Point holds v before h, so this is 12 down and -7 across, and the HIPoint read from it has
    // x -7 and y 12.
    const Point p{12, -7};
    SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof p, &p);
    HIPoint hi{};
    ASSERT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof hi,
                                nullptr, &hi),
              noErr);
    EXPECT_EQ(hi.x, -7.0);
    EXPECT_EQ(hi.y, 12.0);
    const UInt16 button = 2;
    SetEventParameter(e, kEventParamMouseButton, typeMouseButton, 2, &button);
    UInt32 wide = 0;
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseButton, typeUInt32, nullptr, 4, nullptr, &wide),
              noErr);
    EXPECT_EQ(wide, 2u);
    Rect r;
    // A parameter that is there but cannot be turned into the asked type gives a different error
    // from one that was never set, as the next call shows.
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseButton, typeQDRectangle, nullptr, sizeof r,
                                nullptr, &r),
              kEventParameterCoercionErr);
    EXPECT_EQ(GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr,
                                &wide),
              eventParameterNotFoundErr);
    // A buffer smaller than the data gets what fits and the full size.
    UInt8 small = 0;
    UInt32 size = 0;
    // The short read still returns noErr, so a caller learns that data was cut off only by
    // comparing the size with its buffer.
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, 1, &size,
                                &small),
              noErr);
    EXPECT_EQ(size, sizeof(Point));
    ReleaseEvent(e);
}

TEST_F(EventQueue, AMouseOutsideTheRegionGivesAMouseMovedEvent) {
    Mouse(kEventMouseMoved, 500, 400);
    EXPECT_EQ(Next().what, nullEvent);  // the move itself leaves no record
    RgnHandle rgn = NewRgn();
    // The sides go left, top, right, bottom. The pointer at (500, 400) is outside this square but
    // inside the later region, 400 to 600 across and 300 to 500 down.
    SetRectRgn(rgn, 0, 0, 100, 100);
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 30, rgn));
    EXPECT_EQ(e.what, osEvt);
    EXPECT_EQ((e.message & osEvtMessageMask) >> 24, UInt64(mouseMovedMessage));
    EXPECT_EQ(TickCount(), 1000u);  // no waiting
    SetRectRgn(rgn, 400, 300, 600, 500);
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 30, rgn));
    // An empty region counts as none given. Taken literally, the pointer would be outside it
    // wherever it was, and the wait would never sleep.
    SetEmptyRgn(rgn);
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 30, rgn));
    DisposeRgn(rgn);
}

TEST_F(EventQueue, MovesCoalesceUnlessTurnedOff) {
    for (int i = 0; i < 5; ++i) Mouse(kEventMouseMoved, short(10 + i), 40);
    EXPECT_EQ(TestPendingRawEvents(), 1u);
    SetMouseCoalescingEnabled(false);
    for (int i = 0; i < 5; ++i) Mouse(kEventMouseMoved, short(10 + i), 40);
    // The one merged move from before stays, and five separate ones join it: 1 + 5 = 6.
    EXPECT_EQ(TestPendingRawEvents(), 6u);
    FlushEvents(everyEvent, 0);
    EXPECT_EQ(TestPendingRawEvents(), 0u);
}

TEST_F(EventQueue, TrackingFollowsTheQueuedMovesAndTakesTheRelease) {
    SetMouseCoalescingEnabled(false);
    Mouse(kEventMouseDown, 10, 40);
    EXPECT_EQ(Next().what, mouseDown);
    Mouse(kEventMouseDragged, 10, 40);  // no change: not reported
    Mouse(kEventMouseDragged, 20, 45);
    KeyInput k{kEventRawKeyDown, kVK_ANSI_X, 'x', 'x', 0};
    InputKey(k);  // not the tracking's: stays for the program
    Mouse(kEventMouseDragged, 30, 50, shiftKey);
    Mouse(kEventMouseUp, 31, 52, shiftKey);
    std::vector<std::pair<MouseTrackingResult, short>> seen;
    MouseTrackingResult r = 0;
    Point p;
    UInt32 mods = 0;
    while (r != kMouseTrackingMouseUp) {
        // Each call hands over one change in queue order, stepping over the key press, and the
        // queued release ends the loop.
        TrackMouseLocationWithOptions(nullptr, 0, kEventDurationForever, &p, &mods, &r);
        seen.push_back({r, p.h});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<MouseTrackingResult, short>>{
                        {kMouseTrackingMouseDragged, 20},
                        {kMouseTrackingMouseDragged, 30},
                        {kMouseTrackingMouseUp, 31}}));
    EXPECT_EQ(mods, UInt32(shiftKey));
    EXPECT_FALSE(StillDown());
    EXPECT_EQ(Next().what, keyDown);
    EXPECT_EQ(Next().what, nullEvent);  // the release was taken by the tracking
    // Nothing more will come on a stopped clock: a time-out says so.
    Mouse(kEventMouseDown, 31, 52);
    Next();
    // Half a second is 30 ticks, so ending at 1030 also shows that the tracking above used no
    // time.
    TrackMouseLocationWithOptions(nullptr, 0, 0.5, &p, nullptr, &r);
    EXPECT_EQ(r, kMouseTrackingTimedOut);
    EXPECT_EQ(TickCount(), 1030u);
    EXPECT_TRUE(StillDown());
    Mouse(kEventMouseUp, 31, 52);
    EXPECT_FALSE(StillDown());
    EXPECT_FALSE(WaitMouseUp());
    EXPECT_EQ(Next().what, nullEvent);
}

TEST_F(EventQueue, UserCancelIsFoundAndTaken) {
    InputKey(KeyInput{kEventRawKeyDown, kVK_ANSI_A, 'a', 'a', 0});
    EXPECT_FALSE(CheckEventQueueForUserCancel());
    InputKey(KeyInput{kEventRawKeyDown, kVK_ANSI_Period, '.', '.', cmdKey});
    // Command-period is found behind the plain 'a' and taken alone; the 'a' stays for the program.
    EXPECT_TRUE(CheckEventQueueForUserCancel());
    EXPECT_EQ(Next().message & charCodeMask, UInt32('a'));
    EXPECT_EQ(Next().what, nullEvent);
}

TEST_F(EventQueue, KeysTypedWhileTheirWindowClosesStayInTheQueue) {
    WindowRef w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400}, 0);
    // The focus ties the Escape to this window, yet it outlives the window and, like
    // Command-period, counts as a cancel.
    SetUserFocusWindow(w);
    InputKey(KeyInput{kEventRawKeyDown, kVK_Escape, 0x1B, 0x1B, 0});
    Mouse(kEventMouseDown, 150, 200);  // the window's own input goes with it
    DisposeWindow(w);
    EXPECT_TRUE(CheckEventQueueForUserCancel());
    EXPECT_EQ(Next().what, nullEvent);
}

TEST_F(EventQueue, AHeldScreenHandsOutWhatIsReadyWithoutPumpingUntilNothingIs) {
    TestCountingPump pump;
    struct Fired {
        int count = 0;
    } fired;
    EventLoopTimerRef timer = nullptr;
    // No delay and no interval: due at the first wait, and fired once only.
    ASSERT_EQ(InstallEventLoopTimer(
                  GetMainEventLoop(), 0, 0,
                  [](EventLoopTimerRef, void* data) { ++static_cast<Fired*>(data)->count; }, &fired,
                  &timer),
              noErr);
    ASSERT_EQ(PostEvent(diskEvt, 1), noErr);
    ASSERT_EQ(PostEvent(diskEvt, 2), noErr);
    HoldScreenUntilIdle(3600);
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 30, nullptr));
    EXPECT_EQ(e.message, 1u);
    // Timers due still fire; what an event's handling pumps runs nothing.
    EXPECT_EQ(fired.count, 1);
    PumpWindowSystem();
    EXPECT_FALSE(Button());
    ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 30, nullptr));
    EXPECT_EQ(e.message, 2u);
    EXPECT_EQ(TestCountingPump::pumps(), 0);
    EXPECT_TRUE(ScreenIsHeld());
    // Nothing left: the wait shows and pumps as ever, and so does what comes after it.
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 0, nullptr));
    EXPECT_EQ(e.what, nullEvent);
    EXPECT_FALSE(ScreenIsHeld());
    const int shown = TestCountingPump::pumps();
    EXPECT_GE(shown, 1);
    ASSERT_EQ(PostEvent(diskEvt, 3), noErr);
    ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 30, nullptr));
    EXPECT_GT(TestCountingPump::pumps(), shown);

    // A hold asked to end ends at once.
    HoldScreenUntilIdle(3600);
    PumpWindowSystem();
    // Pumping during the hold adds nothing to the count, so the single pump after the hold ends
    // must raise it by exactly one.
    const int held = TestCountingPump::pumps();
    HoldScreenUntilIdle(0);
    EXPECT_FALSE(ScreenIsHeld());
    PumpWindowSystem();
    EXPECT_EQ(TestCountingPump::pumps(), held + 1);
}

TEST_F(EventQueue, PostedEventsAndFlushing) {
    EXPECT_EQ(PostEvent(mouseDown, 0), noErr);
    EXPECT_EQ(PostEvent(keyUp, 0), 1);  // left out by the system event mask
    // The position is v 1, h 2, which is why where.h is 2 below.
    EventRecord own{kHighLevelEvent, FOUR_CHAR_CODE("aevt"), 5, {1, 2}, 0};
    EXPECT_EQ(PostEventRecord(own), noErr);
    EXPECT_EQ(PostEvent(keyDown, 'q'), noErr);
    // Flushing removes the mouse press, then stops at the first event in the second mask, the
    // high-level one. The 'q' behind it survives although key presses are in the first mask.
    FlushEvents(mDownMask | keyDownMask, highLevelEventMask);
    EventRecord e = Next();
    EXPECT_EQ(e.what, kHighLevelEvent);
    EXPECT_EQ(e.where.h, 2);
    EXPECT_EQ(Next().what, keyDown);  // after the stop: kept
    UInt32 end = 0;
    Delay(12, &end);
    EXPECT_EQ(end, 1012u);
}

}  // namespace
