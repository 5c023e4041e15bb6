#include "app/startup/MenuLoading.h"

#include <gtest/gtest.h>

#include "app/contents/ContentsManager.h"
#include "app/resources/LocalizedResources.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/SourceTree.h"
#include "tests/app/startup/ProgramInterface.h"

namespace {

class MenuLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // No handler an earlier test installed, and none it dropped that still counts as
        // installed: each test installs its own.
        TestResetEvents();
        ForgetApplicationEventHandlerForTests();
        use_program_interface_files();
    }
    void TearDown() override {
        tearing_off_menu = false;
        // The menus and the event handler a test installed go; the next test installs its own.
        end_program_interface_on_screen();
    }
};

TEST_F(MenuLoading, TheProgramsResourcesAreFoundBesideIt) {
    TKVStringUTF8 path;
    ASSERT_TRUE(getLocalizedResource(TKVStringUTF8("ItemData.xml"), path));
    EXPECT_EQ(std::string(path), SourceTreePath("resources/ItemData.xml"));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("Missing.xml"), path));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("../CMakeLists.txt"), path));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("brushes"), path));  // a folder
}

TEST_F(MenuLoading, OpeningAMenuRunsTheUpdateFunctionsOfItsCommands) {
    ASSERT_TRUE(init_interface_tables());
    load_menus();
    InstallApplicationEventHandlerOnAppTarget();
    // New runs the file subsystem's operation, which start-up installs.
    install_operation("do_file_new", +[](short) {});
    MenuRef file = GetMenuInfo("MenuFile|File").menu;
    ASSERT_NE(file, nullptr);
    // With no document open, Clone is greyed when the menu opens; New is not.
    MenuItemIndex save = 0, fresh = 0;
    for (MenuItemIndex i = 1; i <= CountMenuItems(file); ++i) {
        if (ItemData* d = GetMenuItemData(file, i)) {
            if (d->name == "MenuFile|Clone") save = i;
            if (d->name == "MenuFile|New") fresh = i;
        }
    }
    ASSERT_TRUE(save && fresh);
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
    EXPECT_EQ(CSCKManager::GetSCKGuid(kSCKCommand | 's'), "MenuFile|Save");
}

TEST_F(MenuLoading, TheApplicationMenuAndTheWindowMenuPlacesAreSetUp) {
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    ASSERT_TRUE(init_interface_tables());
    load_menus();
    ASSERT_NE(apple_menu, nullptr);
    EXPECT_EQ(GetIndMenuBarMenu(1), apple_menu);
    ASSERT_EQ(CountMenuItems(apple_menu), 4);
    Str255 t;
    GetMenuItemText(apple_menu, 1, t);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 1), t[0]), "About Lumivar");
    MenuRef preferences = nullptr;
    GetMenuItemHierarchicalMenu(apple_menu, 3, &preferences);
    EXPECT_EQ(preferences, GetMenuInfo("MenuPreferences|Preferences").menu);
    MenuCommand ids[5] = {};
    for (MenuItemIndex i = 1; i <= 4; ++i) GetMenuItemCommandID(apple_menu, i, &ids[i]);
    EXPECT_EQ(ids[1], 1u);
    EXPECT_EQ(ids[3], 3u);
    EXPECT_EQ(ids[4], 0u);
    EXPECT_NE(loaded_menu(7), nullptr);  // the zoom factors, a submenu
    // Every menu the loading names is among the program's resources.
    for (short id : {1, 24, 28, 29, 30, 33, 25, 31, 165, 26, 34, 36, 205, 206, 207, 542, 23, 541,
                     167, 166, 187, 9, 7, 208, 212, 213})
        EXPECT_NE(loaded_menu(id), nullptr) << id;
    EXPECT_EQ(loaded_menu(4242), nullptr);  // never loaded
    EXPECT_EQ(file_menu, GetMenuInfo("MenuFile|File").menu);
    EXPECT_EQ(first_window_on_menu, CountMenuItems(GetMenuInfo("MenuWindow|Window").menu) + 2);
    EXPECT_EQ(MenuIDPFloaters, GetMenuInfo("MenuLayers|Dynamic_Plugins").id);
    EXPECT_EQ(display_annotations, 1);
    EXPECT_EQ(help_menu, GetMenuInfo("MenuHelp|Help").menu);
    help_menu = nullptr;
    CloseResFile(program);
}

std::vector<std::string> g_events;

TEST_F(MenuLoading, WheelAndDisplayEventsAreAnswered) {
    g_events.clear();  // a repeated run of the process
    InstallApplicationEventHandlerOnAppTarget();
    g_app_event_services.mouse_wheel = [](Point where, UInt32 modifiers, SInt32 delta) {
        g_events.push_back("wheel " + std::to_string(where.h) + "," + std::to_string(where.v) + " " +
                           std::to_string(modifiers) + " " + std::to_string(delta));
    };
    g_app_event_services.shutdown_interface = [] { g_events.push_back("down"); };
    g_app_event_services.init_interface = [] { g_events.push_back("up"); };
    g_app_event_services.desktop_changed = [] { g_events.push_back("inside"); };
    auto send = [](UInt32 cls, UInt32 kind, auto fill) {
        EventRef e = nullptr;
        CreateEvent(nullptr, cls, kind, 0, 0, &e);
        fill(e);
        const OSStatus status = SendEventToEventTarget(e, GetApplicationEventTarget());
        ReleaseEvent(e);
        return status;
    };
    const UInt32 mods = shiftKey;
    const Point at = {20, 10};
    const SInt32 delta = -3;
    EXPECT_EQ(send(kEventClassMouse, kEventMouseWheelMoved, [&](EventRef e) {
                  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, 4, &mods);
                  SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof at, &at);
                  SetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, 4, &delta);
              }),
              noErr);
    // Without modifiers the wheel is not answered.
    EXPECT_NE(send(kEventClassMouse, kEventMouseWheelMoved, [&](EventRef e) {
                  SetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, 4, &delta);
              }),
              noErr);
    for (UInt32 reason : {1u, 2u})
        EXPECT_EQ(send(kEventClassApplication, kEventAppAvailableWindowBoundsChanged, [&](EventRef e) {
                      SetEventParameter(e, kEventParamReason, typeUInt32, 4, &reason);
                  }),
                  eventNotHandledErr);
    // Whatever changed the desktop, the windows are kept inside it after.
    EXPECT_EQ(g_events, (std::vector<std::string>{"wheel 10,20 " + std::to_string(shiftKey) + " -3",
                                                  "inside", "down", "up", "inside"}));
    g_app_event_services = app_event_services();
}

}  // namespace
