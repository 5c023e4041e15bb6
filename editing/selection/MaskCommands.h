// The commands on the document's channels and layer masks: loading them into the selection and
// saving the selection into them by one of four operations, making, deleting and selecting
// channels, making, applying, enabling and deleting a layer's mask, inverting and clearing the
// selected entry; each with its undo step and its script command.
#pragma once

#include "editing/selection/LayerTransparency.h"
#include "editing/selection/SelectionRecords.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;

// The row forms of the rules below for an operation and view_masked; null for an unknown
// operation. A load changes the top bytes of n pixels by n values, a save n values by the top
// bytes of n pixels.
using load_row_proc = void (*)(UInt32* pixels, const UInt8* values, int n);
using save_row_proc = void (*)(const UInt32* pixels, UInt8* values, int n);
load_row_proc load_row_for(short operation, bool view_masked);
save_row_proc save_row_for(short operation, bool view_masked);

// The selection byte s (0 selected) after loading channel value c (view_masked v: c is the
// masked amount) by operation; s unchanged for an unknown operation.
UInt8 load_combine(UInt8 s, UInt8 c, bool v, short operation);
// The channel value after saving selection byte s into c.
UInt8 save_combine(UInt8 s, UInt8 c, bool v, short operation);

// Kinds 2 and 4 into the document's selection (one undo step, a pixel selection after), kind 3
// into its layer's transparency; recorded.
void load_mask_to_selection(canvas* c, mask_entry* entry, short operation);
// The layer's transparency into the selection; false, nothing changed, when the layer lies
// outside the document.
bool load_layer_to_selection(canvas* c, cruiser* layer, short operation);
void layer_mask_to_selection();
// The selection into the entry (kinds 2 to 4), or into a new document channel named name (a
// length-prefixed string, may be null) when entry is null.
void save_mask_from_selection(canvas* c, mask_entry* entry, short operation,
                              const unsigned char* name);

// A new channel of the document holding its selection, as a file that carries transparency
// leaves it; no undo step, nothing recorded. False (no channel) when it cannot be made.
bool create_alpha_from_selection(canvas* c);

void do_new_mask();
// The selected entry's values copied into a new document channel or onto destination (its
// display settings too).
void do_duplicate_mask(bool make_new, mask_entry* destination);
void rec_copy_mask(mask_entry* source, bool made_new, mask_entry* destination);
// The selected channel or mask becomes the current layer's transparency.
void do_copy_to_floater_mask();
void do_delete_mask();
void do_delete_this_mask(mask_entry* entry);

// A white mask over the current layer and the document.
void new_layer_mask();
// The layer's transparency moved into a new mask (null: the current layer); the layer becomes
// opaque wherever it was not wholly clear.
void new_layer_mask_from_trans(cruiser* layer);
void copy_transparency_to_layer_mask(cruiser* source, cruiser* destination, const Rect& rect,
                                     bool move);
void layer_mask_apply();
// The mask multiplied into the layer's opacity.
void apply_layer_mask(cruiser* layer);
void layer_mask_delete();
void layer_mask_enable();

void invert_the_mask(bool played_back);
void invert_this_mask(mask_entry* entry, bool played_back);
void clear_the_mask(bool played_back);
void clear_this_mask(mask_entry* entry, bool played_back);
// An undo record of a channel's or layer mask's values before they change, under the token;
// false when none could be opened or the user stopped the saving (nothing is left open then).
bool save_mask_values_for_undo(canvas* c, mask_entry* entry, short token);

// Settings of a channel (kinds 2 and 3: name, a length-prefixed string or null to keep it,
// colour, opacity and view_masked, the values inverted when that changes) or of a layer mask
// (kind 4: colour and opacity), as one undo step.
void change_mask_attributes(canvas* c, mask_entry* entry, const unsigned char* name, UInt32 color,
                            UInt16 opacity, bool view_masked);
// The undo step of the entry's settings, before they change.
bool open_mask_attributes_undo(canvas* c, mask_entry* entry);
// Lets undo exchange the settings such a step keeps.
void install_mask_undo_services();

// A click on a channel-list row: on the eye its visibility flips; on the body the entry is
// selected (a hidden one shown first).
void handle_item_click(mask_entry* entry, bool on_eye);
void rec_select_mask(canvas* c, mask_entry* entry);
void rec_mask_attributes(mask_entry* entry);

enum : short {
    kClearMaskToken = 142,
    kInvertMaskToken = 143,
    kNewMaskToken = 269,
    kDeleteMaskToken = 270,
    kLoadSelectionToken = 271,
    kSaveSelectionToken = 272,
    kCopyMaskToken = 273,
    kCopyMaskToFloaterToken = 274,
    kSelectMaskToken = 282,
    kMaskAttributesToken = 290,
    kNewLayerMaskToken = 329,
    kDeleteLayerMaskToken = 330,
    kApplyLayerMaskToken = 331,
    kLayerMaskFromTransToken = 332,
    kLoadFromLayerToken = 333,
};

bool proc_clear_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_invert_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_new_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_delete_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_load_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_save_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_select_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_mask_attributes(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_new_layer_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_delete_layer_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_apply_layer_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_new_layer_mask_from_trans(short mode, session_channel* c, token_header* h, char** text,
                                    bool alt);
bool proc_load_selection_from_layer(short mode, session_channel* c, token_header* h, char** text,
                                    bool alt);
bool proc_copy_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_copy_mask_to_floater(short mode, session_channel* c, token_header* h, char** text, bool alt);

// Adds the handlers above.
void install_mask_command_scripts();
