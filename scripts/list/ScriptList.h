// The script list of the scripts palette: one script of the library shown as rows, each a token
// (a command, a parameter change, a stroke) or, below an opened token, one of its values. No row
// is kept: every operation walks the script's tokens again through a channel and hands each row,
// built by the handlers in their list-element mode, to a visitor with its row index. Whether a
// row is open or selected lives in its token's header flags, so both are saved with the script.
// Edits rewrite the stream in place, or shift it when its length changes. A script of an older
// resource-file library is listed from a copy in the new header form, written back into its
// resource chunks after each edit. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/tokens/ScriptTokens.h"

// Header flag bits the list keeps in a token.
enum : UInt16 {
    kTokenRowOpen = 0x8000,
    kTokenRowSelected = 0x4000,
    kTokenAlternateLabel = 0x0001,
};

constexpr short kScriptRowHeight = 20;
constexpr short kScriptRowIndent = 16;
constexpr SInt32 kMoveBufferBytes = 32000;

// The dialogs the list edits values with, and the palette it draws into, installed at start-up.
struct ScriptListServices {
    // Runs value dialog `dialog` (310 check box, 311 number, 312 bounded number, 313 colour,
    // 314 text) with `count` text fields (256 bytes each, C strings) preset, the row's label and
    // the two bounds as text (null without bounds). On OK the dialog calls accept with the
    // fields; a false answer beeps and keeps the dialog up. True when confirmed and accepted.
    bool (*value_dialog)(short dialog, const unsigned char* label, char (*fields)[256], short count,
                         const char* low, const char* high,
                         bool (*accept)(char (*fields)[256], void* context), void* context);
    // Redraws the whole list (update category 286) and its scroll bar, or one row.
    void (*redraw_list)();
    // Inside a walk the element is the walk's own: the row is drawn from it.
    void (*redraw_row)(short index, const script_list_element* element);
    void (*menu_update)();
    // The script library dialog for choosing a script: its slot, -1 when cancelled.
    short (*choose_script)();
    // The palette's script selector reloads its list.
    void (*scripts_changed)();
    void (*beep)();
    void (*watch_cursor)(bool on);
};
void install_script_list_services(const ScriptListServices* services);  // null removes them

// The list state.
extern short current_script;
extern short scr_start_index;
extern short scr_n_displayed;
extern Handle script_list_scrap;
extern long script_list_scrap_length;
extern bool script_is_selected;
extern bool dont_scr_reset;
extern short scr_playback_last_index;
extern long size_always_chan;
extern session_channel* scr_chan;
extern bool sl_abort;

// Walking: rows shown, the visitor called with each; -1 when a visitor or a damaged token
// stopped the walk.
short for_all_script_list_elements(short script, script_list_element_proc visitor, short level,
                                   bool write);
short number_of_script_elements();
bool get_indexed_script_element(short index, script_list_element* out);
long get_token_header_offset(short index);
bool script_element_selection(short* n, short* first, long* first_offset);
// The index of the last selected row of the last selection query.
short last_selected_script_element();

// Selection and opening.
void select_script_element(script_list_element* element, short index);
void deselect_script_element(script_list_element* element, short index);
void set_selected(script_list_element* element);
void set_select_indices(short first, short last);
void select_all_script_proc();
void deselect_all_script_elements(short n);
bool deselect_script_proc();
void toggle_open(script_list_element* element);

// The text a row shows after its label (its value read from the stream at its offset).
void script_row_value_text(const script_list_element& element, char* text, size_t size);
// The label a row shows: its name, or for a radio group the chosen choice's name.
void script_row_label(const script_list_element& element, unsigned char* label);

// Clicks: what the list does with a press on a row, given as list coordinates (rows from the
// list's top), and whether it is a double click. The list is redrawn through the services.
bool scr_list_click(Point local, short list_width, short list_height, UInt16 modifiers,
                    UInt32 when);
// The double-click interval in ticks.
void set_script_list_double_click_ticks(UInt32 ticks);
// Edits the value of row `index` with its dialog; true when a value was written.
bool edit_script_element(short index);

// Scrolling.
short get_scr_start_index();
short get_scr_n_displayed();
bool accomodate_script_element(short index);
void init_scr_list();
// One step of the scroll bar: part 20 up, 21 down, 22 page up, 23 page down, 129 the thumb
// moved to `thumb`. True when the first row shown changed.
bool scr_scroll_step(short part, short thumb);

// The clipboard and editing.
bool write_to_scrap(const void* bytes, short n);
bool delete_session_bytes(session_channel* channel, long at, long count);
bool insert_session_bytes(session_channel* channel, long at, const void* bytes, long count);
void copy_script_elements();
void copy_script_element(script_list_element* element, short index);  // the visitors
void clear_script_element(script_list_element* element, short index);
void clear_script_elements();
void copy_script_btn_proc();
void cut_script_btn_proc();
void paste_script_btn_proc();
void clear_script_btn_proc();

// The value editors (the row's label, the value changed in place, the bounds).
bool get_short_value(const unsigned char* label, short* value, short low, short high);
bool get_long_value(const unsigned char* label, SInt32* value, SInt32 low, SInt32 high);
bool get_Fixed_value(const unsigned char* label, SInt32* value, SInt32 low, SInt32 high);
bool get_Fract_value(const unsigned char* label, SInt32* value, SInt32 low, SInt32 high);
bool get_float_value(const unsigned char* label, float* value, double low, double high);
bool get_double_value(const unsigned char* label, double* value, double low, double high);
bool get_Pixel_value(const unsigned char* label, UInt32* pixel);
bool get_check_box_value(const unsigned char* label, short* value);
bool get_pascal_string_value(const unsigned char* label, unsigned char* string);

// The buttons and the list's state.
void show_script(short script);  // shows the script, its rows deselected; closed when it fails
void open_script_btn_proc();
void new_script_btn_proc();
void close_script_btn_proc();
void scr_playback_paused();
// At quit (and whenever the script files close): the copy a resource-file library's script is
// listed from is closed and its file removed.
void drop_listed_script_copy();
void scr_reset(bool rebuild);
void redo_scr_list();
