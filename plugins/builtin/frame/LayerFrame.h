// The frame the built-in parameter layers share: the suite table and its acquiring, the globals
// block the host keeps between calls, the selector dispatch, the dynamic-layer protocol (menu
// item, menu hit with its undo checkpoint, options on a working copy, render, update rectangle),
// the row-by-row render through one table, and the modal dialog loop on the program's pump.
// Each layer's module compiles its own copy: a module links nothing of the program and reaches
// the host through its suites and the few services named in the includes below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"
#include "plugins/host/PluginInterface.h"

struct AIBrushSuite;

namespace builtin_layer_frame {

// The suites of a parameter layer, in the block's order.
struct layer_globals {
    const AIBlockSuite* block;
    const ZVTPluginFloaterSuite* floater;
    const ZVTPictureSuite* picture;
    const ZVTUserSuite* user;
    const ZVTArtMaterialSuite* art;  // only for the kinds that read the materials
    const AIBrushSuite* brush;       // only for the kinds whose tools follow pen strokes
};

struct import_entry {
    const char* name;
    int32_t version;
    const void** target;  // may be null: the entry is passed over
};
// Each entry in order; the first failing acquire's error, else 0.
AIErr acquire_suites(const AIBasicSuite* basic, const import_entry* imports, size_t count);
AIErr release_suites(const AIBasicSuite* basic, const import_entry* imports, size_t count);

// What one parameter layer brings to the frame. Records are handles of record_size bytes whose
// multi-byte fields are big-endian outside the spans that swap them.
struct layer_kind {
    const char* name_key;             // the label of its menu item
    const unsigned char* identifier;  // Pascal string, stored with documents
    short resource_id;                // its dialog, string list and icon
    short name_item;                  // the string list's layer name and undo text
    bool acquire_every_call;
    bool roll_back_failed_layer;  // a failed new-layer call rolls back to the checkpoint
    bool menu_hit_reports_dialog;  // the menu hit answers the dialog's error word
    int32_t record_size;
    void (*defaults)(UInt8* record);  // native order
    void (*swap)(UInt8* record);
    void (*copy)(UInt8* to, const UInt8* from);  // stored order
    // The 256-entry table of a native record into table; false when the record holds nothing
    // sound (the render then shows the picture beneath unchanged).
    bool (*table)(const UInt8* record, UInt8* table);
    // The options dialog on the working handle; its changed flag, the error in error.
    bool (*dialog)(void* layer, Handle* working, bool is_new, AIErr* error);
    // Optional: a kind that differs from the parameter layers' road answers these selectors
    // itself (null takes the frame's).
    AIErr (*menu_hit)(PFloaterMessage* m) = nullptr;
    AIErr (*options)(PFloaterMessage* m) = nullptr;
    AIErr (*render)(PFloaterMessage* m) = nullptr;
    AIErr (*update_rect)(PFloaterUpdateMessage* m) = nullptr;
    bool art_materials = false;  // acquires the Art Material suite too
    bool brush_strokes = false;  // acquires the brush suite too, for its stroke loop
    // Optional: a plug-in of several kinds registers its own menu items at start-up, and one
    // that keeps its own undo data answers "Plugin Floater Undo" and "Plugin Floater Redo".
    AIErr (*add_menu_items)(AIPluginMessage* head) = nullptr;
    AIErr (*undo)(PFloaterUndoMessage* m, bool redo) = nullptr;
    short icon_id = 0;  // its layers palette icon when not resource_id
};

// The layers palette icon of that number (a 'PIKT' resource), or null when there is none.
void* layer_icon(short id);

// The plug-in's own state, one per module.
extern layer_globals* g;
extern const layer_globals* suites;  // the receiving suite pointers
extern bool in_dialog;

// The entry point's body: every selector in its order.
AIErr dispatch(const layer_kind& kind, const char* selector, void* message);

// The layer's record rendered: the composite beneath it row by row through the kind's table, the
// top byte cleared, into the layer's own picture. Errors of the Block suite are returned; an
// empty layer or a row buffer not had renders nothing and succeeds.
AIErr render_layer(const layer_kind& kind, void* layer, const UInt8* native_record);
// Rows through a ready table (the same one for red, green and blue).
void render_rows(void* layer, const UInt8* table);

// The layer's name or an undo text: item of the kind's string list.
void list_string(short list, short item, char* out, size_t capacity);
// The options selector's road on a working copy of the layer's record: the kind's dialog, then
// the changed copy packed (with the undo text for an existing layer), else freed.
AIErr do_options(const layer_kind& kind, PFloaterMessage* m, bool is_new);

// A handle of the kind's defaults in stored order, or null.
Handle create_floater_handle(const layer_kind& kind);

// The busy cursor: the watch resource, or the platform's busy cursor (noted once) without it.
void busy_cursor();
void arrow_cursor();

// Big-endian fields of a record.
int32_t be32(const UInt8* p);
int16_t be16(const UInt8* p);
void swap32(UInt8* p);
void swap16(UInt8* p);

// The modal dialog: the dialog loaded from the kind's resource and, for an existing layer, moved
// to the stored position; null when it cannot be had.
DialogRef open_dialog(const layer_kind& kind, bool is_new, short left, short top);
// The loop: each event the dialog does not take goes to the host; Return and Enter act as item
// 1; a press in the dialog goes to on_press (local point) before the item, and every item to
// on_item, which answers 0 to go on, 1 for OK and 2 for Cancel. The host ending the dialog is a
// Cancel. Answers 1 or 2.
int run_dialog(DialogRef d, bool (*on_press)(DialogRef, Point), int (*on_item)(DialogRef, short item));
// Called by the loop with a press outside the dialog before the host sees it; true when it took
// the press (a dialog whose tools work in the document window). Null for none.
extern bool (*on_outside_press)(const EventRecord& e);
// Called by the loop with each null event (the mouse at rest or moving, no button); null for none.
extern void (*on_idle)(const EventRecord& e);
// Called by the loop with a character typed into the dialog before the dialog sees it (Return
// and Enter excepted); true when it took the key. Null for none.
extern bool (*on_dialog_key)(DialogRef d, char c);
// Called by the loop with the host's flags when an event the host took changed something the
// plug-ins draw from (0x4 the paper, 0x40 the clone source); null for none.
extern void (*on_host_change)(int32_t changed);
// The dialog's position now, global.
void dialog_position(DialogRef d, short* left, short* top);
void close_dialog(DialogRef d);
// Redraws the layer over its whole area.
void redraw(void* layer);
// While the mouse is held (the modal loop not running), the windows waiting to be drawn are
// drawn now, the dialog's own here and the others by the host: a preview reaches the screen.
void draw_waiting_updates(DialogRef d);
// A dialog item's rectangle, and a user item drawn by the procedure.
Rect item_box(DialogRef d, short item);
void set_user_item(DialogRef d, short item, void (*draw)(DialogRef, DialogItemIndex));
// An edit text item read as a whole number; an empty text or one that is no number reads as 0.
long item_number(DialogRef d, short item);
void set_item_number(DialogRef d, short item, long value);
// A check box item set or cleared.
void set_check(DialogRef d, short item, bool on);
// A button item enabled or dimmed.
void enable_item(DialogRef d, short item, bool enabled);

}  // namespace builtin_layer_frame
