// The program's authored interface files found beside it, as start-up finds them, with the
// menu bar and the shortcut manager empty; and everything put back afterwards.
#pragma once

#include "app/contents/ContentsManager.h"
#include "app/resources/LocalizedResources.h"
#include "app/startup/MenuLoading.h"
#include "tests/support/app/AppTesting.h"
#include "commands/labels/CommandLabels.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "platform/events/EventTestSupport.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WindowsInternal.h"
#include "tests/SourceTree.h"

inline void use_program_interface_files() {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    install_localized_resources();
    // The shared string table is read once, from wherever the lookup pointed when it was first
    // asked: an earlier test's table would label the menus with its own strings.
    Vexlo::Lumivar::Framework::String::Table::finalize();
    ReloadUIItemStrings();  // the menus' labels, as the shared string table
    CSCKManager::ResetInstance();
    ClearMenuBar();
    g_menuMap.clear();
    s_startingMenuID = kFirstBarMenuID;
}

inline void forget_program_interface_files() {
    ContentsManager::GetInstance().SetInstallFolder("");
    install_localized_resource_lookup(nullptr);
    Vexlo::Lumivar::Framework::String::Table::finalize();
}

// The application on the screen window with the program's menu bar loaded and drawn and its
// event handler installed; false when the application or the interface tables cannot be made.
inline bool start_program_interface_on_screen() {
    if (!StartTestApplication()) return false;
    WMResetForTests();
    TestResetEvents();
    InitWindows();
    use_program_interface_files();
    if (!init_interface_tables()) return false;
    load_menus();
    InstallApplicationEventHandlerOnAppTarget();
    InitMenus();
    DrawMenuBar();
    return true;
}

// The menus, the operations, the windows and the application of a test on the screen window
// all gone again.
inline void end_program_interface_on_screen() {
    legacy_operations::clear();
    ClearMenuBar();
    g_menuMap.clear();
    help_menu = nullptr;  // one of the menus just cleared
    ForgetApplicationEventHandlerForTests();  // its target goes with the events below
    CSCKManager::ResetInstance();
    forget_program_interface_files();
    WMResetForTests();
    PlatformEndApplication();
    TestResetEvents();
}
