// The small change records that layer, shape and text operations add to an open record, and the
// whole-picture exchange records of flips, rotations, canvas-size changes and resampling.
// Performing a record walks its change records backward for undo and forward for redo.
#pragma once

#include "document/canvas/Annotations.h"
#include "document/undo/UndoStore.h"

class cruiser_group;
class cruiser_plugin;
class shape;
class DigitalWet;
struct layer_mask;

// Types of the swap records.
enum : short {
    kSwapInserted = 0,
    kSwapDeleted = 1,
    kSwapMoved = 2,
    kSwapTranslated = 3,
    kSwapTranslatedFixed = 4,
    kSwapReferenceTransform = 5,
    kSwapGroupBounds = 6,
    kSwapPluginPixels = 7,
    kSwapPluginState = 8,
    kSwapTextInserted = 9,
    kSwapTextDeleted = 10,
    kSwapTextParameters = 11,
    kSwapTextCurveParameters = 12,
    kSwapShapeData = 13,
    kSwapShapeAttributes = 14,
    kSwapDocumentState = 15,
};

// A document's state that a subsystem above the document model keeps (a colour-management
// record's profile): exchanged with the document's own by undo and by redo, freed with the
// record. The subsystem that saves the state gives both operations.
struct undo_state_ops {
    void (*exchange)(canvas* doc, void* state);
    void (*free)(void* state);
};

struct undo_swap {
    queue link{nullptr, nullptr};  // first
    short type = 0;
    cruiser* layer = nullptr;
    queue* anchor = nullptr;       // types 0, 1, 2
    ::picture* picture = nullptr;  // types 0, 1
    SInt32 dh = 0, dv = 0;         // types 3, 4
    SInt32 ref_transform[12] = {};
    UInt8 ref_drawing = 0;
    short ref_extra[2] = {};
    // Type 7: copies of a plug-in layer's planes and, when whole, its geometry.
    picture_database color, depth, wet;
    UInt8 has_color = 0, has_wet = 0, has_depth = 0, whole = 0;
    short height = 0, width = 0, data_left = 0, data_top = 0, origin_h = 0, origin_v = 0;
    Rect bounds{0, 0, 0, 0};
    // Types 13 and 14: the shape's other state, exchanged with the shape's own; owned.
    ::shape* shape_state = nullptr;
    // Types 9 and 10: where the text went in or came out (start, end; end -1 for an insertion)
    // and a copy of it; owned.
    short text_start = 0, text_end = -1;
    char* text = nullptr;
    // Types 11 and 12: the text layer's settings or path as they were, exchanged with its own
    // and freed through the text layers' undo services; owned.
    void* text_state = nullptr;
    // Type 8: a dynamic layer's step: the data it keeps (owned), exchanged with the layer's
    // pack data when it is the pack data the step replaced; its rectangle and flag.
    Handle plugin_data = nullptr;
    UInt8 plugin_flag = 0, exchanges_pack = 0;
    Rect plugin_rect{0, 0, 0, 0};
    // Type 15: the state kept and its operations; owned.
    void* doc_state = nullptr;
    const undo_state_ops* state_ops = nullptr;
};

// A whole-picture or channel exchange.
struct picture_data_swap {
    queue link;  // first
    UInt8 whole;
    ::picture* picture;
    user_mask* channel;
    short height, width;
    picture_database color, plugin_color, depth, water, wet;
    queue annotations, friskets, mosaic_tiles, mosaic_attributes;
    Rect selection_rect;
    SInt32 view_state[2];
    short translate_h, translate_v;
    short origin_h, origin_v;
    Rect bounds, mask_bounds;
    DigitalWet* digital_wet;  // owned
    // A resampled picture: its data offset and own paths are exchanged as well; a resampled
    // layer mask (picture null) keeps its values in color, its rectangles in mask_bounds and
    // mask_origin.
    UInt8 resized;
    picture_database marker;  // the marker wet plane of a resampled picture
    AnnotationList annotations_kept;  // a resampled picture's annotations at its other size
    short data_left, data_top;
    layer_mask* resized_mask;
    Rect mask_origin;
};

// Each records into the newest record of the current document (add_undo_insert: of doc, the
// current one when null) and answers nonzero when it did.
short add_undo_insert(cruiser* layer, picture* picture, canvas* doc = nullptr);
// Records the layer and the element before it, then unlinks the layer; 0 leaves it linked.
short add_undo_delete(cruiser* layer, picture* picture);
// The replacement takes old's place in its list, both recorded for undo (old kept by the record,
// or freed when it cannot be); true when old was the current layer.
bool replace_layer_for_undo(canvas* doc, cruiser* old, cruiser* replacement);
// Records the element before the layer; the caller then moves it.
short add_undo_move(cruiser* layer);
// Records a translation that the caller makes.
short add_undo_trans(cruiser* layer, short dh, short dv);
short add_ref_trans_swap(cruiser* layer);
short add_undo_group_bounds(cruiser_group* group);
// Keep a shape's outline (its control points, flags, compound members and bounds), or its
// attributes (fill, stroke, widths, caps and joins, opacities, flags and name), so that undo
// and redo exchange them with the shape's.
short add_shape_data_swap(shape* s);
short add_shape_attr_swap(shape* s);

// Keep the text typed, pasted or removed at a character index of a text layer, so that undo and
// redo take it out or put it back (through the text layers' undo service).
short add_undo_text_insert(cruiser* layer, short position, const char* text);
short add_undo_text_delete(cruiser* layer, short start, short end, const char* text);
// Keep a text layer's settings (font, size, placement, colours, opacities, blur, shadow) or its
// path, so that undo and redo exchange them with the layer's; 0 when there is no open record or
// no memory.
short add_undo_text_parameters(cruiser* layer);
short add_undo_text_curve_parameters(cruiser* layer);

// Keep a state of the document (see undo_state_ops) in its newest record, which the caller
// opened; 0, with the state freed, when there is no open record or no memory.
short add_undo_document_state(canvas* doc, void* state, const undo_state_ops* ops);

// A dynamic layer's step in the open record of its document: data (a handle, owned by the
// record from then on, also when recording fails) is the layer's old pack data when
// exchanges_pack is set, else the plug-in's own undo data; 0 when there is no open record or
// no memory.
short add_undo_plugin_floater(cruiser_plugin* layer, Handle data, const Rect& rect, UInt8 flag,
                              bool exchanges_pack);
// Keeps a copy of the colour pixels of pic (the layer's own picture or its original) in the open
// record, exchanged with pic's by undo and redo; 0 when there is no open record or no memory.
short add_undo_plugin_floater_picture(cruiser_plugin* layer, picture* pic);

picture_data_swap* new_picture_data_swap();
void dispose_picture_data_swaps(picture_data_swap* swap);
// Frees what a swap record owns and the record; the caller has unlinked it.
void dispose_undo_swap(undo_stack_entry* entry, undo_swap* swap);

// Performs the swap records: undo from last to first, redo from first to last.
void perform_swaps(undo_stack_entry* entry, bool redo);
// Performs one swap record.
void perform_swap(undo_swap* swap, bool redo);
