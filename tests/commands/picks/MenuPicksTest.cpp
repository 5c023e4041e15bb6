/*
 * Sends menu picks through do_menu and checks which command, legacy operation or service each one
 * reaches. The services are replaced by lambdas that append a short text to g_ran, so a test
 * compares that log with the calls it expects, in order. Zoom, tooltips and the presence of a
 * window are simulated by globals which SetUp resets and the lambdas read or change. TearDown
 * restores the shared tables, the tool selector and the menu list, because these outlive a single
 * test.
 */
#include "commands/picks/MenuPicks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/labels/CommandLabels.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;
#include "tests/commands/MenuTexts.h"

namespace {

std::vector<std::string> g_ran;
CMDParams g_params;
// A 16.16 fixed-point number: 1 << 16 is a zoom of 1.
Fixed g_zoom = 0;
bool g_have_area = true;
bool g_tooltips = false;

// Keeps a copy of the parameters, so the test can look at them after do_menu has returned.
void record_clone(const CMDParams& p) {
    g_params = p;
    g_ran.push_back("clone");
}
void legacy_marquee() { g_ran.push_back("marquee"); }

// A tool that refuses every state change.
struct StubbornTool : CTool {
    // Asking for a reset and then declining to end makes the tool block a pick that has to ask it
    // first.
    bool RequiresReset(unsigned int) const override { return true; }
    bool QueryEndTool() override { return false; }
};

MenuRef BarMenu(short id, std::initializer_list<const char*> items) {
    MenuRef m = Menu(id, items);
    // Inserting before ID 0 puts the menu at the end of the menu bar.
    InsertMenu(m, 0);
    return m;
}

class MenuPicks : public ::testing::Test {
protected:
    void SetUp() override {
        g_ran.clear();
        g_params = CMDParams();
        g_zoom = 0;
        g_have_area = true;
        g_tooltips = false;
        init_menu_table();
        const CommandHook hooks[] = {{"CMDQuickClone", record_clone, nullptr}};
        install_command_hooks(hooks, 1);
        // This is a reference to the program's own table, so each assignment takes effect at once;
        // TearDown puts a default table back.
        menu_pick_services& s = g_menu_pick_services;
        s.welcome_screen = [](short page, bool) { g_ran.push_back("welcome " + std::to_string(page)); };
        s.preferences_dialog = [](short page) { g_ran.push_back("prefs " + std::to_string(page)); };
        s.check_for_updates = [](bool) { g_ran.push_back("updates"); };
        s.execute_recording = [] { g_ran.push_back("record"); };
        // The zoom is written even when there is no window. Only the return value tells the caller
        // whether to use it.
        s.current_zoom = [](Fixed* z) {
            *z = g_zoom;
            return g_have_area;
        };
        // Storing the zoom as well as logging it lets a later current_zoom see the change.
        s.zoom_window = [](Fixed z) {
            g_ran.push_back("zoom " + std::to_string(z));
            g_zoom = z;
        };
        s.html_help = [](short list, short index, bool url) {
            g_ran.push_back("help " + std::to_string(list) + "/" + std::to_string(index) + (url ? " url" : ""));
        };
        s.toggle_tooltips = [] { g_tooltips = !g_tooltips; };
        s.tooltips_on = [] { return g_tooltips; };
        s.open_template = [](int item) { g_ran.push_back("template " + std::to_string(item)); };
    }
    void TearDown() override {
        // Each menu leaves the menu list by its ID before its handle is disposed of, since the ID
        // is read from that handle.
        for (MenuRef m : made) {
            DeleteMenu(GetMenuID(m));
            DisposeMenu(m);
        }
        // load_help_menu makes this menu itself, so it is not in made and has to be removed
        // separately. Clearing the pointer keeps a later test from meeting a disposed menu.
        if (help_menu) {
            DeleteMenu(kHelpMenuID);
            DisposeMenu(help_menu);
            help_menu = nullptr;
        }
        g_HelpMenuMap.clear();
        g_menu_pick_services = menu_pick_services();
        remove_command_hooks();
        init_menu_table();
        legacy_operations::clear();
        ClearUIItemStrings();
        // The selector is asked for tool 1 while class 3 is still registered; only then is the
        // class withdrawn.
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(3, nullptr);
        need_DrawMenuBar = false;
        CSCKManager::ResetInstance();
    }
    // Notes the menu for TearDown and hands it back, so the call can wrap the creation. Without it
    // the menu would stay in the list for the next test.
    MenuRef Made(MenuRef m) {
        made.push_back(m);
        return m;
    }
    std::vector<MenuRef> made;
};

TEST_F(MenuPicks, ACommandItemRunsItsCommandWithThePick) {
    // The item property stores only a pointer to this record, so the record must live as long as
    // the menu. Being static, it does.
    static ItemData clone{"MenuUnknown|UnderpaintingQuickClone", ""};
    MenuRef m = Made(BarMenu(120, {"A", "B"}));
    ItemData* data = &clone;
    // The value stored is the pointer itself, hence the address of data and the size of a pointer.
    SetMenuItemProperty(m, 2, kItemDataCreator, kItemDataTag, sizeof data, &data);
    // The highlight and the redraw flag are set beforehand so that the checks below can see
    // do_menu clear them.
    HiliteMenu(120);
    need_DrawMenuBar = true;
    EXPECT_EQ(do_menu(MenuPickCode(120, 2), 0x0900, nullptr), 0);
    ASSERT_EQ(g_ran, std::vector<std::string>{"clone"});
    EXPECT_TRUE(g_params.flag);
    EXPECT_EQ(g_params.menu, 120);
    EXPECT_EQ(g_params.item, 2);
    // The second argument of do_menu arrives as the modifiers; the other key event fields stay
    // empty for a pick.
    EXPECT_EQ(g_params.key_event.modifiers, 0x0900u);
    EXPECT_EQ(g_params.key_event.message, 0u);
    EXPECT_FALSE(g_params.key_event.auto_repeat);
    EXPECT_EQ(GetHilitedMenuID(), 0);
    EXPECT_FALSE(need_DrawMenuBar);
    // An item without the property, in a menu that is none of the fixed ones, does nothing.
    HiliteMenu(120);
    do_menu(MenuPickCode(120, 1), 0, nullptr);
    EXPECT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(GetHilitedMenuID(), 0);
}

TEST_F(MenuPicks, LegacyMenusGoToTheirDispatcherFirst) {
    install_operation("toggle_display_item_marquee", legacy_marquee);
    MenuRef m = Made(BarMenu(24, {"Marquee|Toggle Display Floater Marquee"}));
    // The table has to know the menu's item before the pick, so the menu is parsed first.
    parse_a_menu(m);
    static ItemData clone{"MenuUnknown|UnderpaintingQuickClone", ""};
    ItemData* data = &clone;
    // The item also carries a command that would log "clone". A log of "marquee" alone shows that
    // the dispatcher answered and the property was not followed afterwards.
    SetMenuItemProperty(m, 1, kItemDataCreator, kItemDataTag, sizeof data, &data);
    do_menu(MenuPickCode(24, 1), 0, nullptr);
    EXPECT_EQ(g_ran, std::vector<std::string>{"marquee"});
}

TEST_F(MenuPicks, ApplicationItemsAskTheToolFirst) {
    // Five items are picked and three reach a service; the others leave no entry in the log.
    for (short item : {1, 2, 3, 4, 5}) do_menu(MenuPickCode(kApplicationMenuID, item), 0, nullptr);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"welcome 1", "prefs 1", "updates"}));
    // The class must be registered before tool 3 can be selected.
    CToolSelector::RegisterToolClass(3, []() -> CTool* { return new StubbornTool; });
    CToolSelector::Instance().SetNewTool(3);
    g_ran.clear();
    for (short item : {1, 3, 4}) do_menu(MenuPickCode(kApplicationMenuID, item), 0, nullptr);
    // An item of the zoom menu is held back by the same tool.
    do_menu(MenuPickCode(kRecordZoomMenuID, 1), 0, nullptr);
    EXPECT_EQ(g_ran, std::vector<std::string>{"updates"});  // the update check has no guard
}

TEST_F(MenuPicks, ZoomItemsStepWithinTheirLimits) {
    // From 1.0 (65536), a step up gives 65536 * 10 / 9 = 72817 and a step down 65536 * 9 / 10 =
    // 58982, both cut to whole numbers. From 15.0 a step up would pass the limit, so it stops at
    // kMostZoom; from 688 a step down stops at kLeastZoom. Already at a limit, no zoom call is
    // made.
    struct Case {
        Fixed from;
        short item;
        Fixed to;  // 0: nothing happens
    } cases[] = {
        {15 << 16, 2, kMostZoom},      {15 << 16, 3, kMostZoom}, {kMostZoom, 2, 0},
        {1 << 16, 2, 72817},           {1 << 16, 4, 58982},      {688, 4, kLeastZoom},
        {kLeastZoom, 4, 0},            {1 << 16, 5, 0},
    };
    for (const Case& c : cases) {
        g_ran.clear();
        g_zoom = c.from;
        do_menu(MenuPickCode(kRecordZoomMenuID, c.item), 0, nullptr);
        if (c.to)
            EXPECT_EQ(g_ran, std::vector<std::string>{"zoom " + std::to_string(c.to)}) << c.from << " " << c.item;
        else
            EXPECT_TRUE(g_ran.empty()) << c.from << " " << c.item;
    }
    g_ran.clear();
    // A zoom of 1.0 would step up, as the table shows, so the empty log comes from the missing
    // window alone.
    g_have_area = false;
    g_zoom = 1 << 16;
    do_menu(MenuPickCode(kRecordZoomMenuID, 2), 0, nullptr);
    EXPECT_TRUE(g_ran.empty());
}

TEST_F(MenuPicks, TheHelpMenuIsFilledAndAnswered) {
    // The labels must be in place before load_help_menu, which builds the menu from them.
    SetUIItemString("MenuHelp|Tech_Support", L"Support");
    SetUIItemString("MenuHelp|Tutorials", L"Tutorials");
    SetUIItemString("MenuHelp|Guidebook", L"Guide");
    SetUIItemString("MenuHelp|Show_Tooltips", L"Show Tips");
    SetUIItemString("MenuHelp|Hide_Tooltips", L"Hide Tips");
    SetUIItemString("MenuHelp|Welcome", L"Welcome");
    load_help_menu();
    ASSERT_NE(help_menu, nullptr);
    ASSERT_EQ(CountMenuItems(help_menu), 7);  // Guidebook between two separators
    EXPECT_EQ(g_HelpMenuMap.at(L"MenuHelp|Guidebook"), 4);
    EXPECT_EQ(Text(help_menu, 6), "Show Tips");
    // Items count from 1, so slot 0 stays unused.
    MenuCommand ids[8] = {};
    for (MenuItemIndex i = 1; i <= 7; ++i) GetMenuItemCommandID(help_menu, i, &ids[i]);
    // Command IDs count the real items from 0 and pass over the separators at 3 and 5: Guidebook
    // at 4 gets 2, and the tooltips item at 6 gets 3.
    EXPECT_EQ(ids[1], 0u);
    EXPECT_EQ(ids[2], 1u);
    EXPECT_EQ(ids[4], 2u);
    EXPECT_EQ(ids[6], 3u);
    EXPECT_EQ(ids[7], 4u);

    // The last pick, item 3, is a separator and adds nothing to the log. Welcome opens page 0
    // here, but page 1 from the application menu.
    for (short item : {1, 2, 4, 7, 3}) do_menu(MenuPickCode(kHelpMenuID, item), 0, nullptr);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"help 601/2", "help 601/3 url", "help 601/12", "welcome 0"}));
    do_menu(MenuPickCode(kHelpMenuID, 6), 0, nullptr);
    EXPECT_TRUE(g_tooltips);
    // The item's text is renewed after the pick and names what the next pick will do.
    EXPECT_EQ(Text(help_menu, 6), "Hide Tips");
    do_menu(MenuPickCode(kHelpMenuID, 6), 0, nullptr);
    EXPECT_EQ(Text(help_menu, 6), "Show Tips");
}

TEST_F(MenuPicks, AHelpMenuWithoutAGuidebookHasNoSeparators) {
    SetUIItemString("MenuHelp|Tech_Support", L"Support");
    SetUIItemString("MenuHelp|Tutorials", L"Tutorials");
    SetUIItemString("MenuHelp|Show_Tooltips", L"Show Tips");
    SetUIItemString("MenuHelp|Welcome", L"Welcome");
    load_help_menu();
    ASSERT_EQ(CountMenuItems(help_menu), 4);
    MenuCommand ids[5] = {};
    for (MenuItemIndex i = 1; i <= 4; ++i) GetMenuItemCommandID(help_menu, i, &ids[i]);
    // The IDs follow the position, not the meaning: the tooltips item has 2 here and 3 when a
    // Guidebook is present.
    EXPECT_EQ(ids[1], 0u);
    EXPECT_EQ(ids[2], 1u);
    EXPECT_EQ(ids[3], 2u);
    EXPECT_EQ(ids[4], 3u);
}

}  // namespace
