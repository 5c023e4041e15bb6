/*
 * Tests the table that ties a menu's items to legacy command names and, through those names, to
 * update categories. A typical test builds a menu, has parse_a_menu fill an entry for it, then
 * checks that the entry, the menu and menu_update_table agree. The tables, shortcut maps,
 * installed operations and tearing-off hook are global state, so the fixture resets them between
 * tests. Both test handlers append to g_picks, which shows the route a pick took.
 */
#include "commands/update/LegacyMenuTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/update/MenuUpdateTable.h"
#include "tests/commands/MenuTexts.h"

namespace {

std::vector<std::string> g_picks;
void record_fkey(short menu, short item) { g_picks.push_back("fkey " + std::to_string(menu) + "/" + std::to_string(item)); }
void plain_marquee() { g_picks.push_back("marquee"); }

class LegacyMenus : public ::testing::Test {
protected:
    void SetUp() override {
        init_menu_table();
        clear_menu_update_table();
        g_picks.clear();
    }
    void TearDown() override {
        for (MenuRef m : made) DisposeMenu(m);
        init_menu_table();
        clear_menu_update_table();
        tearing_off_menu = false;
        set_new_fkey_mitem_hook = nullptr;
        legacy_operations::clear();
        CSCKManager::ResetInstance();
    }
    // Notes the menu for disposal in TearDown, so a test that stops at a failed ASSERT still
    // releases it.
    MenuRef Made(MenuRef m) {
        made.push_back(m);
        return m;
    }
    std::vector<MenuRef> made;
};

TEST_F(LegacyMenus, ItemTextsGiveTheirLegacyNames) {
    // The split is at the first bar: "A|B|C" shows "A" and is named "B|C". With nothing after the
    // bar, as in "Bar|" and "|", the string stays whole and serves as both text and name.
    MenuRef m = Made(Menu(24, {"Rulers|Toggle Rulers", "A|B|C", "Bar|", "|", "Plain", "Zo\xC3\xA9|Zoom In"}));
    SetItemCmd(m, 5, 'p');
    SetItemCmd(m, 2, 'Q');
    parse_a_menu(m);
    menu_table_item* e = get_menu_table_item(24);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->item_count, 6);
    const char* texts[] = {"Rulers", "A", "Bar|", "|", "Plain", "Zo\xC3\xA9"};
    const char* names[] = {"Toggle Rulers", "B|C", "Bar|", "|", "Plain", "Zoom In"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Text(m, MenuItemIndex(i + 1)), texts[i]);
        // Menu items count from 1, so item_names is read from index 1 while the arrays here start
        // at 0.
        EXPECT_EQ(e->item_names[size_t(i + 1)], names[i]);
    }
    // A lower-case command character means Shift; an upper-case one is left alone.
    CharParameter cmd = 0;
    UInt8 modifiers = 0;
    GetItemCmd(m, 5, &cmd);
    GetMenuItemModifiers(m, 5, &modifiers);
    EXPECT_EQ(cmd, 'P');
    EXPECT_EQ(modifiers, kMenuShiftModifier);
    GetItemCmd(m, 2, &cmd);
    GetMenuItemModifiers(m, 2, &modifiers);
    EXPECT_EQ(cmd, 'Q');
    EXPECT_EQ(modifiers, 0);
    // Items registered by name: "Toggle Rulers" joins 2 and (text) 89.
    bool found = false;
    // A slot may be null, hence the test of r before its fields are read.
    for (auto* r : menu_update_table[89].slots) found |= r && r->menu_entry == e && r->item == 1;
    EXPECT_TRUE(found);
}

TEST_F(LegacyMenus, ShortcutsOfTheNamedCommandsBecomeCommandKeys) {
    CSCKManager::NewMap("MainShortcutKeyTable");
    // The handlers go in before parse_a_menu, because the items are expected to carry their keys
    // as soon as it returns.
    CSCKManager::AddHandler(kSCKCommand | 'r', "MenuRulers|Show_Rulers");  // "Toggle Rulers"
    CSCKManager::AddHandler(kSCKCommand | kSCKShift | 'g', "MenuGrid|Show_Grid");  // "Toggle Grid"
    MenuRef m = Made(Menu(25, {"Rulers|Toggle Rulers", "Grid|Toggle Grid"}));
    parse_a_menu(m);
    CharParameter cmd = 0;
    UInt8 modifiers = 0;
    GetItemCmd(m, 1, &cmd);
    EXPECT_EQ(cmd, 'R');
    GetItemCmd(m, 2, &cmd);
    GetMenuItemModifiers(m, 2, &modifiers);
    EXPECT_EQ(cmd, 'G');
    EXPECT_EQ(modifiers, kMenuShiftModifier);
}

TEST_F(LegacyMenus, ItemsAreInsertedAndRemovedByNumber) {
    MenuRef m = Made(Menu(30, {}));
    parse_a_menu(m);
    insert_menu_item_rec(30, 1, "Set Clone Source");
    menu_table_item* e = get_menu_table_item(30);
    EXPECT_EQ(e->item_count, 1);
    bool in2 = false;
    for (auto* r : menu_update_table[2].slots) in2 |= r && r->menu_entry == e && r->item == 1;
    EXPECT_TRUE(in2);
    insert_menu_item_rec(30, 3, "Too Far");  // past count + 1
    EXPECT_EQ(e->item_count, 1);
    // The count grows from 1 to 5, each name going in at count + 1: Set Clone Source, B, C, D, E.
    // Removing item 3 takes out C, so D and E move down to 3 and 4.
    for (const char* n : {"B", "C", "D", "E"}) insert_menu_item_rec(30, short(e->item_count + 1), n);
    remove_menu_item_rec(30, 3);
    EXPECT_EQ(e->item_count, 4);
    EXPECT_EQ(e->item_names[3], "D");
    EXPECT_EQ(e->item_names[4], "E");
    remove_menu_item_rec(31, 1);  // no such menu
    EXPECT_EQ(e->item_count, 4);
}

TEST_F(LegacyMenus, PicksReachTheDispatcherOrTheFunctionKeys) {
    install_operation("toggle_display_item_marquee", plain_marquee);
    MenuRef m = Made(Menu(24, {"1", "2", "3", "4", "5", "6", "Marquee|Toggle Display Floater Marquee"}));
    parse_a_menu(m);
    menu_table_item* e = get_menu_table_item(24);
    // The menu has seven items, so 0 and 8 lie just outside the range and must pick nothing.
    execute_menu_command(e, 0, 0, nullptr);
    execute_menu_command(e, 8, 0, nullptr);
    EXPECT_TRUE(g_picks.empty());
    execute_menu_command(e, 7, 0, nullptr);
    EXPECT_EQ(g_picks, std::vector<std::string>{"marquee"});
    // With the hook set and tearing_off_menu true, the same pick is reported to the hook by menu
    // id and item number.
    set_new_fkey_mitem_hook = record_fkey;
    tearing_off_menu = true;
    execute_menu_command(e, 7, 0, nullptr);
    EXPECT_EQ(g_picks.back(), "fkey 24/7");
}

TEST_F(LegacyMenus, ATakenAgainEntryCarriesNoOldRegistrations) {
    MenuRef clone = Made(Menu(40, {"A|Set Clone Source", "B|Set Clone Source"}));
    parse_a_menu(clone);
    menu_table_item* e = get_menu_table_item(40);
    // Removal has to clear the registrations along with the entry, because the storage at e is
    // handed to the next menu parsed. A record left behind in category 2 would then act on item
    // numbers of the wrong menu.
    remove_menu_from_menu_table(40);
    EXPECT_EQ(get_menu_table_item(40), nullptr);
    for (auto* r : menu_update_table[2].slots) EXPECT_FALSE(r && r->menu_entry == e);
    // Another menu takes the entry: only its own registrations act on it.
    MenuRef other = Made(Menu(41, {"Plain"}));
    parse_a_menu(other);
    EXPECT_EQ(get_menu_table_item(41), e);
    for (auto* r : menu_update_table[2].slots) EXPECT_FALSE(r && r->menu_entry == e);
    // Of two entries with one id, the later answers.
    MenuRef twin = Made(Menu(41, {"X"}));
    parse_a_menu(twin);
    EXPECT_EQ(get_menu_table_item(41)->menu, twin);
}

TEST_F(LegacyMenus, ThePluginLayersMenuJoinsFixedCategories) {
    MenuRef m = Made(Menu(50, {"Glow", "Kaleidoscope", "Extra"}));
    // Greyed beforehand, so that finding the item enabled later proves the call did it.
    DisableMenuItem(m, 2);
    // Two numbers are given for three items. Item 1, with 1, joins 3, 27 and 17 as well as the
    // common 2, 13 and 33; item 2, with 0, stays out of the first three; item 3, which has no
    // number, still joins the common ones.
    set_menu_items_rec_info_pfloater(m, {1ul, 0ul});
    menu_table_item* e = get_menu_table_item(50);
    EXPECT_TRUE(IsMenuItemEnabled(m, 2));
    EXPECT_EQ(e->item_names[1], "Glow");
    auto count = [&](short category, short item) {
        int n = 0;
        for (auto* r : menu_update_table[category].slots) n += r && r->menu_entry == e && r->item == item;
        return n;
    };
    for (short c : {3, 27, 17, 2, 13, 33}) EXPECT_EQ(count(c, 1), 1) << c;
    for (short c : {3, 27, 17}) EXPECT_EQ(count(c, 2), 0) << c;
    for (short c : {2, 13, 33}) EXPECT_EQ(count(c, 3), 1) << c;
}

}  // namespace
