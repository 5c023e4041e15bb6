// The menu-update categories that keep the legacy menus and palette controls enabled, checked
// and titled. The categories join with the legacy menu table; until then a full update
// refreshes the Edit menu's undo items and asks for a redraw.
#pragma once

void complete_menu_update();
void update_menu_category(short category, int value);
void disable_enable_all_menu_items(bool enable);
void disable_enable_menu_item_smart(const unsigned char* name, bool enable);

// Function keys are being assigned: menu updates wait.
extern bool customizing_keys;
