/*
 * Passes the answers of update functions on to the menu item that the request names by menu and
 * item number.
 */
#include "commands/menus/MenuItems.h"

#include "commands/menus/MenuState.h"
#include "platform/ui/Menus.h"

void update_item_enabled(const CMDUpdateParams& params, bool enabled) {
    if (!params.apply || in_modal_menu_state) return;
    MenuRef menu = GetMenuHandle(params.menu);
    if (!menu) return;
    if (enabled)
        EnableMenuItem(menu, params.item);
    else
        DisableMenuItem(menu, params.item);
}

void update_item_checked(const CMDUpdateParams& params, bool checked) {
    // The modal state is not tested here, since a check mark does not undo the greying.
    if (!params.apply) return;
    if (MenuRef menu = GetMenuHandle(params.menu)) CheckMenuItem(menu, params.item, checked);
}
