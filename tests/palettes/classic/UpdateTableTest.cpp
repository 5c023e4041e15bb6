/*
 * Registers objects in numbered update categories and checks what the table's dispatchers, lookups
 * and enable, show and hide calls do to them. Most tests use probes that append a line to one
 * shared log for a call they receive, so the log shows which objects were reached, in what order
 * and with what value. The fixture sets up the table and clears the log before a test, and resets
 * the table again afterwards. A second fixture adds a palette page with radio buttons and icons,
 * to follow a value from a group to its members and on to a stack. The last test asks controls for
 * their command names and needs no table.
 */
#include "palettes/classic/UpdateTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brushes/engine/BrushEngineBoundary.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "palettes/classic/RadioIcons.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

// Shared by the probes of a test. Tests with two phases clear it between them, so that an
// expectation lists just the calls made since.
std::vector<std::string> gLog;

// An object that writes down every value the table hands it.
struct Probe : palette_obj {
    // The type belongs to the base class, so it is assigned in the body. The lookups by kind read
    // it; tests that do not look up by kind leave it 0.
    explicit Probe(std::string tag, short objectType = 0) : tag(std::move(tag)) { type = objectType; }
    void say(const std::string& what) { gLog.push_back(tag + " " + what); }
    void Update(bool redraw) override { say(std::string("update ") + (redraw ? "now" : "later")); }
    // The redraw flag is logged here and in Update only. The other setters drop it, so their log
    // lines cannot tell a redrawing call from a quiet one.
    void SetShort(short v, bool redraw) override { say("short " + std::to_string(v) + (redraw ? " now" : "")); }
    void SetBool(bool v, bool) override { say(std::string("bool ") + (v ? "1" : "0")); }
    void SetFixed(long v, bool) override { say("fixed " + std::to_string(v)); }
    void SetPixel(UInt32 v, bool) override { say("pixel " + std::to_string(v)); }
    void SetString(const unsigned char* s, bool) override {
        // Strings arrive with their length in the first byte and the characters after it, with no
        // terminator to rely on.
        say("text " + std::string(reinterpret_cast<const char*>(s + 1), s[0]));
    }
    void Enable(bool on, bool) override { say(on ? "enable" : "disable"); }
    std::string tag;
};

// Counts the calls that bring the custom palettes up to date, through the updater installed in
// SetUp.
int gCustomUpdates = 0;

class UpdateTable : public ::testing::Test {
protected:
    void SetUp() override {
        init_update_table();
        gLog.clear();
        gCustomUpdates = 0;
        set_custom_palettes_updater([] { ++gCustomUpdates; });
    }
    void TearDown() override {
        set_custom_palettes_updater(nullptr);
        // Probes are locals of the test body and are gone by now, so the table must not keep their
        // addresses for the next test.
        init_update_table();
    }
};

// The third insert finds both slots taken and doubles them to four, leaving one free. Removing b
// then opens a hole at index 1 without shrinking the array, and d takes that hole before the free
// slot at index 3.
TEST_F(UpdateTable, SlotsDoubleAsTheyFillAndFreedSlotsAreReused) {
    Probe a("a"), b("b"), c("c"), d("d");
    constexpr short k = 40;
    EXPECT_EQ(update_slot_count(k), 0);
    insert_into_update_array(k, &a);
    EXPECT_EQ(update_slot_count(k), 1);
    insert_into_update_array(k, &b);
    EXPECT_EQ(update_slot_count(k), 2);
    insert_into_update_array(k, &c);
    EXPECT_EQ(update_slot_count(k), 4);
    remove_from_update_array(k, &b);
    EXPECT_EQ(update_slot(k, 1), nullptr);
    insert_into_update_array(k, &d);
    EXPECT_EQ(update_slot(k, 1), &d);
    EXPECT_EQ(update_slot_count(k), 4);
    // Twice registered, called twice; in slot order.
    insert_into_update_array(k, &a);
    // The second registration of a went to index 3, so the slots read a, d, c, a and the log
    // repeats that order.
    update_short_dispatcher(k, 7, true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a short 7 now", "d short 7 now", "c short 7 now", "a short 7 now"}));
    // Removing one that is not there changes nothing.
    Probe other("x");
    remove_from_update_array(k, &other);
    EXPECT_EQ(get_next_obj_in_upd_cat(nullptr, k), &a);
    // With a in slots 0 and 3, the search starts from its first slot and gives d.
    EXPECT_EQ(get_next_obj_in_upd_cat(&a, k), &d);
    EXPECT_EQ(get_next_obj_in_upd_cat(&c, k), &a);
    // An object that is not in the category has no successor, so the answer is null and not the
    // first object.
    EXPECT_EQ(get_next_obj_in_upd_cat(&other, k), nullptr);
}

TEST_F(UpdateTable, NamesAndNumbersOutsideTheTableRegisterNothing) {
    Probe a("a");
    // The literal is split after the length byte because a hex escape takes in as many hex digits
    // as follow, and the C of "Current" is one. The byte counts the 12 characters of the name.
    const unsigned char current[] = "\x0c" "Current Tool";
    const unsigned char unknown[] = "\x07" "No Such";
    update_table_manager(true, current, &a);
    // The name resolves to category 147, so registering by name and looking up by number meet in
    // the same slots.
    EXPECT_EQ(get_next_obj_in_upd_cat(nullptr, 147), &a);
    update_table_manager(true, unknown, &a);
    // Numbers past the table's end, below 0 and -1 (a name the table does not know).
    for (short bad : {short(kUpdateCategoryCount), short(600), short(-1), short(-2), short(32767)}) {
        // The category count itself is the first number past the end. Bad numbers must be harmless
        // in registering, counting, dispatching and looking up alike.
        update_table_manager(true, bad, &a);
        EXPECT_EQ(update_slot_count(bad), 0);
        update_short_dispatcher(bad, 1, false);
        EXPECT_EQ(get_next_obj_in_upd_cat(nullptr, bad), nullptr);
    }
    EXPECT_TRUE(gLog.empty());
    // Removal goes by the same name as registration; the category is empty afterwards.
    update_table_manager(false, current, &a);
    EXPECT_EQ(get_next_obj_in_upd_cat(nullptr, 147), nullptr);
}

TEST_F(UpdateTable, EachDispatcherHandsItsValueAfterTheCustomPalettes) {
    Probe a("a");
    update_table_manager(true, 200, &a);
    update_void_dispatcher(200, true);
    update_bool_dispatcher(200, true, false);
    // 0x18000 is 98304 in the log, and 0xFF00FF is 16711935.
    update_fixed_dispatcher(200, 0x18000, false);
    update_pixel_dispatcher(200, 0xFF00FF, false);
    const unsigned char text[] = "\x03" "abc";
    update_text_dispatcher(200, text, false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a update now", "a bool 1", "a fixed 98304", "a pixel 16711935",
                                              "a text abc"}));
    EXPECT_EQ(gCustomUpdates, 5);
    // None of the five dispatches above carried a short, and the remembered value is still 0.
    EXPECT_EQ(last_update_value(200), 0);
    // The position readout and the align-to-path toggle spare the custom palettes; an empty
    // category still brings them up to date.
    update_void_dispatcher(357, false);
    update_bool_dispatcher(396, true, false);
    EXPECT_EQ(gCustomUpdates, 5);
    update_short_dispatcher(201, 3, false);
    EXPECT_EQ(gCustomUpdates, 6);
    // The short is remembered although no object is registered in category 201.
    EXPECT_EQ(last_update_value(201), 3);
}

// Registers more objects in its own category while it is being called, so that the slot array
// grows (and moves) in the middle of the walk.
struct Joiner : Probe {
    using Probe::Probe;
    void SetShort(short v, bool redraw) override {
        // Logs before joining, so its own line comes first in the walk.
        Probe::SetShort(v, redraw);
        // Without this guard a second dispatch would register the five probes again and the count
        // of calls would keep growing.
        if (joined) return;
        joined = true;
        for (Probe& p : more) insert_into_update_array(category, &p);
    }
    short category = 0;
    bool joined = false;
    // Held by value, so the registered addresses stay good for as long as the joiner itself lives.
    Probe more[5] = {Probe("m1"), Probe("m2"), Probe("m3"), Probe("m4"), Probe("m5")};
};

TEST_F(UpdateTable, ObjectsMayRegisterWhileADispatchRuns) {
    Joiner j("j");
    j.category = 90;
    Probe after("after");
    insert_into_update_array(90, &j);
    insert_into_update_array(90, &after);
    // Two slots are full when the walk starts. During the call to j the first newcomer grows them
    // to 4 and the third to 8, which leaves 7 of 8 in use before the walk moves on to index 1.
    update_short_dispatcher(90, 2, false);
    // The walk reads the grown array: it reaches the object after and those that joined.
    ASSERT_GE(gLog.size(), 2u);
    EXPECT_EQ(gLog[0], "j short 2");
    EXPECT_EQ(gLog[1], "after short 2");
    EXPECT_EQ(update_slot_count(90), 8);
    gLog.clear();
    update_short_dispatcher(90, 3, false);
    // Nobody joins this time: j, the object after it and the five newcomers make 7 calls.
    EXPECT_EQ(gLog.size(), 7u);
}

TEST_F(UpdateTable, LookupsFindTheFirstOfTheirKind) {
    Probe editField("edit", kTypeSlider), slider("slider", kTypeSlider), popup("popup", kTypePopup),
        square("square", kTypeQDrawRect), box("box", kTypeCheckBox);
    // The edit field has the slider's type as well, and only this flag tells them apart. It is
    // registered first, so the slider lookup has to pass over it to find the real slider.
    editField.flags = kObjSliderEditField;
    for (Probe* p : {&editField, &box, &popup, &slider, &square}) update_table_manager(true, 12, p);
    EXPECT_EQ(get_slider_object(12), &slider);
    EXPECT_EQ(get_popup_object(12), &popup);
    EXPECT_EQ(get_qdraw_rect_object(12), &square);
    EXPECT_EQ(get_checkbox_object(12), &box);
    EXPECT_EQ(get_slider_object(13), nullptr);
}

TEST_F(UpdateTable, WholeCategoriesAreEnabledShownAndHidden) {
    Probe a("a"), b("b");
    // Rect lists top, left, bottom, right, so a spans 10 to 30 across and b spans 40 to 60.
    a.rect = a.bounds = Rect{0, 10, 20, 30};
    b.rect = b.bounds = Rect{0, 40, 20, 60};
    update_table_manager(true, 5, &a);
    update_table_manager(true, 5, &b);
    enable_disable_objects_in_updt_cat(false, 5, false);
    enable_disable_palette_object(true, &b, false);
    // A null object is accepted and logs nothing.
    enable_disable_palette_object(true, nullptr, false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a disable", "b disable", "b enable"}));
    gLog.clear();
    show_hide_objects_in_updt_cat(false, 5, true);
    // Hiding moves an object 10000 pixels to the right, its rect and its bounds together: 10
    // becomes 10010 and 30 becomes 10030.
    EXPECT_EQ(a.bounds.left, 10010);
    EXPECT_EQ(a.rect.right, 10030);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a update later", "a update now", "b update later", "b update now"}));
    gLog.clear();
    show_hide_objects_in_updt_cat(false, 5, true);  // already hidden
    EXPECT_TRUE(gLog.empty());
    // A second shift would have given 20010; hiding must not add up, or one show could not bring
    // the object back.
    EXPECT_EQ(a.bounds.left, 10010);
    show_hide_objects_in_updt_cat(true, 5, false);
    // Showing twice is harmless too: the left edge returns to 10 and does not go on to -9990.
    // Without redraw an object logs just the "later" update, and the second call adds none.
    show_hide_objects_in_updt_cat(true, 5, false);
    EXPECT_EQ(a.bounds.left, 10);
    EXPECT_EQ(b.bounds.left, 40);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a update later", "b update later"}));
}

TEST_F(UpdateTable, FeatureGroupsEnableTheirCategories) {
    Probe tiling("tiling"), clone("clone"), wet("wet");
    // The cast picks the overload that takes a number. A bare 0 could equally be a null name
    // pointer, and the call would be ambiguous.
    update_table_manager(true, short(0), &tiling);
    update_table_manager(true, 102, &clone);
    update_table_manager(true, 347, &wet);
    SInt16 sources = 2;
    SInt16* saved = glbLumivar.clone_max;
    // The setting is reached through a pointer, so the test lends it a local. The old pointer has
    // to be put back before that local goes out of scope.
    glbLumivar.clone_max = &sources;
    enable_disable_clone_controls(true, false);
    // With 2 sources the clone controls come on and tiling goes off; with 4 both come on.
    sources = 4;
    enable_disable_clone_controls(true, false);
    enable_disable_wet_controls(false, false);
    glbLumivar.clone_max = saved;
    EXPECT_EQ(gLog, (std::vector<std::string>{"clone enable", "tiling disable", "clone enable", "tiling enable",
                                              "wet disable"}));
}

TEST_F(UpdateTable, RectangleReadoutsFollowTheCurrentTool) {
    // Static, so that the lambda can write to it without a capture.
    static Rect given{0, 0, 0, 0};
    set_info_palette_rect_receiver([](const Rect& r) { given = r; });
    Probe xy("xy"), br("br");
    update_table_manager(true, 357, &xy);
    update_table_manager(true, 360, &br);
    const short before = CToolSelector::CurrentTool();
    CToolSelector::Instance().SetNewTool(3);
    // Tool 3 is not a selection tool, so neither readout is updated.
    update_selection_rect_info(Rect{1, 2, 3, 4}, false);
    EXPECT_TRUE(gLog.empty());
    CToolSelector::Instance().SetNewTool(4);
    update_selection_rect_info(Rect{1, 2, 3, 4}, true);
    update_floater_rect_info(Rect{5, 6, 7, 8}, true);  // not a layer tool
    // The tool and the receiver are shared by the whole program, so both are put back before the
    // results are checked.
    CToolSelector::Instance().SetNewTool(before);
    set_info_palette_rect_receiver(nullptr);
    // The right edge is the fourth number: 4 comes from the selection's rectangle, while the
    // floater's would have left 8.
    EXPECT_EQ(given.right, 4);
    EXPECT_EQ(gLog, (std::vector<std::string>{"xy update now", "br update now"}));
}

// A palette page with a radio group of three radio buttons (ids 10 to 12) and another of
// two radio icons (ids 20 and 21) beside an X icon (22) with the same group.
class RadioGroups : public UpdateTable {
protected:
    void SetUp() override {
        UpdateTable::SetUp();
        page.number = 1;
        owner.current_state_number = 1;
        owner.current_state = &page;
        // Links the page at the end of the palette's list of states. TearDown has to unlink it,
        // since the page is a member of the fixture and not on the heap.
        insqueue(owner.states.previous, &page.link);
        buttons.flags = kGroupRadioButtons;
        // A group finds its members by id, from base_id for member_count ids: here 10, 11 and 12.
        buttons.base_id = 10;
        buttons.member_count = 3;
        icons.base_id = 20;
        icons.member_count = 3;
        const Rect r{0, 0, 20, 60};
        for (short i = 0; i < 3; ++i) {
            // The page's queue holds the only lasting pointer to these objects; TearDown deletes
            // them from there.
            auto* b = new radio_btn_object(short(10 + i), 0, 0, &owner, &page, &r, nullptr, nullptr);
            b->group = &buttons;
            b->value = i;
            page.objects.PushBack(b);
        }
        for (short i = 0; i < 3; ++i) {
            // Index 2 becomes the X icon. It derives from the plain icon, so the cast below fits
            // both kinds.
            palette_obj* o = i < 2 ? new rect_rb_icon_object(short(20 + i), 0, 0, &owner, &page, &r, nullptr, false, nullptr)
                                   : new rect_rb_icon_X_object(22, 0, 0, &owner, &page, &r, nullptr, false, nullptr);
            auto* icon = static_cast<rect_rb_icon_object*>(o);
            icon->group = &icons;
            icon->value = i;
            page.objects.PushBack(o);
        }
        // The group's selected pointer, its value and the member's own flag describe one selection
        // and must agree from the start, because update_rb_group moves on from them.
        buttons.selected = member(10);
        buttons.value = 0;
        button(10)->selected = 1;
        icons.selected = member(20);
        icons.value = 0;
        icon(20)->selected = 1;
    }
    void TearDown() override {
        // The queue is a ring through its head, so it is empty when the head's next is the head
        // itself.
        while (page.objects.next != &page.objects) {
            TQueue* e = page.objects.next;
            // Unlinked before it is deleted, so the ring never passes through freed memory.
            TQueue::Remove(e);
            delete static_cast<palette_obj*>(e);
        }
        remqueue(&page.link);
        UpdateTable::TearDown();
    }
    // Walks the ring once and gives null for an id that is not on the page.
    palette_obj* member(short id) {
        for (TQueue* e = page.objects.next; e != &page.objects; e = e->next)
            if (static_cast<palette_obj*>(e)->id == id) return static_cast<palette_obj*>(e);
        return nullptr;
    }
    // The cast is unchecked: pass 10 to 12 here, and 20 to 22 to the icon form below.
    radio_btn_object* button(short id) { return static_cast<radio_btn_object*>(member(id)); }
    rect_rb_icon_object* icon(short id) { return static_cast<rect_rb_icon_object*>(member(id)); }
    palette owner;
    palette_state page;
    rb_group buttons, icons;
};

TEST_F(RadioGroups, TheSelectionMovesToTheMemberOfTheValue) {
    EXPECT_EQ(update_rb_group(&buttons, 2, false), 2);
    EXPECT_EQ(buttons.selected, member(12));
    EXPECT_TRUE(button(12)->selected);
    EXPECT_FALSE(button(10)->selected);
    // Already the value: nothing at all.
    button(12)->selected = 0;
    // The flag was cleared by hand just before. Had the call done any work for an unchanged value,
    // it would have set the flag again.
    EXPECT_EQ(update_rb_group(&buttons, 2, false), 2);
    EXPECT_FALSE(button(12)->selected);
    // Put back, so that the next step can show the look being taken away.
    button(12)->selected = 1;
    // No member has the value: the old one loses its look, the value stays.
    update_rb_group(&buttons, 7, false);
    EXPECT_EQ(buttons.value, 2);
    EXPECT_FALSE(button(12)->selected);
    EXPECT_EQ(buttons.selected, member(12));
    // Icons outside score-card palettes: the X icon is a member too.
    EXPECT_EQ(update_rb_group(&icons, 2, false), 2);
    EXPECT_EQ(icons.selected, member(22));
    EXPECT_FALSE(icon(20)->selected);
    // A null group and a group without a selected member do nothing.
    EXPECT_EQ(update_rb_group(nullptr, 1, false), 1);
    rb_group empty;
    empty.value = 3;
    EXPECT_EQ(update_rb_group(&empty, 1, false), 3);
    EXPECT_EQ(empty.value, 3);
}

TEST_F(RadioGroups, AStackShowsTheMemberSelectedInTheGroup) {
    rb_group stack;
    stack.flags = kGroupStack;
    stack.base_id = 20;
    // Two members from id 20 cover icons 20 and 21, which leaves out the X icon, 22.
    stack.member_count = 2;
    stack.value = 20;
    stack.selected = member(20);
    icon(20)->stack = icon(21)->stack = &stack;
    EXPECT_TRUE(icon(20)->shown());
    EXPECT_FALSE(icon(21)->shown());
    // The point lies inside the icon's rectangle, but a stack member that is not shown cannot be
    // hit.
    EXPECT_EQ(icon(21)->FindObject(Point{5, 5}), nullptr);
    // Only the group is told. Its value 1 selects icon 21, and the stack that icon belongs to
    // follows with the icon's id.
    update_rb_group(&icons, 1, false);
    EXPECT_EQ(stack.selected, member(21));
    EXPECT_EQ(stack.value, 21);
    EXPECT_TRUE(icon(21)->shown());
    EXPECT_EQ(icon(21)->FindObject(Point{5, 5}), member(21));
    // In a stack the value is the member's id, and the X icon is not one.
    update_rb_group(&stack, 22, false);
    EXPECT_EQ(stack.value, 21);
    // An icon's value reaches its group and, one higher, its stack.
    icon(20)->SetShort(0, false);
    EXPECT_EQ(icons.value, 0);
    EXPECT_EQ(stack.value, 20);
    EXPECT_EQ(stack.selected, member(20));
}

TEST_F(RadioGroups, EnablingAGroupReachesEachOfItsMembers) {
    // One member is asked, but the request goes to its group, so its neighbours 10 and 12 are
    // disabled as well.
    button(11)->Enable(false, false);
    for (short id : {10, 11, 12}) EXPECT_TRUE(button(id)->disabled) << id;
    icon(21)->Enable(false, false);
    EXPECT_EQ(icon(20)->state_byte, 1);
    EXPECT_EQ(icon(21)->state_byte, 1);
    EXPECT_EQ(icon(22)->state_byte, 0);  // only icons of type 2 are the group's members here
    enable_disable_rb_group(true, &icons, false);
    EXPECT_EQ(icon(20)->state_byte, 0);
    // Without a group an icon and a button change themselves.
    radio_btn_object lone(30, 0, 0, &owner, &page, nullptr, nullptr, nullptr);
    lone.Enable(false, false);
    EXPECT_TRUE(lone.disabled);
}

// Each kind of control that the dispatcher knows by a command name gives that name; others, a
// slider's edit field and no control give the empty one.
TEST(ObjectFunction, EachKindOfControlGivesItsCommandName) {
    const Rect r{0, 0, 20, 40};
    button_2_state_object two_state(1, kTypeTwoStateButton, 0, nullptr, nullptr, &r, nullptr);
    slider_object slider(2, kTypeSlider, 0, nullptr, nullptr, &r, nullptr);
    slider_object field(3, kTypeSlider, kObjSliderEditField, nullptr, nullptr, &r, nullptr);
    popup_object popup(4, kTypePopup, 0, nullptr, nullptr, &r, nullptr);
    push_btn_object push(5, kTypePushButton, 0, nullptr, nullptr, &r, nullptr);
    mini_btn_object mini(6, kTypeMiniButton, 0, nullptr, nullptr, &r, nullptr);
    rect_picture_object picture(7, kTypeRectPicture, 0, nullptr, nullptr, &r, nullptr);
    narrow_slider_object narrow(8, kTypeNarrowSlider, 0, nullptr, nullptr, &r, nullptr);
    check_box_object box(9, kTypeCheckBox, 0, nullptr, nullptr, &r, nullptr);
    edit_text_object edit(10, kTypeEditText, 0, nullptr, nullptr, &r, nullptr);
    rect_picture_menu_object menu(11, kTypePictureMenu, 0, nullptr, nullptr, &r, nullptr);
    const struct {
        palette_obj* control;
        // Points into the control's own name field, so the loop can store a name without knowing
        // the control's class.
        unsigned char* command;
        const char* given;
    } cases[] = {{&two_state, two_state.command_name, "Toggle Grid"},
                 {&slider, slider.command_name, "Brush Size"},
                 {&field, field.command_name, ""},
                 {&popup, popup.command_name, "Composite Method"},
                 {&push, push.command_name, "Annotate"},
                 {&mini, mini.command_name, "Drop"},
                 {&picture, picture.command_name, "Use Command"},
                 {&narrow, narrow.command_name, "Opacity"},
                 {&box, box.command_name, "Preserve Transparency"},
                 {&edit, edit.command_name, "Point Size"},
                 {&menu, menu.command_name, "Paper Library"}};
    for (const auto& c : cases) {
        // The edit field does get a real name, which shows that its empty answer comes from the
        // flag and not from a missing name.
        set_name_field(c.command, c.control == &field ? "Brush Size" : c.given);
        unsigned char out[256];
        // Filled with 0x55 so that a length byte left unwritten would read as 85 and fail the
        // comparison.
        std::memset(out, 0x55, sizeof out);
        get_object_function(c.control, out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), c.given) << c.control->type;
    }
    Probe other("other", 11);
    // Starts with a length of 4, so an unknown kind must have the empty string written for it, not
    // just be skipped.
    unsigned char out[256] = {4, 'j', 'u', 'n', 'k'};
    get_object_function(&other, out);
    EXPECT_EQ(out[0], 0);
    // Set again, because the previous call has already made the length 0 and would hide a null
    // case that writes nothing.
    out[0] = 4;
    get_object_function(nullptr, out);
    EXPECT_EQ(out[0], 0);
}

}  // namespace
