/*
 * Drives the classic palette's buttons directly through hit, draw and pack, without a palette
 * window around them. A test places buttons on the fixture's page, queues a press with its moves
 * and release, and hands the press to a button's hit, which tracks the mouse from the queue. The
 * command runner is replaced by one that appends to a shared list, so a test reads there what ran,
 * on which object and with which modifiers. Mouse queue, clock, window state and update table are
 * global, and the fixture resets them around each test. Points and rectangles are written vertical
 * first, while the mouse helpers take the horizontal first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "palettes/classic/Buttons.h"
#include "palettes/commands/CustomPalCommands.h"
#include "window/dispatch/MainDispatcher.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// One call of the command runner. The name is copied, but the object is only pointed to and still
// belongs to the test.
struct Ran {
    std::string command;
    palette_obj* object;
    long item;
    short modifiers;
};
std::vector<Ran> gRan;

// The name is a Pascal string: its first byte is the length and no zero ends it, so the text is
// built from both.
void record(const unsigned char* name, palette_obj* object, long item, short modifiers) {
    gRan.push_back({std::string(reinterpret_cast<const char*>(name + 1), name[0]), object, item, modifiers});
}

// Makes a Pascal string from a text of at most 255 bytes. Every call fills the same static buffer,
// so a result must be used before the next call, and two results cannot be held at once.
const unsigned char* pascal(const char* text) {
    static unsigned char buffer[256];
    buffer[0] = UInt8(std::strlen(text));
    std::memcpy(buffer + 1, text, buffer[0]);
    return buffer;
}

// Buttons on one page of a palette without a window; the mouse is injected at screen points,
// which are the palette's own here.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        TestResetEvents();
        // With coalescing on, successive moves could be merged. Tests that drag off a button and
        // back need each move kept as its own event.
        SetMouseCoalescingEnabled(false);
        SetScreenSize(1280, 1024, 20);
        TestSetTickCount(1000);
        init_update_table();
        gRan.clear();
        set_button_command_runner(record);
        page.number = 1;
        // The page is made the palette's current one by number and by pointer, and the two must
        // agree.
        owner.current_state_number = 1;
        owner.current_state = &page;
    }
    void TearDown() override {
        // The runner is global, so recording ends here and does not reach into tests that follow.
        set_button_command_runner(nullptr);
        TestResetEvents();
        WMResetForTests();
        TestUseRealClock();
        init_update_table();
    }
    static void Mouse(UInt32 kind, short h, short v) {
        MouseInput in;
        in.kind = kind;
        in.x = h;
        in.y = v;
        InputMouse(in);
    }
    // A press at the point taken as the program takes it, then the moves and the release
    // queued for the tracking; the press's event as the palette window hands it on.
    EventRecord Press(short h, short v, std::initializer_list<Point> moves, Point release,
                      UInt16 modifiers = 0) {
        // The press is queued alone and taken off again before the moves and release go in. What
        // stays in the queue is just what the tracking is to read.
        Mouse(kEventMouseDown, h, v);
        EventRecord down{};
        GetNextEvent(mDownMask, &down);
        for (Point p : moves) Mouse(kEventMouseDragged, p.h, p.v);
        Mouse(kEventMouseUp, release.h, release.v);
        // Point holds v before h, so the arguments change places: Press(20, 50, ...) gives
        // Point{50, 20}.
        down.where = Point{v, h};
        down.modifiers = modifiers;
        return down;
    }
    // Builds a button labelled "Label" with the given command and keeps it in made, which owns it.
    // The returned pointer is good until the fixture is destroyed.
    template <typename T>
    T* Make(short id, const Rect& r, const char* command) {
        auto* o = new T(id, 0, 0, &owner, &page, &r, pascal("Label"));
        o->set_text_field("command", command);
        made.emplace_back(o);
        return o;
    }
    palette owner;
    palette_state page;
    // Declared after owner and page so that it is destroyed before them: the buttons hold pointers
    // to both.
    std::vector<std::unique_ptr<palette_obj>> made;
};

// The rectangle is top 10, left 10, bottom 30, right 70. Point{25, 40} is therefore still inside,
// while Point{25, 120} lies beyond the right edge.
TEST_F(Buttons, APushButtonRunsItsCommandOnlyWhenReleasedInside) {
    auto* b = Make<push_btn_object>(1, Rect{10, 10, 30, 70}, "Fill");
    EventRecord e = Press(20, 20, {}, Point{20, 20}, shiftKey);
    // The whole click is tracked within this call, so the release must already be queued when it
    // is made.
    EXPECT_TRUE(b->hit(&e));
    ASSERT_EQ(gRan.size(), 1u);
    EXPECT_EQ(gRan[0].command, "Fill");
    EXPECT_EQ(gRan[0].object, b);
    EXPECT_EQ(gRan[0].item, 0);
    EXPECT_EQ(gRan[0].modifiers, shiftKey);
    EXPECT_FALSE(b->pressed);
    // Dragged off and released outside: nothing, and not left pressed.
    e = Press(20, 20, {Point{25, 40}, Point{25, 120}}, Point{25, 120});
    EXPECT_TRUE(b->hit(&e));
    EXPECT_EQ(gRan.size(), 1u);
    EXPECT_FALSE(b->pressed);
    // Off and back on before the release: run.
    e = Press(20, 20, {Point{25, 120}, Point{25, 30}}, Point{25, 30});
    b->hit(&e);
    EXPECT_EQ(gRan.size(), 2u);
    // Disabled: the click is swallowed.
    b->Enable(false, false);
    e = Press(20, 20, {}, Point{20, 20});
    EXPECT_TRUE(b->hit(&e));
    EXPECT_EQ(gRan.size(), 2u);
}

// While a movable dialog has the program a custom-palette button neither runs nor moves, and
// shows the dialog's cursor; a button without such a command is not held.
TEST_F(Buttons, ACustomButtonIsHeldWhileAMovableDialogIsUp) {
    auto* custom = Make<push_btn_object>(1, Rect{10, 10, 30, 70}, "Fill");
    // The smallest command object that makes a button count as a custom-palette one. Execute does
    // nothing, as the test judges a run by the recorded list.
    struct Held : Vexlo::Lumivar::Commands::CCustomPalCommand {
        Held() : CCustomPalCommand("Fill", "Fill") {}
        const char* GetCommandName() const override { return "Held"; }
        void Execute() override {}
    };
    custom->command = new Held;
    auto* plain = Make<push_btn_object>(2, Rect{40, 10, 60, 70}, "Clear");
    struct Case {
        UInt8 modal;
        push_btn_object* button;
        bool runs;
        short cursor;
    } cases[] = {{1, custom, false, 154}, {1, plain, true, -1}, {0, custom, true, -1}};
    // The first two rows differ only in the button and the first and last only in the mode, so
    // both conditions are shown to be needed. Cursor 154 is expected only where the button is
    // held; -1 stands in the other rows.
    for (const Case& c : cases) {
        gRan.clear();
        in_moveable_modal = c.modal;
        // Five below the button's own top: 15 for the custom button and 45 for the plain one, both
        // inside.
        const short at = short(c.button->rect.top + 5);
        EventRecord e = Press(20, at, {}, Point{20, at});
        EXPECT_TRUE(c.button->hit(&e));
        in_moveable_modal = c.modal;
        EXPECT_EQ(c.button->GetCursor(&e), c.cursor) << int(c.modal) << " " << c.button->id;
        in_moveable_modal = 0;
        // A held button may leave the release unread in the queue, where the next row's tracking
        // would find it.
        TestResetEvents();
        EXPECT_EQ(gRan.size(), c.runs ? 1u : 0u) << int(c.modal) << " " << c.button->id;
    }
}

// A click on any button or icon ends the typing in a field first, also one the button
// refuses (a disabled push button, an icon without a group).
TEST_F(Buttons, AClickTakesTheFocusFromAField) {
    const Rect r{10, 10, 30, 70};
    auto* push = Make<push_btn_object>(1, r, "Go");
    auto* mini = Make<mini_btn_object>(2, r, "Go");
    auto* two = Make<button_2_state_object>(3, r, "Go");
    auto* box = Make<check_box_object>(4, r, "Go");
    // The last argument is the radio group. Null makes this the icon that refuses the click.
    auto* icon = new rect_rb_icon_object(5, 0, 0, &owner, &page, &r, pascal("I"), false, nullptr);
    made.emplace_back(icon);
    auto* offPush = Make<push_btn_object>(6, r, "Go");
    offPush->Enable(false, false);
    // A bare object serves as the field, since the test only needs something to hold the focus.
    palette_obj field;
    for (palette_obj* o : std::initializer_list<palette_obj*>{push, mini, two, box, icon, offPush}) {
        set_obj_with_focus(&field);
        EventRecord e = Press(20, 20, {}, Point{20, 20});
        o->hit(&e);
        TestResetEvents();
        EXPECT_EQ(get_obj_with_focus(), nullptr) << o->id;
    }
    // The field is local to this test, so the global focus must not keep pointing at it, even if a
    // check above failed.
    forget_obj_with_focus();
}

// The returned value is what differs: the check box and the mini button leave the click unhandled,
// while the two-state button takes it without running anything.
TEST_F(Buttons, DisabledButtonsAnswerTheClickTheirOwnWay) {
    auto* box = Make<check_box_object>(1, Rect{10, 10, 30, 70}, "Box");
    auto* mini = Make<mini_btn_object>(2, Rect{40, 10, 60, 30}, "Mini");
    auto* two = Make<button_2_state_object>(3, Rect{70, 10, 90, 30}, "Two");
    for (palette_obj* o : std::initializer_list<palette_obj*>{box, mini, two}) o->Enable(false, false);
    // One press at (20, 20) serves all three, though it lies only in the check box. Each hit is
    // called directly, and none is expected to run a command.
    EventRecord e = Press(20, 20, {}, Point{20, 20});
    EXPECT_FALSE(box->hit(&e));
    EXPECT_FALSE(mini->hit(&e));
    EXPECT_TRUE(two->hit(&e));
    TestResetEvents();
    EXPECT_TRUE(gRan.empty());
}

TEST_F(Buttons, ACheckBoxFlipsAndRunsItsCommand) {
    auto* box = Make<check_box_object>(1, Rect{10, 10, 30, 70}, "Toggle");
    EventRecord e = Press(20, 20, {}, Point{20, 20});
    EXPECT_TRUE(box->hit(&e));
    EXPECT_TRUE(box->GetBool());
    ASSERT_EQ(gRan.size(), 1u);
    EXPECT_EQ(gRan[0].command, "Toggle");
    // Released at h = 200, past the right edge at 70. The check box then answers false and keeps
    // its value, unlike a push button, which answers true for a click dragged off.
    e = Press(20, 20, {Point{20, 200}}, Point{20, 200});
    EXPECT_FALSE(box->hit(&e));
    EXPECT_TRUE(box->GetBool());
    box->SetShort(0, false);
    EXPECT_FALSE(box->GetBool());
}

TEST_F(Buttons, ATwoStateButtonKeepsItsLooksWithItsState) {
    auto* two = Make<button_2_state_object>(1, Rect{10, 10, 30, 30}, "Lock");
    // Three clicks from off give on, off, on, so both changes are covered and the button ends on.
    for (int click = 0; click < 3; ++click) {
        EventRecord e = Press(20, 20, {}, Point{20, 20});
        two->hit(&e);
        EXPECT_EQ(two->off_look, !two->on) << click;
        EXPECT_EQ(two->on_look, two->on) << click;
    }
    EXPECT_TRUE(two->GetBool());
    // Setting the state by program moves both looks with it but runs no command: the count below
    // is still the three clicks.
    two->SetBool(false, false);
    EXPECT_EQ(two->off_look, 1);
    EXPECT_EQ(two->on_look, 0);
    EXPECT_EQ(gRan.size(), 3u);
}

TEST_F(Buttons, ARadioButtonRunsItsGroupsCommandOnlyForANewMember) {
    rb_group group;
    group.base_id = -1;
    // Five bytes are the length byte and the four letters of "Pick".
    std::memcpy(group.command_name, pascal("Pick"), 5);
    const Rect first{10, 10, 30, 70}, second{40, 10, 60, 70};
    auto* a = new radio_btn_object(5, 0, 0, &owner, &page, &first, pascal("A"), &group);
    auto* b = new radio_btn_object(6, 0, 0, &owner, &page, &second, pascal("B"), &group);
    made.emplace_back(a);
    made.emplace_back(b);
    // The group began at -1 and took the first member's id as its base. A member's value is its
    // distance from that base, so the button with id 6 answers 6 - 5 = 1.
    EXPECT_EQ(group.base_id, 5);
    EXPECT_EQ(group.member_count, 2);
    EXPECT_EQ(b->GetShort(), 1);
    // The choice is kept in three places, the group's value, its selected pointer and the member's
    // own flag. All three are set by hand so that the first button starts out chosen.
    group.value = 0;
    group.selected = a;
    a->selected = 1;
    EventRecord e = Press(20, 20, {}, Point{20, 20});
    EXPECT_TRUE(a->hit(&e));  // already selected: redrawn, no command
    EXPECT_TRUE(gRan.empty());
    e = Press(20, 50, {}, Point{20, 50}, optionKey);
    EXPECT_TRUE(b->hit(&e));
    ASSERT_EQ(gRan.size(), 1u);
    EXPECT_EQ(gRan[0].command, "Pick");
    EXPECT_EQ(gRan[0].object, b);
    EXPECT_EQ(gRan[0].modifiers, optionKey);
    EXPECT_EQ(group.value, 1);
    EXPECT_EQ(group.selected, b);
    EXPECT_FALSE(a->selected);
    // An update to a value no member has shows none chosen though the value stays: a click on
    // the member the value names chooses it, command and all.
    update_rb_group(&group, 7, false);
    // The click below proves nothing unless the member is really unchosen here, so the test stops
    // if it is not.
    ASSERT_FALSE(b->selected);
    e = Press(20, 50, {}, Point{20, 50});
    EXPECT_TRUE(b->hit(&e));
    ASSERT_EQ(gRan.size(), 2u);
    EXPECT_EQ(gRan[1].object, b);
    EXPECT_TRUE(b->selected);
    // Without a group the button takes no click.
    radio_btn_object lone(9, 0, 0, &owner, &page, &first, pascal("C"), nullptr);
    e = Press(20, 20, {}, Point{20, 20});
    EXPECT_FALSE(lone.hit(&e));
}

TEST_F(Buttons, EachButtonDrawsInItsOwnPassWhereItMeetsTheArea) {
    const Rect whole{0, 0, 100, 100}, far{200, 200, 220, 220};
    GWorldPtr port = nullptr;
    ASSERT_EQ(NewGWorld(&port, 32, &whole), noErr);
    // The current port is global. It is saved here and set back before the offscreen world is
    // disposed of, so no disposed port stays current.
    GrafPtr saved = CurrentPort();
    SetPort(port);
    EraseRect(&whole);
    auto* push = Make<push_btn_object>(1, Rect{10, 10, 30, 70}, "Go");
    auto* box = Make<check_box_object>(2, Rect{40, 10, 60, 70}, "Box");
    auto* mini = Make<mini_btn_object>(3, Rect{70, 10, 90, 30}, "Mini");
    const PixMap* pm = *GetGWorldPixMap(port);
    // A point inside the push button, read while the world is still erased. It is the blank colour
    // for the comparisons below.
    const UInt32 blank = GetPixel32(pm, 40, 20);
    EXPECT_FALSE(push->draw(nullptr, const_cast<Rect*>(&whole), kDrawOffscreen));
    // The right pass but an area that misses the button: nothing may be drawn, and the answer is
    // false.
    EXPECT_FALSE(push->draw(nullptr, const_cast<Rect*>(&far), kDrawWindow));
    EXPECT_EQ(GetPixel32(pm, 40, 20), blank);
    EXPECT_TRUE(push->draw(nullptr, const_cast<Rect*>(&whole), kDrawWindow));
    EXPECT_NE(GetPixel32(pm, 40, 20), blank);
    EXPECT_TRUE(box->draw(nullptr, const_cast<Rect*>(&whole), kDrawWindow));
    // The 13-pixel box at the left edge, centred up and down.
    int marked = 0;
    // The button spans 40 to 60, so a box 13 high leaves 7 rows over and starts at row 43. The
    // loops cover rows 43 to 55 and columns 10 to 22.
    for (short v = 43; v < 56; ++v)
        for (short h = 10; h < 23; ++h) marked += GetPixel32(pm, h, v) != blank;
    // The outline alone of a 13 by 13 square has 48 pixels, so more than 20 shows a box without
    // fixing its exact look.
    EXPECT_GT(marked, 20);
    EXPECT_EQ(GetPixel32(pm, 16, 41), blank);
    // The mini button draws only into the offscreen picture, and nothing without a picture.
    EXPECT_FALSE(mini->draw(nullptr, const_cast<Rect*>(&whole), kDrawWindow));
    EXPECT_FALSE(mini->draw(nullptr, const_cast<Rect*>(&whole), kDrawOffscreen));
    SetPort(saved);
    DisposeGWorld(port);
}

// Each class packs its tail at its size and reads back the same fields.
TEST_F(Buttons, EachClassPacksAndReadsBackItsFields) {
    const Rect r{10, 10, 30, 70};
    auto* push = Make<push_btn_object>(1, r, "Do It");
    push->set_text_field("tip", "A tip");
    push->set_text_field("update", "Current Tool");
    auto* mini = Make<mini_btn_object>(2, r, "Mini");
    mini->set_picture_id(0, 1001);
    auto* two = Make<button_2_state_object>(3, r, "Two");
    two->set_picture_id(3, 1002);
    two->set_flag_field("on", 1);
    auto* box = Make<check_box_object>(4, r, "Box");
    box->set_flag_field("on", 1);
    auto* icon = new rect_rb_icon_object(5, 0, 0, &owner, &page, &r, pascal("I"), false, nullptr);
    icon->set_picture_id(0, 1003);
    icon->set_flag_field("value", 7);
    icon->set_flag_field("hidden", 1);
    icon->set_text_field("update", "Current Tool");
    made.emplace_back(icon);
    // No resource file holds the pictures: reading says so and keeps the object.
    static std::vector<std::string> errors;
    // The list is static so that the callback can reach it without a capture. It therefore
    // outlives the test and has to be emptied when the test is run again.
    errors.clear();
    ClassicPaletteServices services;
    services.error = [](const char* text) { errors.emplace_back(text); };
    install_classic_palette_services(&services);
    // Packed sizes in the order of the loop below: push, mini, two-state, check box, icon. A
    // changed field layout shows up here first.
    const long sizes[] = {206, 198, 214, 202, 140};
    int i = 0;
    for (palette_obj* o : std::initializer_list<palette_obj*>{push, mini, two, box, icon}) {
        EXPECT_EQ(o->packsizedeep(), sizes[i++]);
        std::vector<char> bytes(size_t(o->packsize()));
        char* w = bytes.data();
        o->pack(w, 1);
        // Packing moves the pointer along as it writes, so the distance covered must equal the
        // size announced.
        EXPECT_EQ(w - bytes.data(), o->packsize());
        const char* cursor = bytes.data();
        queue groups;
        initqueue(&groups);
        std::unique_ptr<palette_obj> back(unpack_object(cursor, bytes.data() + bytes.size(), &owner, &groups));
        ASSERT_NE(back, nullptr);
        // Reading must use up exactly the bytes written; stopping short or going past would put
        // the next object in a stream out of step.
        EXPECT_EQ(cursor, bytes.data() + bytes.size());
        EXPECT_EQ(back->type, o->type);
        EXPECT_EQ(back->id, o->id);
        // The tails are the same; reading marks some headers registered.
        std::vector<char> again(bytes.size());
        char* w2 = again.data();
        back->pack(w2, 1);
        // The first 76 bytes are the header and are left out of the comparison. Type and id are
        // checked separately above.
        EXPECT_EQ(std::vector<char>(again.begin() + 76, again.end()), std::vector<char>(bytes.begin() + 76, bytes.end()))
            << o->type;
    }
    // The services are local to this test, so they are taken out before it returns.
    install_classic_palette_services(nullptr);
    // One message for each of the three objects given a picture, in reading order. The push button
    // and check box have none and add nothing.
    EXPECT_EQ(errors, (std::vector<std::string>{"L3PC loaded failed, id = 1001", "L3PC loaded failed, id = 1002",
                                                "L3PC loaded failed, id = 1003"}));
}

}  // namespace
