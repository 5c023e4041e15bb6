// A clean Event and Window Manager on a stopped clock, and input fed as the screen would.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

// A press, the moves to each point in turn and the release at the last, through send (the
// Event Manager's input, or the screen window's injection).
template <typename Send>
void ClickWith(Send send, Point at, std::initializer_list<Point> moves, UInt32 mods) {
    send(kEventMouseDown, at.h, at.v, mods);
    Point last = at;
    for (Point p : moves) {
        send(kEventMouseDragged, p.h, p.v, mods);
        last = p;
    }
    send(kEventMouseUp, last.h, last.v, mods);
}

// Mouse input at a global point, as the screen window feeds it.
inline void FeedMouse(UInt32 kind, short h, short v, UInt32 mods = 0) {
    MouseInput in;
    in.kind = kind;
    in.x = h;
    in.y = v;
    in.modifiers = mods;
    InputMouse(in);
}

// A key pressed and released, as the screen window feeds it: its virtual key code and its
// character.
inline void FeedKey(UInt8 keyCode, UInt8 ch, UInt32 mods = 0) {
    KeyInput k;
    k.kind = kEventRawKeyDown;
    k.keyCode = keyCode;
    k.charCode = ch;
    k.unicode = ch;
    k.modifiers = mods;
    InputKey(k);
    k.kind = kEventRawKeyUp;
    InputKey(k);
}

// The keys a modal dialog takes as OK, Return and Enter, and Enter with the control key held,
// which it does not; each fed with Escape behind it, which cancels a dialog still open. run(what,
// ok) opens the dialog and checks how it ended.
template <typename Run>
void EachOKKey(Run run) {
    const struct Case {
        const char* what;
        UInt8 key, ch;
        UInt32 mods;
        bool ok;
    } cases[] = {
        {"Return", 0x24, 0x0D, 0, true},
        {"Enter", 0x4C, 0x03, 0, true},
        {"Enter with the control key", 0x4C, 0x03, controlKey, false},
    };
    for (const Case& c : cases) {
        TestResetEvents();
        FeedKey(c.key, c.ch, c.mods);
        FeedKey(0x35, 0x1B);
        run(c.what, c.ok);
    }
    TestResetEvents();
}

// The events due, each update drawn by nothing more than beginning and ending it.
inline void SettleUpdates() {
    EventRecord e;
    while (GetNextEvent(everyEvent, &e))
        if (e.what == updateEvt) {
            BeginUpdate(reinterpret_cast<WindowRef>(e.message));
            EndUpdate(reinterpret_cast<WindowRef>(e.message));
        }
}

inline Rect ContentOf(WindowRef w) {
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

class EventsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        TestResetEvents();
        TestSetTickCount(1000);
        SetScreenSize(1024, 768, 20);
        SetPort(nullptr);
    }
    void TearDown() override {
        WMResetForTests();
        TestResetEvents();
        TestUseRealClock();
    }

    static void Mouse(UInt32 kind, short h, short v, UInt32 mods = 0) {
        FeedMouse(kind, h, v, mods);
    }
    static void Click(Point at, std::initializer_list<Point> moves = {}, UInt32 mods = 0) {
        ClickWith(Mouse, at, moves, mods);
    }
    static WindowRef Window(WindowClass c, Rect content, WindowAttributes a) {
        WindowRef w = nullptr;
        EXPECT_EQ(CreateNewWindow(c, a, &content, &w), noErr);
        ShowWindow(w);
        return w;
    }
    // The next event other than updates and activation.
    static EventRecord Next(EventMask mask = everyEvent & ~(updateMask | activMask)) {
        EventRecord e;
        WaitNextEvent(mask, &e, 0, nullptr);
        return e;
    }
};
