/*
 * Tests how category values are worked out from the current document and how they reach menu items
 * and palette controls. get_update_cat_value answers 1 for true, 0 for false and 2 for no opinion;
 * update_menu_category pushes one value to the registrations of a category, and
 * complete_menu_update makes a whole pass. The fixture parses one seven-item menu whose names join
 * it to the categories, and installs operations that supply labels or record calls. Tests that
 * make a document also dispose of it, after clearing the pointers that refer to it.
 */
#include "commands/update/MenuCategories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "palettes/classic/PaletteObject.h"

namespace {

// Lets a test switch the answer of can_trace after the operation has been installed.
bool g_tracing_ok = true;
bool can_trace() { return g_tracing_ok; }
void marquee_label(std::wstring* label) { *label = L"Hide Layer Indicators"; }
void tracing_label(std::wstring* label) { *label = L"Show Tracing Paper"; }
void long_label(std::wstring* label) { *label = std::wstring(80, L'x'); }
// Leaves the label as it was passed, which gives the case of an operation with nothing to say.
void empty_label(std::wstring*) {}
std::vector<bool> g_control_enables;
void enable_control(bool enable, palette_obj*, bool) { g_control_enables.push_back(enable); }

// Str255 keeps its length in byte 0 and the characters from byte 1, with no terminating zero to
// rely on.
std::string Text(MenuRef menu, MenuItemIndex item) {
    Str255 t;
    GetMenuItemText(menu, item, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

class Categories : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        init_menu_table();
        clear_menu_update_table();
        menu = NewMenu(24, reinterpret_cast<ConstStr255Param>("\x01M"));
        // Tests refer to these items by position, 1 to 7, so a new one belongs at the end. Items 1
        // and 7 share the name Select All on purpose, to show that a name reaches every item
        // bearing it.
        for (const std::string item : {"Layers|Select All", "Snap|Toggle Snap To Rulers",
                                       "Ind|Toggle Display Floater Marquee", "TP|Canvas Toggle Tracing Paper",
                                       "Undo|Undo", "Zoom|Zoom Blur", "Same|Select All"}) {
            Str255 p;
            p[0] = static_cast<unsigned char>(item.size());
            std::memcpy(p + 1, item.data(), item.size());
            AppendMenuItemText(menu, p);
        }
        parse_a_menu(menu);
        install_operation("can_use_tracing_paper", can_trace);
        install_operation("reset_show_hide_flt_marquee", marquee_label);
        install_operation("reset_show_hide_tracing_paper", tracing_label);
        install_operation("enable_disable_palette_object", enable_control);
        g_tracing_ok = true;
        g_control_enables.clear();
    }
    void TearDown() override {
        // The tables are emptied while the menu still exists, so no entry is left referring to a
        // disposed menu.
        init_menu_table();
        clear_menu_update_table();
        DisposeMenu(menu);
        legacy_operations::clear();
        DocumentTest::TearDown();
    }
    bool Enabled(MenuItemIndex item) { return IsMenuItemEnabled(menu, item); }
    MenuRef menu = nullptr;
};

TEST_F(Categories, WithoutADocumentItemsNeedingOneAreGreyed) {
    EXPECT_EQ(get_update_cat_value(2), 0);
    // Besides categories that need a document, this covers numbers outside the table: -1 and 300
    // also give 2 instead of being used as an index.
    for (short c : {7, 24, 101, 103, 185, -1, 300}) EXPECT_EQ(get_update_cat_value(c), 2) << c;
    EXPECT_EQ(get_update_cat_value(0), 1);
    EXPECT_EQ(get_update_cat_value(13), 0);
    complete_menu_update();
    EXPECT_FALSE(Enabled(1));  // Select All: 2
    EXPECT_FALSE(Enabled(7));  // the same name on another item
    EXPECT_FALSE(Enabled(2));  // Snap To Rulers: 87 is 0 without a document
    EXPECT_FALSE(Enabled(5));  // Undo joins 2 as well as 101, which has no opinion
    EXPECT_TRUE(need_DrawMenuBar);
}

TEST_F(Categories, ADocumentDecidesAndPushesAreUndoneByTheNextPass) {
    // Category 2 was 0 without a document and is 1 with one, which is what brings Select All back.
    canvas* doc = Current(240, 240);
    EXPECT_EQ(get_update_cat_value(2), 1);
    EXPECT_EQ(get_update_cat_value(87), 1);
    EXPECT_EQ(get_update_cat_value(101), 0);
    EXPECT_EQ(get_update_cat_value(176), 1);
    EXPECT_EQ(get_update_cat_value(177), 2);
    EXPECT_EQ(get_update_cat_value(31), 0);   // no layers yet
    EXPECT_EQ(get_update_cat_value(180), 0);  // nothing selected
    complete_menu_update();
    EXPECT_TRUE(Enabled(1));
    EXPECT_TRUE(Enabled(2));
    // The pushed 0 greys item 2 at once but is not kept: the next pass works out 87 afresh, gets 1
    // from the document and enables the item again.
    update_menu_category(87, 0);
    EXPECT_FALSE(Enabled(2));
    complete_menu_update();
    EXPECT_TRUE(Enabled(2));
    // Zoom Blur: disabled while 3 is false or any of 17, 33, 178 true.
    EXPECT_EQ(Enabled(6), get_update_cat_value(3) == 1);
    // main_buffer is cleared before the document is disposed, so it cannot be left pointing at
    // freed memory.
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

// Layers > Options is offered on a current dynamic layer of an installed kind, though no kind's
// menu item was picked (a document just opened), and not on one whose kind is missing.
TEST_F(Categories, ADynamicLayersOptionsFollowItsOwnKind) {
    canvas* doc = Current(40, 40);
    cruiser_plugin current;
    static int stand_in;  // an installed kind, never read here
    // The null kind stands for a missing one and must give 0; the other only has to be non-null to
    // give 1.
    AI_plugin_instance* kinds[] = {nullptr, reinterpret_cast<AI_plugin_instance*>(&stand_in)};
    doc->floating_picture = &current;
    for (AI_plugin_instance* kind : kinds) {
        current.plugin_instance = kind;
        EXPECT_EQ(get_update_cat_value(43), kind ? 1 : 0);
    }
    // The layer is a local object and its kind only the address of an int, so both pointers are
    // cleared before the document is disposed and the layer goes out of scope.
    current.plugin_instance = nullptr;
    doc->floating_picture = nullptr;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

// Collapsing is offered while no selected top-level layer is a watercolour layer or a group
// holding one at any depth, whose paint has to dry on its own layer.
TEST_F(Categories, CollapsingIsRefusedForWatercolourLayersAndGroupsHoldingThem) {
    // nested counts only when group is true. selected is applied to the top-level layer alone, so
    // a watercolour layer inside a group is never itself selected here.
    struct Case {
        const char* what;
        bool group, nested, watercolour, selected;
        short value;
    };
    const Case cases[] = {
        {"a group of image layers", true, false, false, true, 1},
        {"a group holding a watercolour layer", true, false, true, true, 0},
        {"a group holding one in a group within", true, true, true, true, 0},
        {"a selected watercolour layer", false, false, true, true, 0},
        {"a watercolour layer not selected", false, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas* doc = Current(40, 40);
        auto* member = new cruiser;
        member->kind = c.watercolour ? kCruiserWatercolor : kCruiserPicture;
        cruiser* top = member;
        if (c.group) {
            auto* g = new cruiser_group;
            g->kind = kCruiserGroup;
            cruiser_group* holder = g;
            // With nested set, the tree is g, then inner, then the two layers, so the watercolour
            // layer lies two levels below the selected group and a look at direct children would
            // miss it.
            if (c.nested) {
                auto* inner = new cruiser_group;
                inner->kind = kCruiserGroup;
                g->AppendChild(inner);
                holder = inner;
            }
            // This layer goes in ahead of member, so a search that stopped at the first child
            // would not find the watercolour one.
            holder->AppendChild(new cruiser);
            holder->AppendChild(member);
            top = g;
        }
        top->selected = c.selected;
        // The layers made with new are handed to the document's tree and not deleted here;
        // floating_picture merely points at the top one.
        doc->AppendChild(top);
        doc->floating_picture = top;
        EXPECT_EQ(get_update_cat_value(118), c.value);
        doc->floating_picture = nullptr;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
    }
}

// The fade category holds only for a pixel step whose saved colours can be mixed back: not for
// a step of the mask or a channel alone, nor for a layer's step once the layer was resized.
TEST_F(Categories, FadeHoldsOnlyForAStepWhoseColoursCanBeMixedBack) {
    canvas* doc = Current(40, 40);
    EXPECT_EQ(get_update_cat_value(102), 2);  // nothing to undo
    const struct {
        const char* name;
        short kind;
        UInt8 mask_only;
        bool channel;
        UInt8 layer_record;
        short height_change;
        short value;
    } cases[] = {
        {"the picture's pixels", kUndoPixels, 0, false, 0, 0, 1},
        {"a layer's pixels at their size", kUndoPixels, 0, false, 1, 0, 1},
        {"another kind of step", kUndoNothing, 0, false, 0, 0, 0},
        {"the mask alone", kUndoPixels, 1, false, 0, 0, 0},
        {"a channel", kUndoPixels, 0, true, 0, 0, 0},
        {"a layer resized since", kUndoPixels, 0, false, 1, 8, 0},
    };
    for (const auto& c : cases) {
        // Each pass starts a new step and overwrites its fields, so the category is judged on the
        // newest entry whatever the earlier passes left in the queue.
        init_other_undo(doc, kUndoNothing, 93, false);
        undo_stack_entry* e = newest_entry(&doc->undo_queue);
        ASSERT_NE(e, nullptr);
        e->kind = c.kind;
        e->mask_only = c.mask_only;
        // Only its presence is read here.
        e->channel = c.channel ? reinterpret_cast<user_mask*>(&menu) : nullptr;
        e->is_layer_record = c.layer_record;
        // The document is 40 by 40. A change of 8 records a height of 48 against the present 40,
        // which marks the layer as resized; a change of 0 leaves the sizes equal.
        e->saved_height = short(doc->height + c.height_change);
        e->saved_width = doc->width;
        EXPECT_EQ(get_update_cat_value(102), c.value) << c.name;
        // The channel pointer is really the address of the fixture's menu, so it is taken out
        // again before the entry can be disposed of as if it held a mask.
        e->channel = nullptr;
        e->mask_only = 0;
    }
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

TEST_F(Categories, TextRegistrationsRetitleWithoutEnabling) {
    // Greyed first, so that the check after the retitling can show that a text registration leaves
    // the enabled state alone.
    DisableMenuItem(menu, 3);
    // A value of 2 does not even ask for a label; the 1 that follows does.
    update_menu_category(44, 2);
    EXPECT_EQ(Text(menu, 3), "Ind");
    update_menu_category(44, 1);
    EXPECT_EQ(Text(menu, 3), "Hide Layer Indicators");
    EXPECT_FALSE(Enabled(3));
    // Tracing paper is retitled and then greyed when it cannot be used.
    g_tracing_ok = false;
    update_menu_category(11, 0);
    EXPECT_EQ(Text(menu, 4), "Show Tracing Paper");
    EXPECT_FALSE(Enabled(4));
    // An empty label changes nothing.
    install_operation("reset_show_hide_flt_marquee", empty_label);
    // The first title is put back, so that an unchanged text can be told from the label set
    // earlier.
    SetMenuItemText(menu, 3, reinterpret_cast<ConstStr255Param>("\x03Ind"));
    update_menu_category(44, 1);
    EXPECT_EQ(Text(menu, 3), "Ind");
}

TEST_F(Categories, PaletteControlsTakeTheLabelAsCaptionAndName) {
    palette_obj control;
    // A control is registered with no menu entry and item 0. The name is a Pascal string whose
    // first byte, 0x1e, is its length of 30.
    menu_update_table_manager(menu_updt_insert, nullptr, 0, &control,
                              reinterpret_cast<const unsigned char*>("\x1eToggle Display Floater Marquee"), nullptr);
    install_operation("reset_show_hide_flt_marquee", long_label);
    update_menu_category(44, 1);
    // The 80-character label is cut separately for each field: 63 characters fit the caption and
    // 31 the name.
    EXPECT_EQ(control.caption[0], 63);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(control.name + 1), control.name[0]),
              std::string(31, 'x'));
    complete_menu_update();  // the pass first enables every control
    ASSERT_FALSE(g_control_enables.empty());
    EXPECT_TRUE(g_control_enables.front());
}

TEST_F(Categories, APaletteControlIsDrawnAgainOnlyWhenItsLabelChanges) {
    static int draws;
    // The counter is static so that the captureless lambda can reach it, and therefore has to be
    // reset when the test is repeated in one run.
    draws = 0;
    install_operation(
        "draw_palette", +[](palette*, Rect*, short) { ++draws; });
    palette_obj control;
    menu_update_table_manager(
        menu_updt_insert, nullptr, 0, &control,
        reinterpret_cast<const unsigned char*>("\x1eToggle Display Floater Marquee"), nullptr);
    update_menu_category(44, 1);
    EXPECT_EQ(draws, 1);
    update_menu_category(44, 1);
    EXPECT_EQ(draws, 1) << "the same label drew its palette again";
    install_operation("reset_show_hide_flt_marquee", long_label);
    update_menu_category(44, 1);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(control.caption[0], 63);
    // The comparison has to be made on the cut text: the full 80 characters would never equal the
    // 63 stored, and every update would draw the palette again.
    update_menu_category(44, 1);
    EXPECT_EQ(draws, 2) << "the same long label, cut to the caption and the name, drew again";
}

TEST_F(Categories, ByNameInMenusAndSmartly) {
    const auto* select_all = reinterpret_cast<const unsigned char*>("\x0aSelect All");
    disable_enable_menu_items_in_menu(select_all, menu, false);
    EXPECT_FALSE(Enabled(1));
    EXPECT_FALSE(Enabled(7));
    EXPECT_TRUE(Enabled(2));
    disable_enable_menu_item_smart(select_all, true);
    EXPECT_TRUE(Enabled(1));
    EXPECT_TRUE(Enabled(7));
    // A name that no item bears is passed over without touching the others.
    disable_enable_menu_item_smart(reinterpret_cast<const unsigned char*>("\x07Nothing"), false);
    EXPECT_TRUE(Enabled(1));
    // An item past the names its entry holds is left alone.
    menu_table_item* e = get_menu_table_item(24);
    // Five names leave indexes 0 to 4, so item 1 can still be matched while item 7 has no name to
    // compare. Item 7 therefore stays enabled though its menu text is unchanged.
    e->item_names.resize(5);
    disable_enable_menu_item_smart(select_all, false);
    EXPECT_FALSE(Enabled(1));
    EXPECT_TRUE(Enabled(7));
}

TEST_F(Categories, ModalStateAndTheApplicationMenuItems) {
    disable_enable_all_menu_items(false);
    // Item 0 stands for the menu itself, so the title is checked along with the seven items.
    for (MenuItemIndex i = 0; i <= 7; ++i) EXPECT_FALSE(Enabled(i)) << i;
    disable_enable_all_menu_items(true);
    for (MenuItemIndex i = 0; i <= 7; ++i) EXPECT_TRUE(Enabled(i)) << i;
}

}  // namespace
