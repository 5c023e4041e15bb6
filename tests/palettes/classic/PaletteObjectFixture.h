// A classic palette with a shown window over the program's resources (its menus, pictures and
// interface font), on the stopped clock, for the palette objects: what their commands and
// picks run is recorded, and objects are read back from their stored form as start-up reads
// them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "palettes/RanCommands.h"
#include "SourceTree.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ObjectProcs.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/Menus.h"

// Stored pictures are big-endian, turned on loading as the program's flippers do: the four
// shorts of the rectangle, then the 32-bit pixels.
inline OSStatus flip_stored_picture(OSType, OSType, SInt16, void* data, UInt32 size, Boolean, void*) {
    auto* bytes = static_cast<UInt8*>(data);
    for (UInt32 i = 0; i + 1 < 8 && i + 1 < size; i += 2) std::swap(bytes[i], bytes[i + 1]);
    for (UInt32 i = 8; i + 3 < size; i += 4) std::reverse(bytes + i, bytes + i + 4);
    return noErr;
}

inline std::vector<long> g_picks;

class PaletteObjects : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("L3PC"), flip_stored_picture, nullptr);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        set_application_resource_file(CurResFile());
        init_object_procs();
        init_update_table();
        g_ran_commands.clear();
        g_picks.clear();
        set_button_command_runner(record_command);
        set_menu_pick_runner(+[](long pick, short, palette_obj*) -> long {
            g_picks.push_back(pick);
            return 0;
        });
        owner.window = Window(kFloatingWindowClass, Rect{100, 100, 300, 400}, kWindowNoAttributes);
        owner.number = 7;
        page.number = 1;
        page.owner = &owner;
        owner.current_state_number = 1;
        owner.current_state = &page;
    }
    void TearDown() override {
        made.clear();
        release_palette_menus();
        set_button_command_runner(nullptr);
        set_menu_pick_runner(nullptr);
        legacy_operations::clear();
        init_update_table();
        DisposeWindow(owner.window);
        CloseAllResFiles();
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("L3PC"), nullptr, nullptr);
        EventsFixture::TearDown();
    }
    static const unsigned char* P(const char* text) {
        static unsigned char buffer[4][256];
        static int next = 0;
        unsigned char* b = buffer[next++ % 4];
        b[0] = UInt8(std::strlen(text));
        std::memcpy(b + 1, text, b[0]);
        return b;
    }
    // The object packed big-endian and read back as start-up reads it, on the page.
    template <typename T>
    T* Stored(T* layer) {
        std::unique_ptr<palette_obj> from(layer);
        std::vector<char> bytes(size_t(from->packsize()));
        char* out = bytes.data();
        from->pack(out, 1);
        EXPECT_EQ(out - bytes.data(), long(bytes.size()));
        from.reset();
        const char* in = bytes.data();
        palette_obj* o = unpack_object(in, bytes.data() + bytes.size(), &owner, nullptr);
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        o->owner = &owner;
        o->state = &page;
        o->state_number = page.number;
        made.emplace_back(o);
        return dynamic_cast<T*>(o);
    }
    template <typename T>
    T* Kept(T* o) {
        made.emplace_back(o);
        return o;
    }
    Point Global(Point local) const {
        SetPortWindowPort(owner.window);
        LocalToGlobal(&local);
        return local;
    }
    // A press at a local point of the palette, the moves and the release queued for the
    // tracking; the press's event as the palette window hands it on (local point).
    EventRecord Press(Point at, std::initializer_list<Point> moves = {}, UInt16 modifiers = 0, bool release = true) {
        const Point g = Global(at);
        FeedMouse(kEventMouseDown, g.h, g.v, modifiers);
        EventRecord down{};
        WaitNextEvent(mDownMask, &down, 0, nullptr);
        Point last = at;
        for (Point p : moves) {
            const Point m = Global(p);
            FeedMouse(kEventMouseDragged, m.h, m.v, modifiers);
            last = p;
        }
        if (release) {
            const Point u = Global(last);
            FeedMouse(kEventMouseUp, u.h, u.v, modifiers);
        }
        down.where = at;
        down.modifiers = modifiers;
        return down;
    }
    palette owner;
    palette_state page;
    std::vector<std::unique_ptr<palette_obj>> made;
};
