// The document commands that live with the edit window: deleting the selected pixels or
// layers, clearing the canvas, showing impasto and tracing paper, and the script commands of
// the delete, the delay and the old view-mask switch.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;
class cruiser;
struct mask_entry;
struct session_channel;
struct token_header;

constexpr short kBackspaceToken = 49, kViewMaskToken = 219, kDelayParameter = 51;

// Deletes the selected pixels, or the selected layers: layersOnly is the delete button's form
// (layers or nothing), layersFirst the form of old scripts (layers when any are selected).
void do_pixel_delete(canvas* doc, bool layersOnly, bool layersFirst);
void rec_backspace(bool button);
void rec_delay(short seconds);
// Waits the seconds through the event loop; the user's cancel ends the wait (true), a
// negative value waits nothing.
bool script_delay(short seconds);
void canvas_clear(canvas* doc);
void toggle_impasto();
void toggle_tracing_paper(bool force);
float get_tracing_paper_opacity();
void update_tracing_paper_state();

bool proc_backspace(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_delay(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_view_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);

// What the commands ask of the selections, clone points, palettes and menus above the
// window, installed at start-up; unset entries do nothing or answer no.
struct EditCommandServices {
    // The selection: whether there is one (and whether it is a plain rectangle); whether the
    // effect goes to a current layer.
    bool (*is_selection)(canvas* doc, bool* rectangular) = nullptr;
    bool (*effect_on_layer)(canvas* doc) = nullptr;
    // The kind of a channel entry: 1 the layer's own mask, 2 to 4 a channel or layer mask.
    short (*mask_entry_kind)(const mask_entry* entry) = nullptr;
    // Fills rect of the picture as far as the selection covers it (all of it when
    // rectangular): through false fills the colour plane with value keeping the mask, true
    // every plane.
    void (*fill_selection)(picture* p, const Rect& rect, UInt32 value, bool rectangular, bool through) = nullptr;
    // A channel's, layer mask's or layer transparency's values under the selection cleared.
    void (*clear_mask_entry)(mask_entry* entry, const Rect& rect, bool rectangular) = nullptr;
    void (*remove_selection)(canvas* doc) = nullptr;
    void (*select_all)() = nullptr;
    bool (*has_selected_layers)(canvas* doc) = nullptr;
    void (*delete_selected_layers)(canvas* doc) = nullptr;
    bool (*preserve_transparency)() = nullptr;
    void (*layers_changed)() = nullptr;  // the channel list and the layer controls rebuilt
    void (*menu_update)() = nullptr;
    void (*dry_wet_paint)(canvas* doc) = nullptr;
    // A Brush Creator window's scratch pad is cleared instead of its canvas; false when the
    // canvas is no such pad.
    bool (*clear_brush_creator_pad)(canvas* doc) = nullptr;
    // Tracing paper: whether the document can show it, the switch, its opacity, and what
    // follows a change.
    bool (*can_use_tracing_paper)(canvas* doc) = nullptr;
    bool (*clone_tracing)() = nullptr;
    void (*set_clone_tracing)(bool on) = nullptr;
    float (*tracing_paper_opacity)() = nullptr;
    void (*update_menu_category)(short category, int value) = nullptr;
    void (*update_short_dispatcher)(short category, short value, bool redraw) = nullptr;
    void (*update_void_dispatcher)(short category, bool redraw) = nullptr;
    void (*impasto_button_changed)(canvas* doc) = nullptr;
    void (*grid_tracing_off)() = nullptr;
};
void install_edit_command_services(const EditCommandServices& services);
void install_edit_command_scripts();
