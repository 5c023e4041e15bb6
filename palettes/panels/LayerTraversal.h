// Walking a document's layer tree in the order of the layers palette's rows (top of the stack
// first, a group before its members), the list index of each shown item, the searches and the
// selection operations built on the walks, and `flo_reset`, which loads the layers palette's
// values and controls from the active layer.
//
// The walk state is process-wide; a walk started inside a visitor (an index lookup, say) keeps
// the state of the walk that called the visitor. Main thread only.
#pragma once

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "framework/data/DataSource.h"

struct FloatingStats;

// A visitor: (containing group, item, index, level, data); 0 stops the walk.
using FloListVisitor = short (*)(cruiser_group* group, cruiser* item, short index, short level,
                                 void* data);
using FloListVisitor2 = short (*)(cruiser_group* group, cruiser* item, short index, short level);

// Visits group's members top first, descending into open groups and into image layers that
// hold layers; each item's level is written first.
void flo_list_traverse(cruiser_group* group, FloListVisitor visitor, short level, void* data);
// The same into every group, open or closed.
void flo_list_traverse_deep(cruiser_group* group, FloListVisitor visitor, short level, void* data);
// The deep walk with its own index and stop flag.
void flo_list_trav_2(cruiser_group* group, FloListVisitor2 visitor, short level);
void flo_list_traverse_init();
void flo_list_trav_2_init();
short flo_list_traverse_term();
short flo_list_trav_2_term();
cruiser_group* flo_list_traverse_containing_pic();
// The top-level item under which the last walk stopped inside a group (null otherwise).
cruiser* flo_list_traverse_outermost_pic();

// The row of item among the shown items of the current document (0 the top row); the number of
// shown items when it is not shown.
short get_floating_picture_index(cruiser* item);
// The first item in list order of kind 0, 4 or 5, or the first shape (kind 2) under the 16.16
// point (any shape without one); null for any other kind.
cruiser* find_layer(canvas* document, short kind, const long* point);
// current when exactly one image-like layer and nothing else is selected; else the selected
// item lowest in the stack (the top row when none is selected, the document without layers).
cruiser* get_lowest_selected_floater(cruiser_group* picture, cruiser* current);

struct SelectionStats {
    short groups = 0, shapes = 0, pictures = 0, compounds = 0, texts = 0, selected = 0;
    bool shapes_only = true, pictures_only = true, plugins_only = true, all_writable = true;
    bool has_shapes = false, has_pictures = false, has_plugins = false, has_open_group = false;
    Rect rect{0, 0, 0, 0};
};
// Over every item of the current document at any depth; true when one is selected (rect is
// set only then). False, nothing written, without a current edit area.
bool floating_selection_stats(SelectionStats* stats);
bool GetAllLayersUnlocked();

// The index space: 0 … N − 1 the shown layers (private layers included), N the canvas.
cruiser* get_indexed_floating_picture(short index);
short number_of_floating_pictures(cruiser_group* picture);
short number_of_private_floating_pictures(canvas* c);
short number_of_displayable_elements(canvas* c);
// The display row of an index; −1 for a private layer; the index itself without a document.
short layer_palette_position_by_index(canvas* c, short index);
// The group (or image layer holding layers) directly around c; null at top level.
cruiser* containing_group_of(cruiser* c);
cruiser* outermost_enclosing_group(cruiser* c);
mask_entry* get_floater_layer_mask(canvas* c);
bool floating_picture_selection(Rect* bounds, short* count, cruiser** first);
void set_lock_proc(cruiser* c);
void set_unlock_proc(cruiser* c);

void select_all_floating_selections();
// With the layer adjuster current, its options palette shows the layer page.
void show_adjuster_layer_page();
void deselect_all_floating_selections(canvas* document);
void deselect_all_items();
void flo_deselect(canvas* document);
void redo_floating_picture();
// Moves the selected items (top first) into new_group keeping their order; the item that lay
// directly above the topmost of them, null when none was selected.
cruiser* group_selected_floating_pictures(cruiser_group* new_group, Rect* rect);

// The layers palette's values, loaded by flo_reset.
extern short algorithm;
extern short depth_algorithm;
extern short composite_method;
// floater_opacity (16.16) is the data source of LayerAttributes.h.
extern SInt32 floater_feather;
extern SInt32 old_feather;
extern SInt32 local_lineWidth;
extern bool local_item_protect;
extern bool local_item_inverted;
extern short local_item_mode;
// Rows of the classic layer list and the height of a row's thumbnail.
extern short gnFloListHeight;
extern short gFloListThumbSize;
// "layer-selected": true while the current document has an active layer.
extern Vexlo::Lumivar::Framework::DataSource<bool> sLayerSelected;

void flo_reset(bool redo_list);
short protect_mode(bool on, bool flag);
// True when it scrolled the layer list to bring the active layer's row into view.
bool flo_accomodate(canvas* document);

// The item's area to redraw: its bounds, 5 pixels wider on every side for a shape or a
// reference layer.
Rect cruiser_inval_rect(cruiser* c);
// Keeps the current document's first visible row within its list after the list shrank.
void init_flo_list();

// Brings the thumbnails of the layer list's shown rows up to date (those the changed flag threw
// away are built again).
void refresh_flo_list();

// Installs the operations the command handlers call by name.
void install_layer_traversal_operations();
// Fills the document services that the layer list answers.
void install_layer_traversal_document_services(DocumentServices& s);
