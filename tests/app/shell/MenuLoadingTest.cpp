/*
 * Checks that resources are found inside the installation folder and that opening a menu brings
 * its items up to date. Menus, shortcuts and resource lookup are global, so the fixture points
 * them at the source tree and empties them before each test. The menu test then goes through the
 * program's order: interface tables, menus, event handler, and last an opening event sent to the
 * File menu.
 */
#include "app/shell/MenuLoading.h"

#include <gtest/gtest.h>

#include "app/contents/ContentsManager.h"
#include "app/shell/LocalizedResources.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "tests/SourceTree.h"

namespace {

class MenuLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
        install_localized_resources();
        CSCKManager::ResetInstance();
        ClearMenuBar();
        g_menuMap.clear();
        s_startingMenuID = kFirstBarMenuID;
    }
    void TearDown() override {
        // Reset here as well as set in the test, so that a test that stops early doesn't leave
        // later menus in the tear-off state.
        tearing_off_menu = false;
        ContentsManager::GetInstance().SetInstallFolder("");
        install_localized_resource_lookup(nullptr);
    }
};

TEST_F(MenuLoading, TheProgramsResourcesAreFoundBesideIt) {
    TKVStringUTF8 path;
    ASSERT_TRUE(getLocalizedResource(TKVStringUTF8("ItemData.xml"), path));
    EXPECT_EQ(std::string(path), SourceTreePath("resources/ItemData.xml"));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("Missing.xml"), path));
    // A name that climbs out of the resource folder is refused.
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("../CMakeLists.txt"), path));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("brushes"), path));  // a folder
}

TEST_F(MenuLoading, OpeningAMenuRunsTheUpdateFunctionsOfItsCommands) {
    ASSERT_TRUE(init_interface_tables());
    load_menus();
    InstallApplicationEventHandlerOnAppTarget();
    MenuRef file = GetMenuInfo("MenuFile|File").menu;
    ASSERT_NE(file, nullptr);
    // With no document open, Clone is greyed when the menu opens; New is not.
    MenuItemIndex save = 0, fresh = 0;
    // Menu items count from 1, so an index still at 0 after the loop means the command was not
    // found. The save index belongs to Clone.
    for (MenuItemIndex i = 1; i <= CountMenuItems(file); ++i) {
        if (ItemData* d = GetMenuItemData(file, i)) {
            if (d->name == "MenuFile|Clone") save = i;
            if (d->name == "MenuFile|New") fresh = i;
        }
    }
    ASSERT_TRUE(save && fresh);
    // New is disabled by hand first, so finding it enabled afterwards proves that its update
    // function ran.
    DisableMenuItem(file, fresh);
    SendMenuEvent(kEventMenuOpening, file);
    EXPECT_FALSE(IsMenuItemEnabled(file, save));
    EXPECT_TRUE(IsMenuItemEnabled(file, fresh));
    // During a tear-off every command item is enabled; items without an item record stay.
    InsertMenuItemText(file, reinterpret_cast<ConstStr255Param>("\x05Plain"), 0);
    DisableMenuItem(file, 1);
    tearing_off_menu = true;
    UpdateMenuRef(file);
    EXPECT_TRUE(IsMenuItemEnabled(file, MenuItemIndex(save + 1)));
    EXPECT_FALSE(IsMenuItemEnabled(file, 1));
    // The Brush Creator's menus are built with its own keys and kept off the menu bar.
    EXPECT_FALSE(IsMenuInMenuBar(GetMenuInfo("BrushLab|File").menu));
    // Command-S still belongs to the main File menu after the Brush Creator's menus have been
    // built.
    EXPECT_EQ(CSCKManager::GetSCKGuid(kSCKCommand | 's'), "MenuFile|Save");
}

}  // namespace
