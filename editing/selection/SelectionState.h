// A document's selection state and the queries every effect, fill and transform asks first:
// whether there is a selection (and whether it is a plain rectangle), where an effect applies,
// the saved selection that Reselect brings back, and the announcement of a mask change that
// keeps the flags and the marquee true.
//
// The selection fields live in the picture and canvas records:
//   selection_rect        the rectangle the next operation applies to (the effect rectangle)
//   selection_layer_rect  the same less the current floater's offset
//   selection_screen_rect the same in window coordinates, clipped to the view
//   mask_rect             the bounds of what the selection mask holds (empty: nothing)
//   selection_flags[kSelMarqueeTraced]     the mask holds the rendering of the path list
//   selection_flags[kSelMaskWithoutPaths]  the mask holds a pixel selection
//   canvas::selection_state                the selection is exactly selection_rect
//   canvas::floating_picture               the current floater
//   canvas::frisket_backup_record          the selection the last Remove Selection saved
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/Queue.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;
class cruiser;

// A saved copy of a document's selection: its flags, mask bounds, paths and the mask bytes of
// the saved area.
struct frisket_backup {
    // An empty backup for null; whole saves the whole picture's mask, else mask_rect's.
    explicit frisket_backup(canvas* c = nullptr, bool whole = false);
    ~frisket_backup();
    frisket_backup(const frisket_backup&) = delete;
    frisket_backup& operator=(const frisket_backup&) = delete;

    // Writes the saved flags, bounds, paths and mask bytes back into the owner.
    void restore();
    // restore(), then the selection is made active through path-drawing mode 2, unless a
    // drawing mode is already on.
    void RestoreAndActivate();
    // It holds a path or a pixel selection.
    bool can_reselect() const;

    UInt8 mask_from_paths = 0;
    UInt8 mask_is_pixels = 0;
    UInt8 rect_selection = 0;
    Rect area{0, 0, 0, 0};
    Rect mask_bounds{0, 0, 0, 0};
    picture_database mask;  // area's mask bytes in the top byte; invalid when none
    queue friskets;
    canvas* owner = nullptr;
};

// There is an active selection on a document's own picture; is_rect (may be null) tells a
// plain rectangle.
bool is_selection(canvas* c, bool* is_rect);
// Where an effect applies; prepares the document's effect rectangles. rectangular and
// on_floater must be given. keep_floating false drops the floating selections of an image
// floater into it first.
void is_selection_effect(canvas* c, bool* rectangular, bool* on_floater, bool* on_mask,
                         bool* whole, bool keep_floating);
// Whether the picture point lies inside the document's selection: within the effect
// rectangle of a drawn rectangle selection, else where its mask byte is below 128; is_rect (may
// be null) tells which.
bool in_a_selection(canvas* c, Point p, bool* is_rect);
// The document's own picture has a current layer object.
bool is_floating(const canvas* c);
// The object's area is drawn again; all of the document for the canvas itself or none.
void inval_floating_selection(canvas* c, cruiser* object);

// Some path of the picture, at any depth of its groups, is rendered / selected.
bool are_rendered_friskets(picture* p);
bool are_selected_friskets(picture* p);

// The current document's mask changed inside r (everywhere for null): the outline is traced
// again, the bounds grow and the mask counts as a pixel selection.
void dirty_selection(const Rect* r);

// A brush painted the current document's own mask: the mask becomes the document's selection
// and its outline is traced again and drawn, while the stroke goes on at most a marquee frame
// apart, always once it ended.
void selection_painted(bool stroke_ended);
// A brush starts painting the current document's own mask: without a selection shown, everything
// counts as selected, so the mask starts so (what an earlier selection left in it goes).
void selection_painting_starts();

// The path-drawing mode of the current document: 0 off, 1 draws outside, 2 inside; modes 1 and
// 2 make the selection active and show the marquee.
void external_set_pencil(short mode);

// The anti-alias setting of new selection shapes, a named data source made on first use.
bool is_selection_antialiased();
void toggle_selection_antialias(bool on);

// Clears the selection mask (nothing selected) of the picture within r, clipped to it.
void clear_friskets(picture* p, const Rect* r, bool progress);
void delete_all_friskets(canvas* c);

// What the selection code asks of the interface above it; installed at start-up, unset entries
// do nothing.
struct SelectionServices {
    void (*menu_update)() = nullptr;
    void (*update_menu_category)(short category, short value) = nullptr;
    // A classic palette broadcast of a short value under an update category.
    void (*update_short_dispatcher)(short category, short value) = nullptr;
    void (*update_fixed_dispatcher)(short category, long value) = nullptr;
    void (*update_cut_copy_paste_state)() = nullptr;
    void (*update_rt_corner_info)(bool) = nullptr;
    short (*current_tool)() = nullptr;
    void (*set_tool)(short tool) = nullptr;
    void (*drop_all)() = nullptr;
    void (*apply_underpainting)() = nullptr;
    // The text tool's Select All on a text layer; true when it took it.
    bool (*text_select_all)(canvas* c) = nullptr;
    // Drops a floater into its layer; true when the current floater changed.
    bool (*drop_floater_on_layer)(canvas* c, cruiser* floater, bool) = nullptr;
    // Every floating selection, or the control points of the shape tools.
    void (*select_all_layers)(canvas* c) = nullptr;
    void (*deselect_floater)(canvas* c, bool) = nullptr;
    // The current layer made an image layer, asking the painter first; false when refused or
    // when it could not be made.
    bool (*commit_current_layer)(canvas* c) = nullptr;
    // The Layers list scrolled so that the document's current layer shows.
    bool (*flo_accomodate)(canvas* c) = nullptr;
    // The drop-with-mask setting: a drop also selects what it laid down.
    bool (*drop_store_mask)() = nullptr;
    // A layer's wet-paint state follows it when it moves by whole pixels.
    void (*translate_wet)(picture* p, short dx, short dy) = nullptr;
    // The rectangle of p's wet paint in its document's pixels; false when nothing is wet.
    bool (*wet_rect)(picture* p, Rect* out) = nullptr;
    // The brush engine forgets the picture it draws into (that picture is going).
    void (*clear_drawing_buffer)() = nullptr;
    // The auto-select-layer preference: the layer adjuster finds the layer under the pointer
    // instead of keeping the current one.
    bool (*auto_select_layer)() = nullptr;
    // The info palette's rectangle of the selected layers or of the selection.
    void (*update_floater_rect_info)(const Rect& r, bool) = nullptr;
    void (*update_selection_rect_info)(const Rect& r, bool) = nullptr;
    // The Edit menu's undo and paste items follow the newest step.
    void (*undo_paste_enables)() = nullptr;
    // The brush procedures are chosen again: painting follows the path-drawing mode.
    void (*set_pen_type)() = nullptr;
    // What cloning reads from, and the clone source given up (the current pattern takes its
    // place when there is one).
    picture* (*clone_source)() = nullptr;
    void (*reset_clone_source)() = nullptr;
    // Whether a global point lies over the path library's list, where dragged paths are
    // dropped, and the document's selected paths saved there as an item (asking its name).
    bool (*over_path_library)(Point global) = nullptr;
    void (*save_paths_to_library)(canvas* c) = nullptr;
};
void install_selection_services(const SelectionServices* services);
const SelectionServices& selection_services();
