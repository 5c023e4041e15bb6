// What undo asks of the subsystems above the document model beyond the document services:
// the menus, the selection code, the text layers, the tools and the painting aids. Each entry
// is installed at start-up; one left null does nothing (or answers "none").
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class picture;
struct layer_mask;
struct picture_data_swap;
struct mask_entry;
struct queue;
struct undo_stack_entry;
struct user_mask;
class picture_database;

struct UndoServices {
    // Menus: the Edit menu's undo and redo items, and the enabling of every menu.
    void (*undo_paste_enables)();
    void (*menu_update)();
    void (*update_cut_copy_paste_state)();
    // Tools: false when the current tool cannot be left now.
    bool (*accept_state_change)();
    // Painting aids: the underpainting effect applied when a record closes, reset on undo.
    void (*apply_underpainting)();
    void (*reset_underpainting)();
    // Text layers: told before a record is performed (redo true) and when one is opened.
    void (*text_undo_hook)(undo_stack_entry* entry, bool redo);
    // Puts UTF-8 text into a text layer's text at a character index, or takes out as many
    // characters as it holds from there.
    void (*text_edit)(cruiser* layer, bool insert, short at, const char* text);
    // A snapshot of a text layer's settings (type 11) or path (type 12), or null; the snapshot
    // exchanged with the layer's own (the text then laid out again); the snapshot freed.
    void* (*save_text_state)(cruiser* layer, short type);
    void (*swap_text_state)(cruiser* layer, short type, void* state);
    void (*free_text_state)(short type, void* state);
    // The document's resolution came back: its text layers are sized for it again.
    void (*resolution_restored)(canvas* doc);

    // Selections, masks and paths.
    // Replaces what `to` holds by deep copies of `from`'s paths; false (`to` empty) on failure.
    bool (*copy_frisket_queue)(queue* to, queue* from);
    void (*render_friskets)(canvas* doc);                // the paths into the selection mask
    void (*refeather_paths)(picture* layer);             // a layer's paths again with its feather
    // The selection mask came back: its marching ants are traced again.
    void (*selection_restored)(canvas* doc);
    // The marching ants' drawn bitmaps are stale: made again at their next drawing.
    void (*inval_marquee_bits)();
    // The current document's path display brought up to date (a drawing mode with no paths
    // and no pixel selection left goes off).
    void (*refresh_path_list)();
    // A picture's selection mask came back with its pixels: traced as it is within the
    // picture's mask_rect into the document's marching ants (the document's own only).
    void (*retrace_selection)(picture* p, canvas* doc);
    // A picture's own paths rendered into its selection mask, cleared first.
    void (*render_picture_paths)(picture* p);
    void (*dispose_user_mask)(user_mask* m);
    void (*destroy_layer_mask)(layer_mask* m);
    // The channel of a mask entry (the selected one when entry is null), its entry type, the
    // full rectangle of a layer mask and the layer the entry belongs to (null for the canvas's
    // own); null when there is none.
    user_mask* (*selected_channel)(canvas* doc, mask_entry* entry, short* type, Rect* full,
                                   cruiser** owner);
    picture_database* (*user_mask_database)(user_mask* m);
    // A resampled layer mask's values and rectangles exchanged with those the record keeps.
    void (*exchange_layer_mask)(picture_data_swap* s);
    // A channel's or layer mask's settings record (kind 35): its settings and the record's
    // exchanged.
    void (*swap_mask_attributes)(undo_stack_entry* entry);
    SInt32* (*rubberlast)();  // the two process-wide values
    // The current document's path-drawing mode (0 off, 2 through the selection's inside) and the
    // palette's buttons showing it.
    void (*set_path_mode)(short mode);
    void (*translate_floater)(cruiser* layer, short dh, short dv);
    // A reference layer's transform came back: the layer is rendered again through it.
    void (*reference_changed)(cruiser* layer);
    // The mosaic's records (tiles laid or removed, recoloured, the grout colour changed):
    // performed for undo or redo, the affected area painted again.
    void (*mosaic_undo)(undo_stack_entry* entry, canvas* doc);

    // Layer stack and palettes.
    void (*layers_changed)();  // the layer palette and the mask list follow the stack
    // No layer of the current document selected or current.
    void (*deselect_all_layers)();
    // A layer mask made from a layer's transparency, which moves into it (the document gives
    // the mask's full rectangle); a layer's mask applied to its transparency.
    void (*layer_mask_from_transparency)(canvas* doc, cruiser* layer);
    void (*apply_layer_mask)(cruiser* layer);
    // A document whose size undo or redo just exchanged: what lies in its coordinates other
    // than its planes and paths (its layers, selection bounds, annotations) moved by (dh, dv).
    void (*canvas_size_translate)(canvas* doc, short dh, short dv);
    // A document whose size undo or redo just exchanged: its views follow the new size.
    void (*canvas_resized)(canvas* doc);

    // Dynamic layers: a plug-in's own step undone or redone (its data, rectangle and flag as
    // the step keeps them); the plug-in is told, and the layer rendered again within rect.
    void (*plugin_undo)(cruiser* layer, void* data, const Rect& rect, UInt8 flag, bool redo);
    // A dynamic layer computes its pixels again within rect (layer coordinates).
    void (*plugin_render)(cruiser* layer, const Rect* rect);
};

void install_undo_services(const UndoServices* services);  // null removes them all
const UndoServices& undo_services();
