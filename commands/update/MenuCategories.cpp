#include "commands/update/MenuCategories.h"

#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"

bool customizing_keys = false;

void complete_menu_update() {
    refresh_edit_menu_items();
    need_DrawMenuBar = true;
}

void update_menu_category(short, int) {}

void disable_enable_all_menu_items(bool enable) {
    if (MenuRef app = GetMenuInfo("MenuFile|Lumivar_Menu").menu) {
        for (MenuItemIndex item : {MenuItemIndex(3), MenuItemIndex(4)}) {
            if (enable)
                EnableMenuItem(app, item);
            else
                DisableMenuItem(app, item);
        }
    }
    need_DrawMenuBar = true;
}

void disable_enable_menu_item_smart(const unsigned char*, bool) {}
