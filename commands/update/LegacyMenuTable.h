// The menus of the older generation (selector and pop-up menus, plug-in menus, the clone-source
// menu): for each, the legacy name of every item, so that a pick reaches the legacy dispatcher
// by name and every item follows its menu-update categories.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Menus.h"

struct palette_obj;

constexpr int kMenuTableSize = 100;
constexpr size_t kMenuItemNameLength = 63;

struct menu_table_item {
    short menu_id = -1;  // -1: free
    short item_count = 0;
    MenuRef menu = nullptr;
    // Names of items 1 to item_count (Pascal strings of at most 63 characters); index 0 unused.
    std::vector<std::string> item_names;
    bool has_names = false;
};

extern menu_table_item menu_table[kMenuTableSize];

void init_menu_table();
void insert_menu_in_menu_table(MenuRef menu, short count);
// Frees the entry; the registrations of its items go with it, so that they never act on the
// menu that takes the entry next.
void remove_menu_from_menu_table(short menu_id);
// The last entry with the id, or none.
menu_table_item* get_menu_table_item(short menu_id);
void parse_a_menu(MenuRef menu);
// Splits an item text at its first single-byte bar (not the last character): the text keeps the
// part before, the name gets the part after. Pascal strings of 256 bytes.
bool parse_a_menu_item(unsigned char* text, unsigned char* name);
void set_menu_item_rec_info(short menu_id, short item, const unsigned char* name);
void insert_menu_item_rec(short menu_id, short item, const char* name);
void remove_menu_item_rec(short menu_id, short item);
// The plug-in layers menu: its items follow the installed plug-in layers in fixed categories;
// plugin_flags gives each instance's registration flags in menu order.
void set_menu_items_rec_info_pfloater(MenuRef menu, const std::vector<unsigned long>& plugin_flags);
void execute_menu_command(menu_table_item* entry, short item, short modifiers, palette_obj* palette_object);

// A torn-off menu pick goes to the function keys instead of running.
extern void (*set_new_fkey_mitem_hook)(short menu_id, short item);
