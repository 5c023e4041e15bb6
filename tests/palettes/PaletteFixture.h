// A palette on a page of its own in a window at (100, 100) of the screen, objects read from the
// bytes the compiler writes, and presses fed as the screen gives them on a stopped clock. The
// commands the objects run are recorded instead of dispatched.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/RanCommands.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

inline const unsigned char* pstr(const char* text) {
    static unsigned char buffer[256];
    buffer[0] = UInt8(std::strlen(text));
    std::memcpy(buffer + 1, text, buffer[0]);
    return buffer;
}

class PaletteFixture : public ::testing::Test {
protected:
    static constexpr short kLeft = 100, kTop = 100;
    void SetUp() override {
        WMResetForTests();
        TestResetEvents();
        SetMouseCoalescingEnabled(false);
        SetScreenSize(1280, 1024, 20);
        TestSetTickCount(1000);
        init_update_table();
        g_ran_commands.clear();
        set_button_command_runner(record_command);
        install_legacy_slider_procedures();
        const Rect content{kTop, kLeft, kTop + 60, kLeft + 400};
        ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, kWindowStandardFloatingAttributes, &content, &window), noErr);
        ShowWindow(window);
        SetPortWindowPort(window);
        owner.window = window;
        owner.number = 7;
        owner.width = 400, owner.height = 60;
        page.number = 1;
        page.owner = &owner;
        page.width = 400, page.height = 60;
        insqueue(owner.states.previous, &page.link);
        owner.current_state_number = 1;
        owner.current_state = &page;
    }
    void TearDown() override {
        forget_obj_with_focus();
        while (page.objects.next != &page.objects) TQueue::Remove(page.objects.next);
        made.clear();
        remqueue(&page.link);
        set_button_command_runner(nullptr);
        legacy_operations::clear();
        DisposeWindow(window);
        TestResetEvents();
        WMResetForTests();
        TestUseRealClock();
        init_update_table();
    }
    // The object as the compiled palettes hold it, read back into this palette's page.
    palette_obj* Read(palette_obj* layer) {
        std::unique_ptr<palette_obj> source(layer);
        std::vector<char> bytes(size_t(source->packsize()));
        char* out = bytes.data();
        source->pack(out, 1);
        const char* in = bytes.data();
        palette_obj* o = unpack_object(in, bytes.data() + bytes.size(), &owner, &page.radio_groups);
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        EXPECT_EQ(in, bytes.data() + bytes.size());
        o->owner = &owner;
        o->state = &page;
        page.objects.PushBack(o);
        made.emplace_back(o);
        return o;
    }
    static void Mouse(UInt32 kind, short h, short v) {
        MouseInput in;
        in.kind = kind;
        in.x = h;
        in.y = v;
        InputMouse(in);
    }
    // A press at a point of the window, the moves and the release queued for the tracking; the
    // press's event as the palette window hands it on (its point local).
    EventRecord Press(Point at, std::initializer_list<Point> moves, Point release, UInt16 modifiers = 0) {
        Mouse(kEventMouseDown, short(at.h + kLeft), short(at.v + kTop));
        EventRecord down{};
        GetNextEvent(mDownMask, &down);
        for (Point p : moves) Mouse(kEventMouseDragged, short(p.h + kLeft), short(p.v + kTop));
        Mouse(kEventMouseUp, short(release.h + kLeft), short(release.v + kTop));
        down.where = at;
        down.modifiers = modifiers;
        return down;
    }
    static EventRecord Key(UInt8 code, UInt8 character) {
        EventRecord e{};
        e.what = keyDown;
        e.message = (long(code) << 8) | character;
        return e;
    }
    void Type(palette_obj* o, const std::string& text) {
        for (char c : text) {
            EventRecord e = Key(0, UInt8(c));
            o->keydown(&e);
        }
    }
    WindowRef window = nullptr;
    palette owner;
    palette_state page;
    std::vector<std::unique_ptr<palette_obj>> made;
};
