// The user's commands on brush variants: save the current brush as a variant or as a new
// category, copy a variant into another category, delete it, throw away unsaved changes of one
// or every variant, and make the current brush the variant's saved version. They write only in
// the user's folder: an installed variant is never changed, only the user's files that shadow
// it are removed.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

// What these commands need of the layers above, installed by the shell at start-up. Null
// entries: the workspace is not told, a category name is its own key, menus stay as they are.
struct VariantCommandHooks {
    void (*reset_workspace_brushes)() = nullptr;
    // The key of a category display name; false when the table has none.
    bool (*category_key)(ConstStr255Param displayName, StringPtr key) = nullptr;
    void (*modal_menus)(bool modal) = nullptr;
    void (*center_window)(WindowRef window) = nullptr;
    // The program's handling of an event a modal dialog leaves (palettes, the tablet, other
    // windows' updates); false when the dialog is to close.
    bool (*modal_event)(EventRecord* event, DialogRef dialog) = nullptr;
};
void install_variant_command_hooks(const VariantCommandHooks* hooks);
const VariantCommandHooks& variant_command_hooks();

// The names a user types: at most 23 characters, every "/" made "-", and a name the file
// system takes as a folder name. False when the text cannot be such a name.
constexpr size_t kLongestVariantName = 23;
bool make_variant_name(const std::string& typed, StringPtr name);

// The filters of the name dialogs and of the copy dialog: Escape cancels, the other windows'
// updates are drawn behind the dialog and their events handled by the program. A press in another
// window reaches the program from a name dialog; from the copy dialog it only beeps.
Boolean variant_name_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit);
Boolean variant_copy_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit);

// The name dialogs; false when cancelled.
bool get_variant_name(StringPtr name, bool& saveColors);
bool get_brush_name(StringPtr name);

void do_save_variant();
void do_save_brush();
void do_copy_variant();
void copy_variant(ConstStr255Param targetCategory);
void do_delete_variant();
bool delete_current_variant(bool flag);
// With the Option key (0x800) every cached file of the library's user folder goes.
void remove_user_variant(UInt32 modifiers);
void set_default_variant();

// The category icon of a new category: the current document's selection scaled to 30 x 30,
// and the category folder made. False when there is no selection or the user kept the old icon.
bool save_brush_style(ConstStr255Param category);
