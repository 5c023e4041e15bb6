// Undo records and the pool that every open document shares. A document keeps the records of its
// changes in its undo list and the undone ones in its redo list, newest first. The levels count
// steps (a record alone, or the records of one meta-undo group): when a new step would pass them,
// or no record is free, the oldest step in use goes whole, whichever document it belongs to. The
// tile store asks for the oldest steps back when memory or the paging file runs short.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/KVStringUTF8.h"
#include "core/Queue.h"
#include "document/canvas/CompositionGrids.h"
#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class picture;
struct layer_mask;
struct user_mask;

// A layer moved or removed by a layer-stack record, and where it goes back.
struct move_note {
    queue link;  // first: the list's links are the note's
    cruiser* layer;
    queue* anchor;  // the list element after which the layer is put back
};

constexpr int kUndoPoolSize = 32;  // the most undo levels
// Records in the pool: room for steps of many records (one a layer) at every level.
constexpr int kUndoRecordCount = 16 * kUndoPoolSize;
constexpr int kUndoNameLength = 512;

struct undo_stack_entry {
    undo_stack_entry();
    ~undo_stack_entry();
    undo_stack_entry(const undo_stack_entry&) = delete;
    undo_stack_entry& operator=(const undo_stack_entry&) = delete;

    // Back to the empty state; frees nothing that the lists hold.
    void clean();

    queue link;  // first: in the free list or in a document's undo or redo list
    UInt32 tick;
    UInt8 is_layer_record;
    UInt8 in_place;
    UInt8 saved_mask_used;
    UInt8 saved_mask_inverted;
    UInt8 selection_saved;
    UInt8 in_pool;
    UInt8 in_use;  // in a document's undo or redo list, not the free list
    UInt8 name_flag_a;
    UInt8 name_flag_b;
    UInt8 is_protected;  // its databases are being made: never reclaimed meanwhile
    UInt8 has_uwd;
    UInt8 has_udd;
    UInt8 has_ufd;
    UInt8 has_utd;
    UInt8 tiles_aliased;  // saved tiles are shared with the document until the record closes
    UInt8 mask_only;      // only mask bytes changed: nothing of the colours to fade
    // The target's colour tiles of unsaved_tiles (tile units) are not saved yet: the run that
    // opened the record hands them over, or saves them before it changes any.
    UInt8 colour_unsaved;
    Rect unsaved_tiles;
    SInt16 kind;
    SInt16 name_token;
    Handle name_handle;  // a wide-character action name; owned
    canvas* target_picture;
    picture* target_layer;
    SInt16 saved_height;
    SInt16 saved_width;
    SInt16 saved_data_left;
    SInt16 saved_data_top;
    SInt16 saved_origin_h;
    SInt16 saved_origin_v;
    picture_database ud;
    picture_database uwd;
    picture_database udd;
    picture_database ufd;
    picture_database utd;
    user_mask* channel;
    // When channel is a layer mask: its rectangle's top-left, where its values begin.
    UInt8 channel_is_layer_mask;
    SInt16 channel_top;
    SInt16 channel_left;
    void* mask_anchor;
    user_mask* removed_user_mask;  // owned
    SInt32 saved_rubberlast[2];
    queue saved_friskets;  // null links: no paths saved
    cruiser* saved_layer;
    cruiser* saved_neighbour;
    Rect saved_bounds;
    Rect saved_rect;
    Rect saved_mask_rect;
    queue removed_layers;
    queue layer_moves;
    queue picture_swaps;
    queue swaps;
    queue shape_data_swaps;
    queue shape_attr_swaps;
    TKVStringUTF8 saved_name;
    TKVStringUTF8 saved_note;
    SInt16 saved_short_a;
    SInt16 saved_short_b;
    SInt16 saved_short_c;
    SInt32 saved_long;
    double saved_resolution;
    queue mosaic_tiles;
    queue mosaic_attribute_swaps;
    UInt8 saved_mask_mode;
    SInt16 saved_mask_value;
    UInt32 saved_mask_color;
    unsigned char saved_mask_name[64];
    void* mask_ref;
    UInt8 saved_mask_enabled;
    layer_mask* saved_layer_mask;  // owned
    cruiser* mask_owner;
    picture_database mask_layer_pixels;
    UInt32 name_text[kUndoNameLength];  // the group's action name; empty when it starts with 0
    SInt16 group;
    // A whole-canvas change (size, rotation, flip) moves the composition grids with it: their
    // other state, exchanged with the document's by undo and redo.
    UInt8 grids_saved;
    GoldenGridParam saved_golden;
    LayoutGridParam saved_layout;
};

// The record whose link is l.
inline undo_stack_entry* undo_entry_of(queue* l) { return reinterpret_cast<undo_stack_entry*>(l); }
// The newest record of a list, or null.
inline undo_stack_entry* newest_entry(queue* list) {
    return list->next == list ? nullptr : undo_entry_of(list->next);
}

// Whether a pixel step's saved colours still fit what it changed: not a mask-only or channel
// step, and a layer's step only while the layer keeps the size it had.  Fade takes such a step
// back by part; the Edit menu offers Fade only for one.
bool undo_colours_fadable(const undo_stack_entry* e, const picture* doc);

extern undo_stack_entry* undo_vector;  // the pool; null until first used
extern queue undo_free_list;
extern short max_undo_vector;  // undo levels (steps), 1 to 32
extern undo_stack_entry* undo_plugin_limit;
extern undo_stack_entry* redo_plugin_limit;
extern long undo_errors_in_operation;
extern Vexlo::Lumivar::Framework::DataSource<bool> g_UndoState;
extern Vexlo::Lumivar::Framework::DataSource<bool> g_RedoState;

void init_undo_vector();
// Frees the pool and forgets it (tests and quitting); the documents must have let go of it.
void dispose_undo_vector();
// Ignored outside 1 to 32; frees the oldest steps past the levels, and makes no pool.
void redo_max_undo_vector(short levels);
// The levels of the settings file's one-byte record: 32 when it is missing or below 1, at most
// 32.
short undo_levels_from_setting(const void* data, long size);

// Never null. A record that starts a step first frees the oldest steps until fewer than the levels
// are held; joining is the newest record of the step the new one joins (null: a new step), whose
// step is never freed whole for it. When no record is free the oldest step goes, and only when
// the joined step holds every record does its oldest record go alone.
undo_stack_entry* alloc_undo_stack_entry(undo_stack_entry* joining = nullptr);
// The steps the pool's lists hold, over every document.
int undo_steps_in_use();
// The caller has taken the record out of its list.
void dispose_undo_redo_stack_entry(undo_stack_entry* entry);
void dispose_undo_stack_entry(undo_stack_entry* entry);
void dispose_redo_stack_entry(undo_stack_entry* entry);
// Disposes every record of a document's undo or redo list, newest first.
void dispose_undo_queue(queue* list);

// The tile store's free-memory request: frees the step of the oldest unprotected record that
// saved pixels (only that record when its step is its list's newest, which may still be
// filling); false when there is none.
bool dispose_oldest_undo();

// Closes the open record of the current document: its shared tiles get their own copies.
void done_with_undo();
// done_with_undo, then whether the newest record has this kind and token.
bool check_last_undo(short kind, short token);
void update_undo_redo_state();
// The newest undo record of the current document, or the document when it has none.
void* get_undo_checkpoint();

bool undo_frame_has_ud(const undo_stack_entry* entry);
bool undo_frame_has_uwd(const undo_stack_entry* entry);
bool undo_frame_has_udd(const undo_stack_entry* entry);
bool undo_frame_has_ufd(const undo_stack_entry* entry);
bool undo_frame_has_utd(const undo_stack_entry* entry);
bool undo_frame_has_allocated_saved_picture(const undo_stack_entry* entry);
bool undo_frame_has_allocated_saved_user_mask(const undo_stack_entry* entry);
