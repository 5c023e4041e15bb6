// The 185 menu-update categories: numbered conditions over the program's and the current
// document's state that keep the legacy menus and the classic palette controls enabled, checked
// and titled. A value is 1 (holds), 0 (does not) or 2 (no opinion: nothing changes).
#pragma once

#include "platform/ui/Menus.h"

struct menu_updt_table_item;

short get_update_cat_value(short category);
void update_menu_category(short category, int value);
void update_menu_item(menu_updt_table_item* registration, bool value);
void update_menu_item_text(short category, menu_updt_table_item* registration);
void complete_menu_update();
void disable_enable_all_menu_items(bool enable);
void disable_enable_all_tear_off_menus(bool flag);
void disable_enable_menu_item_smart(const unsigned char* name, bool enable);
void disable_enable_menu_items_in_menu(const unsigned char* name, MenuRef menu, bool enable);

// Function keys are being assigned: menu updates wait.
extern bool customizing_keys;

// What the selection tests answer over the selected objects of the layer stack; the selection
// layer installs "floating_selection_stats" to fill it.
struct FloatingStats {
    short groups = 0, shapes = 0, image_layers = 0, texts = 0, selected = 0;
    bool shapes_only = false, image_layers_only = false, plugin_layers_only = false;
    bool all_writable = false, has_shapes = false, has_plugin_layers = false, has_open_group = false;
};
