// The enabled test of a command and the generic update function, both on the Menu Manager.
#include "commands/handlers/CommandHandlers.h"
#include "commands/labels/CommandLabels.h"
#include "commands/menus/MenuItems.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "platform/ui/Menus.h"

namespace {

// One menu, made on the first test and kept, so that a test makes no menus.
MenuRef probe_menu() {
    static MenuRef menu = [] {
        Str255 space = {1, ' '};
        MenuRef m = NewMenu(kProbeMenuID, space);
        InsertMenu(m, hierMenu);
        AppendMenuItemText(m, space);
        return m;
    }();
    // Update functions find it by its id; a cleared menu list gets it back.
    if (GetMenuHandle(kProbeMenuID) != menu) InsertMenu(menu, hierMenu);
    return menu;
}

}  // namespace

bool CanExecute(UIITEM_DATA& row) {
    if (!handler_installed(row.handler)) return false;
    MenuRef menu = probe_menu();
    ItemData* item = CSCKManager::GetItem(row.name);
    if (!item || !row.update) return true;
    CMDUpdateParams params;
    params.apply = true;
    params.menu = kProbeMenuID;
    params.item = 1;
    params.item_data = item;
    row.update(params);
    return IsMenuItemEnabled(menu, 1);
}

void disable_unless_installed(const UIITEM_DATA& row, const CMDUpdateParams& params) {
    if (!params.apply || handler_installed(row.handler)) return;
    if (MenuRef menu = GetMenuHandle(params.menu)) DisableMenuItem(menu, params.item);
}

void CMDGenericUpdate(const CMDUpdateParams& params) {
    MenuRef menu = GetMenuHandle(params.menu);
    if (!params.apply || !params.item_data || !menu) return;
    update_menu_sck(menu, short(params.item), params.item_data->name);
    if (in_modal_menu_state)
        DisableMenuItem(menu, params.item);
    else
        EnableMenuItem(menu, params.item);
}

void CMDNoDocumentUpdate(const CMDUpdateParams& params) {
    CMDGenericUpdate(params);
    update_item_enabled(params, canvas::main_buffer != nullptr);
}
