/*
 * Turns compact join strings into registrations that tie a menu item or palette control to
 * numbered update categories. A Pascal name is resolved to a command number, then to a row, whose
 * joins are parsed and inserted, removed or queried; the fixed registration routines enter at the
 * same step with their own strings. The global table's slots point to records owned by a separate
 * list, so emptying a slot does not free its record.
 */
#include "commands/update/MenuUpdateTable.h"

#include <cstring>
#include <memory>
#include <string>

#include "commands/legacy/NameTables.h"

menu_updt_category menu_update_table[kMenuUpdateCategories];

namespace {

struct Join {
    short category;
    short check_rule;
    short disable_rule;
};

struct UpdateRow {
    short number;
    const char* joins;  // "n" disabled while false, "!n" while true, "Cn" checked, "Tn" text
    // Category number answered in query mode; the joins are not consulted for it.
    short query;
};

const UpdateRow kUpdateRows[] = {
#define MENU_UPDATE_ROW(number, joins, query) {number, joins, query},
#include "commands/update/MenuUpdateRows.inc"
#undef MENU_UPDATE_ROW
};

// Splits on spaces: "3 !17" gives {3, 0, 2} and {17, 0, 1}, so the item is disabled while 3 is
// false or 17 is true.
std::vector<Join> parse_joins(const char* text) {
    std::vector<Join> joins;
    const char* p = text;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        Join j{0, 0, 2};
        if (*p == '!') j = {0, 0, 1}, ++p;
        else if (*p == 'C') j = {0, 1, 0}, ++p;
        else if (*p == 'T') j = {0, 0, 0}, ++p;
        // Digits must follow here, since strtol moving p past them is what advances the loop.
        j.category = short(std::strtol(p, const_cast<char**>(&p), 10));
        joins.push_back(j);
    }
    return joins;
}

const UpdateRow* row_of(short number) {
    for (const UpdateRow& row : kUpdateRows)
        if (row.number == number) return &row;
    return nullptr;
}

// Holding each record by unique_ptr keeps its address fixed while the vector grows, which the raw
// pointers in the slots depend on.
std::vector<std::unique_ptr<menu_updt_table_item>>& records() {
    static std::vector<std::unique_ptr<menu_updt_table_item>> all;
    return all;
}

// One record for each kind of rule the joins use, put into every category of its kind in the
// order the joins list them.
void insert_joins(const std::vector<Join>& joins, menu_table_item* e, short item, palette_obj* p) {
    // Records are shared within one call only. "2 7 !13" makes two: rules (0, 2) for categories 2
    // and 7, and (0, 1) for 13.
    std::vector<std::pair<std::pair<short, short>, menu_updt_table_item*>> made;
    for (const Join& j : joins) {
        menu_updt_table_item* record = nullptr;
        for (auto& [rules, r] : made)
            if (rules == std::make_pair(j.check_rule, j.disable_rule)) record = r;
        if (!record) {
            record = create_menu_updt_table_item(e, item, j.check_rule, j.disable_rule, p);
            made.push_back({{j.check_rule, j.disable_rule}, record});
        }
        insert_item_in_menu_update_table(j.category, record);
    }
}

// Insert and remove return 0, and query returns the category, also through out when given. Another
// mode comes back unchanged with out left at -1.
short run_joins(unsigned char mode, const std::vector<Join>& joins, short query, menu_table_item* e,
                short item, palette_obj* p, short* out) {
    if (out) *out = -1;
    switch (mode) {
        case menu_updt_insert:
            insert_joins(joins, e, item, p);
            return 0;
        case menu_updt_remove:
            for (const Join& j : joins) remove_item_from_menu_update_table(j.category, e, item, p);
            return 0;
        case menu_updt_query:
            if (out) *out = query;
            return query;
        default:
            return mode;
    }
}

}  // namespace

menu_updt_table_item* create_menu_updt_table_item(menu_table_item* menu_entry, short item,
                                                  short check_rule, short disable_rule,
                                                  palette_obj* palette_object) {
    records().push_back(std::make_unique<menu_updt_table_item>(
        menu_updt_table_item{menu_entry, item, check_rule, disable_rule, palette_object}));
    return records().back().get();
}

// Takes the first free slot without looking for duplicates, so registering an item twice fills two
// slots.
void insert_item_in_menu_update_table(short category, menu_updt_table_item* record) {
    if (category < 0 || category >= kMenuUpdateCategories || !record) return;
    menu_updt_category& list = menu_update_table[category];
    for (auto& slot : list.slots)
        if (!slot) {
            slot = record;
            return;
        }
    // Full (or never used): the list doubles, from one slot.
    const size_t old = list.slots.size();
    // Capacity runs 1, 2, 4, 8; the record goes to the old size, the first new slot.
    list.slots.resize(old ? old * 2 : 1, nullptr);
    list.slot_count = short(list.slots.size());
    list.slots[old] = record;
}

// Rules are not compared and only the first match is cleared. The caller runs this once per join,
// so a category joined twice loses both slots.
void remove_item_from_menu_update_table(short category, menu_table_item* menu_entry, short item,
                                        palette_obj* palette_object) {
    if (category < 0 || category >= kMenuUpdateCategories) return;
    for (auto& slot : menu_update_table[category].slots)
        if (slot && slot->menu_entry == menu_entry && slot->item == item &&
            slot->palette_object == palette_object) {
            slot = nullptr;
            return;
        }
}

void remove_menu_entry_from_menu_update_table(const menu_table_item* menu_entry) {
    // Palette controls have no menu entry, so a null here would match and drop their
    // registrations.
    if (!menu_entry) return;
    for (menu_updt_category& list : menu_update_table)
        for (auto& slot : list.slots)
            if (slot && slot->menu_entry == menu_entry) slot = nullptr;
}

void clear_menu_update_table() {
    for (menu_updt_category& list : menu_update_table) list = menu_updt_category{};
}

short menu_update_table_manager(unsigned char mode, menu_table_item* menu_entry, short item,
                                palette_obj* palette_object, const unsigned char* name,
                                short* category_out) {
    if (category_out) *category_out = -1;
    if (!name || name[0] == 0) return -1;
    // A Pascal length byte is at most 255, so the text and its terminator fit.
    char text[256];
    std::memcpy(text, name + 1, name[0]);
    text[name[0]] = 0;
    const short number = NameToCommand(text);
    // An unusable name, number or row returns -1 before the mode is examined, leaving the table
    // untouched.
    if (number < 2 || number > 849) return -1;
    const UpdateRow* row = row_of(number);
    if (!row) return -1;
    return run_joins(mode, parse_joins(row->joins), row->query, menu_entry, item, palette_object,
                     category_out);
}

// Each routine skips the name lookup and parses its string on every call;
// handle_no_movie_functions, for example, answers a query with 7.
#define REGISTRATION_ROUTINE(name, joins, query)                                              \
    short name(unsigned char mode, menu_table_item* e, short item, palette_obj* p, short* out) { \
        return run_joins(mode, parse_joins(joins), query, e, item, p, out);                    \
    }
REGISTRATION_ROUTINE(handle_no_doc_functions, "2", 2)
REGISTRATION_ROUTINE(handle_no_writable_layer_functions, "3", 3)
REGISTRATION_ROUTINE(handle_no_movie_functions, "2 7 !13", 7)
REGISTRATION_ROUTINE(handle_ColorSetLocked, "!68", 68)
REGISTRATION_ROUTINE(handle_effects_type_1, "3 !17 !33 !25 !178", 17)
REGISTRATION_ROUTINE(handle_effects_type_2, "3 !17 !33 !25 !178", 17)
REGISTRATION_ROUTINE(handle_effects_type_3, "3 !17 !33 !178", 17)
REGISTRATION_ROUTINE(handle_non_fpu_effects, "0 3 !17 !33 !25 !178", 0)
#undef REGISTRATION_ROUTINE
