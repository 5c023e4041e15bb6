/*
 * Keeps, for up to kMenuTableSize menus, the legacy name of each item, and registers the items
 * with the menu-update table under those names. parse_a_menu fills an entry from item texts of the
 * form "shown text|name" and sets up the command keys. A pick goes the other way:
 * execute_menu_command reads the name from the entry and hands it to the legacy dispatcher. The
 * update table's rows point into menu_table, so an entry's rows have to go before the entry is
 * freed.
 */
#include "commands/update/LegacyMenuTable.h"

#include <cctype>
#include <cstring>

#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/NameTables.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuUpdateTable.h"

menu_table_item menu_table[kMenuTableSize];
void (*set_new_fkey_mitem_hook)(short, short) = nullptr;

namespace {

std::string pascal(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The limit may be at most 255, what the length byte can hold, and out needs one byte more than
// the limit.
void to_pascal(const std::string& s, unsigned char* out, size_t limit) {
    const size_t n = std::min(s.size(), limit);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, s.data(), n);
}

// UTF-8 is the system encoding here: a lead byte starts a character of several bytes, none of
// which can be a bar.
size_t character_length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

void register_name(menu_table_item* entry, short item, const std::string& name) {
    unsigned char p[256];
    to_pascal(name, p, 255);
    menu_update_table_manager(menu_updt_insert, entry, item, nullptr, p, nullptr);
}

}  // namespace

void init_menu_table() {
    for (menu_table_item& e : menu_table) e = menu_table_item{};
}

void insert_menu_in_menu_table(MenuRef menu, short count) {
    for (menu_table_item& e : menu_table) {
        // The first free entry is taken; when none is free, the menu is not recorded.
        if (e.menu_id != -1) continue;
        e.menu_id = GetMenuID(menu);
        e.menu = menu;
        e.item_count = count;
        // One string more than there are items, as item numbers index the vector directly: 5 items
        // make 6 strings. A negative count leaves just the unused string 0.
        e.item_names.assign(size_t(count < 0 ? 0 : count) + 1, std::string());
        e.has_names = true;
        return;
    }
}

void remove_menu_from_menu_table(short menu_id) {
    menu_table_item* e = get_menu_table_item(menu_id);
    if (!e) return;
    // Done while the entry still describes its menu; the reset below then marks it free.
    remove_menu_entry_from_menu_update_table(e);
    *e = menu_table_item{};
}

menu_table_item* get_menu_table_item(short menu_id) {
    // The search does not stop at the first match, so with two menus of one id the higher slot
    // wins, which need not be the one filled last.
    menu_table_item* found = nullptr;
    for (menu_table_item& e : menu_table)
        if (e.menu_id == menu_id) found = &e;
    return found;
}

bool parse_a_menu_item(unsigned char* text, unsigned char* name) {
    const size_t length = text[0];
    if (length < 2) return false;
    // "Fade|fade_cmd" has length 13 and its bar at 5: the name gets 13 - 5 = 8 bytes and the text
    // shrinks to length 4. As i stays below length, a bar in the last place is not a split; a bar
    // in the first place leaves an empty text.
    for (size_t i = 1; i < length;) {
        if (text[i] == '|') {
            const size_t after = length - i;
            name[0] = static_cast<unsigned char>(after);
            std::memmove(name + 1, text + i + 1, after);
            text[0] = static_cast<unsigned char>(i - 1);
            return true;
        }
        i += character_length(text[i]);
    }
    return false;
}

void set_menu_item_rec_info(short menu_id, short item, const unsigned char* name) {
    menu_table_item* e = get_menu_table_item(menu_id);
    if (!e || item < 1 || item > e->item_count || !e->has_names) return;
    // The limit of 63 counts bytes, not characters, and the shortened name is the one that is
    // registered.
    e->item_names[size_t(item)] = pascal(name).substr(0, kMenuItemNameLength);
    register_name(e, item, e->item_names[size_t(item)]);
}

void parse_a_menu(MenuRef menu) {
    if (!menu) return;
    const short count = short(CountMenuItems(menu));
    // The entry has to exist before the loop, because set_menu_item_rec_info finds it by menu id
    // and does nothing without one.
    insert_menu_in_menu_table(menu, count);
    const short id = GetMenuID(menu);
    for (short i = 1; i <= count; ++i) {
        unsigned char text[256];
        unsigned char name[256] = {0};
        GetMenuItemText(menu, MenuItemIndex(i), text);
        if (parse_a_menu_item(text, name)) {
            SetMenuItemText(menu, MenuItemIndex(i), text);
            set_menu_item_rec_info(id, i, name);
            const std::string legacy = pascal(name);
            const short number = NameToCommand(legacy.c_str());
            // A name without a legacy number gets key 0, and the item then keeps the command
            // character of its definition.
            const uint32_t key = number < 0 ? 0 : CSCKManager::GetSCKey(get_guid(unsigned(number)));
            // A command-key shortcut on a plain character becomes the item's command character:
            // lower case with Shift, which the step below turns into the letter with Shift.
            if ((key & kSCKCommand) && (key & 0xFF00) == 0) {
                const int c = int(key & 0xFF);
                SetItemCmd(menu, MenuItemIndex(i),
                           CharParameter((key & kSCKShift) ? std::tolower(c) : std::toupper(c)));
            }
        } else {
            // Without a bar the whole item text serves as the legacy name, and the menu goes on
            // showing it unchanged.
            set_menu_item_rec_info(id, i, text);
        }
        // A lower-case command character in a menu's definition means Shift.
        CharParameter cmd = 0;
        // Read back from the menu, so that a character set just above and one from the menu's
        // definition take the same path: "s" becomes "S" with Shift.
        GetItemCmd(menu, MenuItemIndex(i), &cmd);
        if (cmd >= 'a' && cmd <= 'z') {
            SetMenuItemModifiers(menu, MenuItemIndex(i), kMenuShiftModifier);
            SetItemCmd(menu, MenuItemIndex(i), CharParameter(cmd - 'a' + 'A'));
        }
    }
}

void insert_menu_item_rec(short menu_id, short item, const char* name) {
    menu_table_item* e = get_menu_table_item(menu_id);
    // item_count + 1 is allowed and appends; a lower number moves the names from there on up by
    // one.
    if (!e || !e->has_names || !name || item < 1 || item > e->item_count + 1) return;
    ++e->item_count;
    e->item_names.insert(e->item_names.begin() + item, std::string(name).substr(0, kMenuItemNameLength));
    register_name(e, item, e->item_names[size_t(item)]);
}

void remove_menu_item_rec(short menu_id, short item) {
    menu_table_item* e = get_menu_table_item(menu_id);
    if (!e || !e->has_names || item < 1 || item > e->item_count) return;
    e->item_names.erase(e->item_names.begin() + item);
    --e->item_count;
}

void set_menu_items_rec_info_pfloater(MenuRef menu, const std::vector<unsigned long>& plugin_flags) {
    if (!menu) return;
    const short count = short(CountMenuItems(menu));
    insert_menu_in_menu_table(menu, count);
    menu_table_item* e = get_menu_table_item(GetMenuID(menu));
    // The lookup goes by id alone, so it can give nothing when the table was full, or another menu
    // with the same id; neither may be filled from this menu.
    if (!e || e->menu != menu) return;
    for (short i = 1; i <= count; ++i) {
        EnableMenuItem(menu, MenuItemIndex(i));
        unsigned char text[256];
        GetMenuItemText(menu, MenuItemIndex(i), text);
        if (e->has_names) e->item_names[size_t(i)] = pascal(text).substr(0, kMenuItemNameLength);
        // Two records are made for an item, differing in one rule argument, and each is entered in
        // several categories, so those categories share the record.
        menu_updt_table_item* a = create_menu_updt_table_item(e, i, 0, 1, nullptr);
        menu_updt_table_item* b = create_menu_updt_table_item(e, i, 0, 2, nullptr);
        // Items count from 1 and flags from 0. Items beyond the end of plugin_flags are treated as
        // having no flag.
        if (size_t(i - 1) < plugin_flags.size() && (plugin_flags[size_t(i - 1)] & 1)) {
            insert_item_in_menu_update_table(3, b);
            insert_item_in_menu_update_table(27, b);
            insert_item_in_menu_update_table(17, a);
        }
        insert_item_in_menu_update_table(2, b);
        insert_item_in_menu_update_table(13, a);
        insert_item_in_menu_update_table(33, a);
    }
}

void execute_menu_command(menu_table_item* entry, short item, short modifiers, palette_obj* palette_object) {
    if (!entry || !entry->has_names || item < 1 || item > entry->item_count) return;
    // While a menu is being torn off the pick never reaches the dispatcher; without a hook it is
    // dropped.
    if (tearing_off_menu) {
        if (set_new_fkey_mitem_hook) set_new_fkey_mitem_hook(entry->menu_id, item);
        return;
    }
    unsigned char name[256];
    to_pascal(entry->item_names[size_t(item)], name, kMenuItemNameLength);
    // The menu id goes in the upper 16 bits and the item in the lower: menu 300, item 2 gives
    // 0x012C0002. The 16-bit casts keep a negative id from spreading its sign over the other bits.
    function_dispatcher(name, palette_object, long((uint32_t(uint16_t(entry->menu_id)) << 16) | uint16_t(item)),
                        modifiers);
}
