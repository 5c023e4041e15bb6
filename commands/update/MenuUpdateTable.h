// Which legacy menu items and classic palette controls follow each of the 185 menu-update
// categories, and by which rule: disabled while the category is true or false, checked, or
// retitled. Items register by their legacy name; a fixed table gives the categories a name's
// command joins.
#pragma once

#include <vector>

struct palette_obj;
struct menu_table_item;

constexpr short kMenuUpdateCategories = 185;

struct menu_updt_table_item {
    menu_table_item* menu_entry;  // none for a palette control
    short item;                   // 0 for a palette control
    short check_rule;             // 0 none, 1 checked while true, 2 checked while false
    short disable_rule;           // 0 never, 1 disabled while true, 2 disabled while false
    palette_obj* palette_object;  // none for a menu item
};

struct menu_updt_category {
    short slot_count = 0;
    std::vector<menu_updt_table_item*> slots;  // a free slot is empty
};

extern menu_updt_category menu_update_table[kMenuUpdateCategories];

enum menu_updt_manager_mode : unsigned char {
    menu_updt_remove = 0,
    menu_updt_insert = 1,
    menu_updt_query = 2,
};

// Registers, unregisters or answers the query category of a legacy item name; name is a
// Pascal string or none.
short menu_update_table_manager(unsigned char mode, menu_table_item* menu_entry, short item,
                                palette_obj* palette_object, const unsigned char* name,
                                short* category_out);

// Records live as long as the program: one may stand in several lists.
menu_updt_table_item* create_menu_updt_table_item(menu_table_item* menu_entry, short item,
                                                  short check_rule, short disable_rule,
                                                  palette_obj* palette_object);
void insert_item_in_menu_update_table(short category, menu_updt_table_item* record);
void remove_item_from_menu_update_table(short category, menu_table_item* menu_entry, short item,
                                        palette_obj* palette_object);
// Empties every slot whose registration is of the entry's items.
void remove_menu_entry_from_menu_update_table(const menu_table_item* menu_entry);
// Empties all lists (tests, and a new start).
void clear_menu_update_table();

// The registration routines of the common category sets.
short handle_no_doc_functions(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_no_writable_layer_functions(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_no_movie_functions(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_ColorSetLocked(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_effects_type_1(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_effects_type_2(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_effects_type_3(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
short handle_non_fpu_effects(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out);
