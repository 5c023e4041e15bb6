// The frame every colour, tone and filter effect runs in: the target chosen from the document
// (its selected layer, or the document itself within its selection, or a selected channel or
// mask), the layer committed to pixels, a modal dialog with a live preview drawn by the same
// row routine the run uses, the undo record around the change, the row loop on two buffers
// allocated once with the selection blend, a stop by Escape or Command-period that puts every
// row back and records nothing, and the finish that redraws, marks the document changed and
// records the effect's token. Main thread only; two runs never overlap.
#pragma once

#include <atomic>
#include <memory>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
class picture;

// What the frame asks of the interface above it, installed at start-up; an entry left null
// answers "no" (no dialog, no commit, no pop-up).
struct EffectServices {
    // The dialog of that id, centred and hidden; null when it cannot be built.
    DialogRef (*centered_dialog)(short id) = nullptr;
    void (*modal_menus)(bool on) = nullptr;
    // An event the dialog does not take (updates and clicks of other windows, the cursor);
    // false ends the dialog as Cancel.
    bool (*modal_event)(EventRecord* event, DialogRef dialog) = nullptr;
    void (*menu_update)() = nullptr;
    // Turns a layer that is not plain pixels into an image layer, asking first when ask; false
    // when it stays as it was.
    bool (*commit_layer)(cruiser* layer, bool ask) = nullptr;
    // Asks once whether every member of the group that is not plain pixels may be committed;
    // false when the user refuses.
    bool (*commit_all)(cruiser* group) = nullptr;
    short (*stop_alert)(short list, short index) = nullptr;
    // Makes the current layer's drawing buffer ready for drawing into; false when it cannot be
    // (a locked layer).
    bool (*set_drawing_buffer)() = nullptr;
    // The dialog kit's pop-up of menu `menu` on item `item`, titled by `label`, showing and
    // changing *value; null when it cannot be made. popup_respond answers whether the user chose
    // another item; popup_terminate ends every pop-up of the dialog.
    void* (*popup_install)(DialogRef dialog, short item, short label, short menu, short* value) = nullptr;
    bool (*popup_respond)(void* popup) = nullptr;
    void (*popup_terminate)(DialogRef dialog) = nullptr;
    // Whether the layers' transparency is kept as it is.
    bool (*preserve_transparency)() = nullptr;
    // A slider over the dialog's item, titled by string (list, index), bound to *value (16.16)
    // from min to max in steps of step, read out with two decimals or as a percentage, calling
    // change while it is dragged; null when it cannot be made. Its bar starts past the widest of
    // the titles (list, aligned[0 ... count - 1]), so that the dialog's sliders line up.
    // slider_click tracks a press at a local point to the release and answers whether the press
    // was the slider's.
    void* (*slider_make)(DialogRef dialog, short item, short list, short index, const short* aligned, int count,
                         long min, long max, SInt32* value, long step, bool percent, void (*change)()) = nullptr;
    bool (*slider_click)(void* slider, Point where) = nullptr;
    void (*slider_draw)(void* slider) = nullptr;
    void (*slider_dispose)(void* slider) = nullptr;
    // The slider's readout in whole degrees of its value in radians.
    void (*slider_degrees)(void* slider) = nullptr;
    // The slider's readout with that many decimals (0: a whole number) instead of two.
    void (*slider_decimals)(void* slider, int decimals) = nullptr;
    // slider_make without the readout, the bar reaching the item's right edge: a field beside it
    // shows the value instead.
    void* (*slider_make_bare)(DialogRef dialog, short item, short list, short index,
                              const short* aligned, int count, long min, long max, SInt32* value,
                              long step, void (*change)()) = nullptr;
    // Moves the slider to value (held to its range) and draws it; the change procedure is not
    // called.
    void (*slider_set)(void* slider, long value) = nullptr;
    // The system colour picker from rgb (0x00RRGGBB), asking with string list 1's item prompt
    // (0: no prompt); true and *chosen when the user chose one.
    bool (*choose_colour)(UInt32 rgb, UInt32* chosen, short prompt) = nullptr;
    // Enables or disables the slider (a disabled one is drawn grey without its readout) and
    // has it redrawn.
    void (*slider_enable)(void* slider, bool on) = nullptr;
    // popup_install with a menu the caller made (the pop-up owns and disposes of it).
    void* (*popup_install_menu)(DialogRef dialog, short item, short label, short menu_id, MenuRef menu,
                                short* value) = nullptr;
};
void install_effect_services(const EffectServices* services);  // null removes them
const EffectServices& effect_services();

// One run's target.
struct EffectRun {
    canvas* doc = nullptr;
    picture* target = nullptr;  // the document itself or its selected layer
    Rect rect{0, 0, 0, 0};      // the area to change, in the target's coordinates
    Rect doc_rect{0, 0, 0, 0};  // the same in the document's
    bool channel = false;       // a channel or layer mask of its own plane changes instead
    bool mask_byte = false;     // only the mask byte of the target's pixels changes
    bool masked = false;        // the selection is not a plain rectangle: rows are blended
    bool to_layer = false;
};

// Chooses the target of the current document and commits a layer that is not plain pixels
// (asking unless played back, or always when always_ask). False when there is nothing to
// change: no document, a group, a declined or failed commit.
bool effect_target(EffectRun& run, bool played_back, bool always_ask = false);
// The channel and mask-byte targets the current document's selected mask gives.
void effect_mask_targets(canvas* doc, bool* channel, bool* mask_byte);
// A run on a layer whose pixels spread past what they cover: its area grows by `by` on every
// side, as far as the layer's own plane reaches, and its document area with it, within the
// document, so that the record keeps and the screen shows what the spread reaches.
void effect_grow_layer_run(EffectRun& run, long by);

// Opens the undo record (kind: the token) that saves what the run will touch; inner also saves
// the selected channel's plane for a channel target.
void effect_open_undo(const EffectRun& run, short token, bool inner = true);

// An effect's pixel rule: transforms count words of a row in place (only the mask byte for
// mask_byte).
struct EffectRule {
    void (*apply)(const void* context, UInt32* row, long count, bool mask_byte) = nullptr;
    const void* context = nullptr;
    bool honours_masks = true;  // false: channels and masks play no part, colours always change
    bool silent = false;        // no busy cursor, no progress and no stop (passes nobody sees)
    // Rules that need the row's place (the target's row and first column) use this in place
    // of apply.
    void (*apply_at)(const void* context, UInt32* row, long count, short v, short h) = nullptr;
    // Each word changes on its own (a row may be given a piece at a time) and the rule may run
    // on several threads at once: the rows of a large target, not blended through a mask, then
    // go a tile's part at a time on a team.
    bool banded = false;
};

enum class RowsEnd { Done, Stopped, NoMemory };
// The row loop over rect of target. In the preview it writes the visible part into the
// dialog's preview and reports no progress; otherwise it writes the target and reports
// progress titled by general message `title`, and a stop request puts back the rows written
// (the open undo record rolled back and discarded; `aborted` stays set). When the row buffers
// cannot be had it shows the memory alert and changes nothing; outside the preview the open
// undo record is then discarded too, so that the run ends as a stopped one.
RowsEnd effect_rows(picture* target, const Rect& rect, bool masked, bool preview, short title,
                    const EffectRule& rule);

// For an effect's own row loop: a buffer of count words, null when it cannot be had (as the
// frame's row buffers, whose memory failure it shares); the busy cursor and the progress
// display titled by general message title.
std::unique_ptr<UInt32[]> effect_row_buffer(long count);
void effect_progress_start(short title);

// The workers a pass over whole rows of width x rows pixels runs on: one inside another parallel
// region, else the team the platform's limits set, else one for a small area and the team
// WorkerTeam gives for a larger one.
int effect_rows_workers(long width, long rows);
// Whether r lies within p (whose tiles a team's pieces then are).
bool effect_rect_inside(const picture* p, const Rect& r);
// On the calling thread of a team, its own rows done: the rows the team has done (of rows)
// reported while the others finish them. With ended, it returns at a stop asked or once ended
// is set (the team leaving its rows). True when a stop was asked.
bool effect_report_rows(const std::atomic<long>& done, long rows, const std::atomic<bool>* ended);

// The closing step of a run whose rows all went: a layer's bounds covering what the run's area
// put past them (cover_layer_content), the undo record closed, the area redrawn, the document
// marked changed, the menus brought up to date, then the effect recorded.
void effect_finish(const EffectRun& run, void (*record)());

// The modal dialog of an effect. Items 1 OK, 2 Cancel, preview_item the live preview, the rest
// the effect's.
struct EffectDialog {
    short id = 0;
    short preview_item = 3;
    void (*fill)(DialogRef dialog) = nullptr;  // the controls from the parameters
    void (*keep)() = nullptr;                  // the parameters copied for Cancel
    void (*restore)() = nullptr;               // and put back
    // An item of the effect's; true when a parameter changed (the preview is redrawn).
    bool (*item)(DialogRef dialog, short item) = nullptr;
    // OK: checks the fields (showing the effect's alert); false keeps the dialog open.
    bool (*accept)(DialogRef dialog) = nullptr;
    // The pixel routine in preview mode over the visible part of the picture.
    void (*preview)(picture* p, const Rect& visible, bool masked) = nullptr;
    // Called before the dialog is disposed (pop-ups ended).
    void (*closing)(DialogRef dialog) = nullptr;
    // The preview shows the effect through the selection's mask as the effect changes it.
    bool modmask = false;
    // The preview's pixels are the target's colours the effect gives: the document shows them
    // in place while the dialog is open and follows its controls. Off for a preview of another
    // kind, a mask or a pattern say, whose OK leaves the target's pixels as they are.
    bool on_document = true;
    // After fill: false when a control could not be made (the dialog closes as Cancel).
    bool (*ready)() = nullptr;
    // A null event before the rest of the program sees it; true when the effect took it (the
    // cursor over the document, say).
    bool (*idle)(DialogRef dialog, const EventRecord& event) = nullptr;
    // After the rest of the program handled an event while the dialog was up (a colour chosen
    // in another window, say).
    void (*after_modal_event)(DialogRef dialog) = nullptr;
    // A key press before the dialog sees it; true when the effect took it.
    bool (*key)(DialogRef dialog, const EventRecord& event) = nullptr;
    // A press in the preview before it pans; true when the effect took it (a drag drawn there).
    bool (*preview_press)(DialogRef dialog, const EventRecord& event) = nullptr;
    // The alerts (general messages) shown when the dialog cannot be made and when its preview
    // cannot be set up; 0 for none.
    short no_dialog_alert = 0;
    short no_preview_alert = 0;
};
// True on OK; false on Cancel (the parameters put back) or when the dialog or its preview
// cannot be made.
bool run_effect_dialog(const EffectDialog& dialog, const EffectRun& run);
// A dialog text item as a C string (out holds 256 bytes), and set from one.
void effect_item_text(DialogRef dialog, short item, char* out);
void effect_set_item_text(DialogRef dialog, short item, const char* text);
// A dialog item's box, and a user item drawn by proc over it (or over box when given).
Rect effect_item_box(DialogRef dialog, short item);
void effect_user_item(DialogRef dialog, short item, UserItemProcPtr proc, const Rect* box = nullptr);
// Whether a modal dialog's event belongs to the rest of the program: the idle, another window's
// update, a click outside the dialog.
bool effect_event_elsewhere(DialogRef dialog, const EventRecord* event);
// Enter with the control key held, which no effect dialog takes as OK: the key is dropped, the
// event becoming a null event for the dialog. True when it was.
bool effect_drop_control_enter(EventRecord* event);
// Whether the event is a press inside the item's box; *local the press in the dialog's coordinates.
bool effect_item_pressed(DialogRef dialog, const EventRecord* event, short item, Point* local);

// Where the press that hit the dialog's item was made, in its coordinates: a press is handled
// after ModalDialog returns, when the mouse may have moved on. The mouse where it is now when no
// press was seen.
Point effect_press_point(DialogRef dialog);

// The dialog open now, or null.
DialogRef effect_dialog();
// Recomputes and draws the open dialog's preview at once (a slider's change while dragged).
void effect_draw_preview();

// --- The parts of an effect's dialog

// One slider of an effect's dialog over a user item: its title (an entry of the slider labels),
// its 16.16 range and step, the dialog copy it moves (the setting's value x 65536, rounded),
// the readout as a percentage or with two decimals, and what runs while it is dragged.
struct EffectSliderRow {
    short item = 0;
    short label = 0;
    long min = 0, max = 0x10000, step = 0x100;
    SInt32* copy = nullptr;
    bool percent = false;
    void (*change)() = nullptr;
    void* slider = nullptr;  // made by effect_make_sliders
    bool degrees = false;    // a value in radians read out in whole degrees
    signed char decimals = -1;  // 0 or 1: the readout's decimals instead of two
    // An edit field beside the slider in place of its readout: it follows the slider, and a
    // number typed into it (a percentage for percent rows) moves the slider.
    short field = 0;
    SInt32 shown = 0;  // the value the field last showed
};
// The rows' sliders, every bar beginning past the widest title of the rows so that they line
// up, each drawn by its item. False, after the memory alert, when one cannot be made; the rows
// made stay for effect_dispose_sliders.
bool effect_make_sliders(DialogRef dialog, EffectSliderRow* rows, int count);
// A press on item: when it is a row's and lands on its slider, the slider follows the mouse to
// the release; true then. When item is a row's field holding a number, the value (held to the
// row's range) goes to the copy and the slider; true then.
bool effect_slider_item(DialogRef dialog, EffectSliderRow* rows, int count, short item);
// Every row's field that holds a number taken as by effect_slider_item (a dialog answered by
// its fields' texts alone, at OK).
void effect_take_slider_fields(DialogRef dialog, EffectSliderRow* rows, int count);
void effect_dispose_sliders(EffectSliderRow* rows, int count);
// A 16.16 dialog copy of a setting and back.
SInt32 effect_fixed(double value);
inline double effect_unfixed(SInt32 copy) { return double(copy) / 65536.0; }

// The source pop-up: menu `menu` holds the effect's `builtin` sources; a separator and the
// current document's channel-list entries follow, so that value builtin + 1 + n picks entry n.
// A value naming an entry that no longer exists becomes 1. offered[i] false greys built-in
// source i + 1 (offered may be null). False when the pop-up cannot be made.
bool effect_source_popup(DialogRef dialog, short item, short label, short menu, short builtin, short* value,
                         const bool* offered);
// A press on the pop-up: true when another source was chosen (the value is written).
bool effect_source_respond();
// The channel-list entry a source value picks, 0 for a built-in source.
inline short effect_source_entry(short value, short builtin) { return value > builtin + 1 ? short(value - builtin - 1) : 0; }
// Whether the value names a built-in source or an entry of the current document's list.
bool effect_source_exists(short value, short builtin);

// A colour swatch over a user item: the colour inset by one pixel in a black frame; a press asks
// the system colour picker (with string list 1's item prompt, 0 for none) and answers whether a
// colour was chosen (written to *rgb and drawn).
void effect_draw_swatch(DialogRef dialog, short item, UInt32 rgb);
bool effect_swatch_click(DialogRef dialog, short item, UInt32* rgb, short prompt = 0);

// --- Scripts

// An effect's own script handler, replacing the stand-in of the token it registers at the next
// start of the script tables.
void install_effect_script(script_handler handler);
