/*
 * Builds the menu bars at start-up and refreshes a menu's items when it opens. The installed
 * handler passes the opening and populate events to UpdateMenuRef, which runs update_command for
 * the items that carry data.
 */
#include "app/shell/MenuLoading.h"

#include <cstdio>

#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/LegacyMenuTable.h"
#include "platform/tablet/TabletEvents.h"

namespace {

OSStatus AppHandleMenuEvent(UInt32 kind, MenuRef menu, void*) {
    if (kind == kEventMenuOpening || kind == kEventMenuPopulate) return UpdateMenuRef(menu);
    return eventNotHandledErr;
}

}  // namespace

bool init_interface_tables() {
    if (CSCKManager::InitSCKHandlers()) return true;
    std::fprintf(stderr, "Lumivar: the menus could not be read: %s\n", CSCKManager::LastError().c_str());
    return false;
}

void load_menus() {
    init_menu_table();
    InsertContainer("MainLumivarMenuBar", true, false);
    InsertContainer("PaletteMenus", false, false);
    // The brush creator's bar is inserted while its own shortcut table is current; the last call
    // makes the main table current again.
    CSCKManager::SwitchTable("BrushCreatorShortcutKeyTable");
    InsertContainer("BrushCreatorMenuBar", true, true);
    CSCKManager::SwitchTable("MainShortcutKeyTable");
}

OSStatus UpdateMenuRef(MenuRef menu) {
    if (!menu) return eventNotHandledErr;
    CMDUpdateParams params;
    params.apply = true;
    params.menu = GetMenuID(menu);
    const UInt16 count = CountMenuItems(menu);
    // Menu items are numbered from 1, so the count itself is a valid item.
    for (UInt16 item = 1; item <= count; ++item) {
        ItemData* data = GetMenuItemData(menu, item);
        if (!data) continue;
        // While a menu is being torn off, items with data are simply enabled and their update is
        // not run.
        if (tearing_off_menu) {
            EnableMenuItem(menu, item);
            continue;
        }
        params.item = item;
        params.item_data = data;
        update_command(params);
    }
    return eventNotHandledErr;
}

void InstallApplicationEventHandlerOnAppTarget() {
    static bool installed = false;
    if (installed) return;
    // Stays false when the installation fails, so a later call tries again; after a success
    // further calls do nothing.
    installed = InstallMenuEventHandler(AppHandleMenuEvent, nullptr) == noErr;
}
