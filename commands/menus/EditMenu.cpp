/*
 * Keeps the Undo and Redo items of the Edit menu in step with the current document and greys or
 * enables the paste items. undo_paste_enables is the full pass: paste items first, then the undo
 * text, then the redo text, each read from the newest entry of its queue. refresh_edit_menu_items
 * is the light pass and touches enabling only. Both record the result in gEditUndoItem and
 * gEditRedoItem before showing it, so the state is kept even while no Edit menu exists to show it.
 */
#include "commands/menus/EditMenu.h"

#include <algorithm>
#include <cstring>

#include "commands/handlers/EditCommands.h"
#include "commands/labels/CommandLabels.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/update/MenuCategories.h"
#include "document/layers/Cruiser.h"
#include "tools/selector/ToolSelector.h"
#include "commands/menus/MenuBars.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"

menu_item_state gEditUndoItem;
menu_item_state gEditRedoItem;

namespace {

std::wstring label(const std::string& key) {
    std::wstring text;
    GetUIItemString(key, text);
    return text;
}

// Operations shown by another operation's name when the record asks for its alternate text.
short alternate_token(short token) {
    switch (token) {
        case 64:
            return 8;
        case 93:
            return 6;
        case 94:
            return 4;
        case 95:
            return 3;
        case 99:
            return 5;
        case 31:
            return 7;
        default:
            return token;
    }
}

// The Edit menu's item, once the menu bar has the Edit menu.
MenuRef edit_menu_with(MenuItemIndex item) {
    MenuRef edit = GetMenuInfo("MenuEdit|Edit").menu;
    // The null test has to come before the count. The count in turn rejects an item number past
    // the end of a menu that is not filled that far.
    return edit && CountMenuItems(edit) >= item ? edit : nullptr;
}

void show_enabling(MenuItemIndex item, bool enabled) {
    MenuRef edit = edit_menu_with(item);
    if (!edit) return;
    if (enabled)
        EnableMenuItem(edit, item);
    else
        DisableMenuItem(edit, item);
}

// With enabling false only the text is written, and the menu item keeps whatever enabled state it
// had.
void show_item(MenuItemIndex item, const menu_item_state& state, bool enabling) {
    MenuRef edit = edit_menu_with(item);
    if (!edit) return;
    TKVStringUTF8 text(state.text);
    SetMenuItemTextWithCFString(edit, item, text.GetCFStringRef());
    if (enabling) show_enabling(item, state.enabled);
}

void enable_smart(const char* name, bool enable) {
    unsigned char pascal[64];
    // A Pascal string has its length in the first byte and no ending zero, so 63 characters fit in
    // the 64 bytes and longer names are cut. "Paste Normal" is stored as 12 followed by its 12
    // characters.
    const size_t n = std::min<size_t>(std::strlen(name), 63);
    pascal[0] = static_cast<unsigned char>(n);
    std::memcpy(pascal + 1, name, n);
    disable_enable_menu_item_smart(pascal, enable);
}

// The legacy paste items follow the clipboards: the text tool pastes text, otherwise an
// image-like layer can become a new image.
void paste_enables(canvas* doc) {
    const long text = query_operation("read_text_scrap_size", 0l);
    cruiser* layer = doc ? doc->floating_picture : nullptr;
    // In this case only text counts: the copied layer is not even looked up, and a new image is
    // not offered.
    if (layer && layer->kind == kCruiserText && Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 15) {
        enable_smart("Paste In New Image", false);
        enable_smart("Paste Normal", text > 0);
        return;
    }
    cruiser* scrap = query_operation<cruiser*>("scrap_cruiser", nullptr);
    if (!scrap && text <= 0) {
        enable_smart("Paste In New Image", false);
        enable_smart("Paste Normal", false);
        return;
    }
    const bool image_like = scrap && (scrap->kind == kCruiserPicture || scrap->kind == kCruiserWatercolor ||
                                      scrap->kind == kCruiserLiquidInk);
    // Text wins over a copied layer: with 12 bytes of text and a picture layer both present, this
    // item is greyed.
    enable_smart("Paste In New Image", text <= 0 && image_like);
    if (doc) enable_smart("Paste Normal", true);
}

// Whether the newest undo step can be faded.
bool can_fade(canvas* doc, const undo_stack_entry* u) {
    const cruiser* layer = doc->floating_picture;
    // Having no current layer does not stop a fade; only these three kinds of layer do. The caller
    // has already found an undo entry in doc, so doc is not null here.
    const bool layer_ok = !layer || (layer->kind != kCruiserPlugin && layer->kind != kCruiserWatercolor &&
                                     layer->kind != kCruiserLiquidInk);
    return layer_ok && undo_colours_fadable(u, doc);
}

}  // namespace

// Tries three sources in order: the text in the handle, the fixed name array, then a label looked
// up by token. A handle whose text starts with zero still counts as a name and gives an empty
// string.
std::wstring undo_entry_name(const undo_stack_entry* e) {
    if (e->name_handle && *e->name_handle) {
        // A zero-terminated wide text of at most the handle's size.
        const auto* w = reinterpret_cast<const wchar_t*>(*e->name_handle);
        // The handle size is in bytes: with a 4-byte wchar_t, 40 bytes hold 10 characters. The
        // scan stops there because a text that fills the handle has no ending zero.
        const size_t n = size_t(GetHandleSize(e->name_handle)) / sizeof(wchar_t);
        size_t len = 0;
        while (len < n && w[len]) ++len;
        return std::wstring(w, len);
    }
    if (e->name_text[0]) {
        std::wstring name;
        for (int i = 0; i < kUndoNameLength && e->name_text[i]; ++i)
            name.push_back(wchar_t(e->name_text[i]));
        return name;
    }
    short token = e->name_token;
    // Only flag b without flag a swaps the token. Token 64 then looks up "ScriptExtName|8"; with
    // both flags set it stays "ScriptExtName|64".
    if (e->name_flag_b && !e->name_flag_a) token = alternate_token(token);
    return label("ScriptExtName|" + std::to_string(token));
}

void undo_paste_enables() {
    canvas* doc = canvas::main_buffer;
    paste_enables(doc);
    undo_stack_entry* u = doc ? newest_entry(&doc->undo_queue) : nullptr;
    // An entry equal to the plugin limit marks the end of what may be undone, so it is treated
    // like an empty queue.
    const bool undoable = u && u != undo_plugin_limit;
    if (!undoable) {
        gEditUndoItem.text = label("UndoPaste|Cannot_Undo");  // its enabling stays
    } else {
        gEditUndoItem.enabled = true;
        gEditUndoItem.text = label("UndoPaste|Undo_") + L" " + undo_entry_name(u);
        update_menu_category(102, can_fade(doc, u) ? 1 : 0);
    }
    show_item(1, gEditUndoItem, undoable);
    undo_stack_entry* r = doc ? newest_entry(&doc->redo_queue) : nullptr;
    // Unlike undo, an empty redo list also clears the enabled state, and the item is then shown
    // with its enabling.
    if (!r || r == redo_plugin_limit) {
        gEditRedoItem.enabled = false;
        gEditRedoItem.text = label("UndoPaste|Cannot_Redo");
    } else {
        gEditRedoItem.enabled = true;
        gEditRedoItem.text = label("UndoPaste|Redo_") + L" " + undo_entry_name(r);
    }
    show_item(2, gEditRedoItem, true);
}

void refresh_edit_menu_items() {
    // The answers come from can_undo and can_redo rather than from the queues, and the item texts
    // stay as the last full pass left them.
    gEditUndoItem.enabled = can_undo();
    gEditRedoItem.enabled = can_redo();
    show_enabling(1, gEditUndoItem.enabled);
    show_enabling(2, gEditRedoItem.enabled);
}
