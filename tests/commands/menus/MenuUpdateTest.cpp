/*
 * Checks when menu_update runs, what the modal state does to the menus, and how an update marks
 * the current window. The fixture builds a main bar and a palette bar from interface files and
 * records the messages sent to ItemFactory listeners. Because need_DrawMenuBar is set by a full
 * update, tests clear it first and read it afterwards to see whether one ran. The state flags are
 * globals that teardown returns to false.
 */
#include "commands/menus/MenuUpdate.h"

#include <gtest/gtest.h>

#include "commands/menus/MenuState.h"
#include "commands/shortcuts/InterfaceFiles.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuCategories.h"
#include "framework/items/ItemFactory.h"
#include "platform/ui/MacWindows.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/EditArea.h"

namespace {

using Vexlo::Lumivar::Framework::ItemFactory;

// Holds the interface files, the built menus and the messages heard. The application menu repeats
// Quit four times, so a test can tell which item positions are treated differently although the
// command is the same.
class MenuUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        files.WriteAll(
            R"(<itemData guid="MenuFile|Lumivar_Menu" flyoutBarRef="App"/>
               <itemData guid="MenuFile|File" flyoutBarRef="FileMenu"/>
               <itemData guid="MenuPalettes|Layers" flyoutBarRef="LayersPalette"/>
               <itemData guid="MenuFile|Save"/><itemData guid="MenuFile|Quit"/>
               <itemData guid="MenuLayers|New_Layer"/>)",
            R"(<commandBarData guid="MainLumivarMenuBar"><item guidRef="MenuFile|Lumivar_Menu"/>
                 <item guidRef="MenuFile|File"/></commandBarData>
               <commandBarData guid="PaletteMenus"><item guidRef="MenuPalettes|Layers"/></commandBarData>
               <commandBarData guid="App"><item guidRef="MenuFile|Quit"/><item guidRef="MenuFile|Quit"/>
                 <item guidRef="MenuFile|Quit"/><item guidRef="MenuFile|Quit"/></commandBarData>
               <commandBarData guid="FileMenu"><item guidRef="MenuFile|Save"/></commandBarData>
               <commandBarData guid="LayersPalette"><item guidRef="MenuLayers|New_Layer"/></commandBarData>)",
            R"(<table tableID="MainShortcutKeyTable"/>)");
        ASSERT_TRUE(CSCKManager::ReadSCKTable());
        InsertContainer("MainLumivarMenuBar", true, false);
        InsertContainer("PaletteMenus", false, false);
        // The listener captures this fixture and appends to heard, so teardown must remove it
        // before the object goes away.
        listener = ItemFactory::instance()->addListener([this](const std::string& m) { heard.push_back(m); });
        need_DrawMenuBar = false;
    }
    void TearDown() override {
        // Hooks installed by a test are taken off here, so a test that stops early leaves none
        // behind.
        remove_command_hooks();
        ItemFactory::instance()->removeListener(listener);
        in_modal_menu_state = tearing_off_menu = customizing_keys = full_playback = false;
        dont_flo_reset = dont_scr_reset = false;
    }
    MenuRef Menu(const char* name) { return GetMenuInfo(name).menu; }
    InterfaceFiles files;
    std::vector<std::string> heard;
    int listener = 0;
};

// Sets each flag alone, and one pair together, and checks whether the update is skipped. The two
// reset flags hold it back when both are set, but neither does so by itself.
TEST_F(MenuUpdate, HeldBackWhileSomethingElseOwnsTheMenus) {
    struct Case {
        bool* flag;
        bool* second;
        bool held;
    };
    const Case cases[] = {
        {&full_playback, nullptr, true},   {&in_modal_menu_state, nullptr, true},
        {&customizing_keys, nullptr, true}, {&tearing_off_menu, nullptr, true},
        {&dont_flo_reset, nullptr, false}, {&dont_scr_reset, nullptr, false},
        {&dont_flo_reset, &dont_scr_reset, true},
    };
    for (const Case& c : cases) {
        // Cleared in every round, since a true value left from an update that ran would hide one
        // that was skipped.
        need_DrawMenuBar = false;
        *c.flag = true;
        if (c.second) *c.second = true;
        menu_update();
        EXPECT_EQ(need_DrawMenuBar, !c.held);
        *c.flag = false;
        if (c.second) *c.second = false;
    }
}

TEST_F(MenuUpdate, TheModalStateGreysTheBarsAndTheirItems) {
    // Gives Quit a handler that does nothing. The plus sign turns the lambda into a plain function
    // pointer, which works because it captures nothing.
    const CommandHook quit[] = {{"CMDQuit", +[](const CMDParams&) {}, nullptr}};
    install_command_hooks(quit, 1);
    modal_menu_state(true);
    EXPECT_TRUE(in_modal_menu_state);
    EXPECT_FALSE(IsMenuItemEnabled(Menu("MenuFile|File"), 0));
    EXPECT_FALSE(IsMenuItemEnabled(Menu("MenuPalettes|Layers"), 0));
    MenuRef app = Menu("MenuFile|Lumivar_Menu");
    // The application menu is not greyed as a whole like File and Layers. Its items are disabled
    // one by one, and the second stays enabled although it is the same Quit command as its
    // neighbours.
    EXPECT_TRUE(IsMenuItemEnabled(app, 0));
    EXPECT_FALSE(IsMenuItemEnabled(app, 1));
    EXPECT_TRUE(IsMenuItemEnabled(app, 2));
    EXPECT_FALSE(IsMenuItemEnabled(app, 3));
    EXPECT_FALSE(IsMenuItemEnabled(app, 4));
    EXPECT_EQ(heard, std::vector<std::string>{"show-modal"});
    // Asked now, a generic command is disabled.
    EXPECT_FALSE(is_command_enabled("MenuFile|Quit"));

    // Entering the modal state may have set the flag, so it is cleared to make the later check
    // speak for leaving it.
    need_DrawMenuBar = false;
    modal_menu_state(false);
    EXPECT_FALSE(in_modal_menu_state);
    EXPECT_TRUE(IsMenuItemEnabled(Menu("MenuFile|File"), 0));
    EXPECT_TRUE(IsMenuItemEnabled(Menu("MenuPalettes|Layers"), 0));
    EXPECT_TRUE(need_DrawMenuBar);  // the full update ran
    EXPECT_EQ(heard, (std::vector<std::string>{"show-modal", "close-modal"}));
    EXPECT_TRUE(is_command_enabled("MenuFile|Quit"));
}

// After any command the current window's modified mark shows whether its document changed,
// both ways; the Brush Creator's scratch document keeps its window unmarked.
TEST_F(MenuUpdate, MarksTheCurrentWindowModifiedAsItsDocument) {
    struct Case {
        bool brush_creator, changed, marked_before, marked_after;
    };
    // The first two rows start with the wrong mark, so the update has to change it each way. The
    // third starts right and must stay so, and the last has a changed Brush Creator document that
    // must stay unmarked.
    const Case cases[] = {
        {false, true, false, true},
        {false, false, true, false},
        {false, true, true, true},
        {true, true, false, false},
    };
    for (const Case& c : cases) {
        const Rect bounds{40, 40, 140, 200};
        WindowRef window = nullptr;
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window),
                  noErr);
        canvas doc;
        doc.brush_lab_canvas = c.brush_creator;
        doc.changed = c.changed;
        {
            // The inner scope ends the area's life before DisposeWindow, because the area was made
            // with that window and with doc.
            LmvrEditArea area(TKVRect(0, 0, 8, 8), doc, window, c.brush_creator);
            LmvrEditArea::SetCurrent(&area);
            SetWindowModified(window, c.marked_before);
            menu_update();
            EXPECT_EQ(bool(IsWindowModified(window)), c.marked_after) << c.brush_creator << c.changed;
            // The current area is a shared pointer to a local object, so it is cleared before the
            // object goes out of scope.
            LmvrEditArea::SetCurrent(nullptr);
        }
        DisposeWindow(window);
    }
}

}  // namespace
