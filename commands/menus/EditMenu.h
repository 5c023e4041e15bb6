// The Edit menu's Undo and Redo items: their texts name the newest record of each list, and
// their enabled states follow the records. The menu bar shows these items once it exists.
#pragma once

#include <string>

struct undo_stack_entry;

struct menu_item_state {
    std::wstring text;
    bool enabled = false;
};

extern menu_item_state gEditUndoItem;  // item 1 of "MenuEdit|Edit"
extern menu_item_state gEditRedoItem;  // item 2

// The name an undo record is shown by.
std::wstring undo_entry_name(const undo_stack_entry* entry);
// Sets the Undo and Redo items from the current document's records.
void undo_paste_enables();
// Enables the Undo and Redo items by whether there is something to undo or redo.
void refresh_edit_menu_items();
