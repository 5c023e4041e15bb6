// Shape layers made by the rectangle and oval shape tools and by the "make_shape" script
// command, and the cache through which plug-ins report the shapes they changed.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"
#include "scripts/tokens/ScriptTokens.h"

class canvas;
typedef struct OpaqueDialogPtr* DialogRef;

constexpr short kMakeShapeToken = 176;  // also the kind of its undo record
constexpr SInt32 kMakeShapeLength = 20;

// What making a shape asks of the interface; start-up installs it, unset entries do nothing.
struct ShapeServices {
    // The Layers panel, the mask list and the menus, after the stack changed.
    void (*layers_changed)() = nullptr;
    // The layer controls loaded from the current layer, the list rebuilt with redo_list.
    void (*layer_controls_changed)(bool redo_list) = nullptr;
    // How many layers of the document the layers palette counts as selected; without it the
    // selected layers at the top level and in open groups are counted.
    short (*selected_layer_count)(canvas* doc) = nullptr;
    // Every layer of the document deselected, members of groups too.
    void (*deselect_all_layers)(canvas* doc) = nullptr;
    // The shape preferences' switches (the fill and stroke switches of pen shapes).
    UInt32 (*preference_switches)() = nullptr;
    void (*menu_update)() = nullptr;
    // Dialog item `item` drawn as a framed box titled by the text of the next item.
    void (*frame_titled_box)(DialogRef d, Rect box, short item) = nullptr;
};
void install_shape_services(const ShapeServices* services);  // null clears
const ShapeServices& shape_services();
// Tells the interface that the stack or a shape's points changed (the installed entry).
void shape_layers_changed();

// The rectangle a shape-tool drag from anchor to point frames (picture pixels): both points
// held to the picture within one screen pixel, a square from the anchor with square, and the
// bottom and right grown by a screen pixel so that the shape covers whole screen pixels.
Rect shape_tool_rect(const canvas* c, Point anchor, Point point, bool square);
// The end of a drag that framed r (null: none): a rectangle of at least 2 pixels one way drops
// the selection and the current layer and becomes a shape of the kind; a smaller one only
// drops the current layer. True when a shape was made.
bool shape_tool_release(canvas* c, const Rect* r, short kind);
// A shape of the kind (101 rectangle, 102 oval) over r from the default shape: coloured,
// bounded, oriented, recorded, inserted on top of the stack with undo and made the current
// layer. False, after the out-of-memory alert, when it cannot be made.
bool create_shape(canvas* c, const Rect& r, short kind);

// Records "make_shape": the kind, the rectangle and the flags.
void rec_make_shape(short kind, const Rect& r, short flags);
bool proc_make_shape(short mode, session_channel* channel, token_header* header, char** text,
                     bool alternate);

// Notes a shape that a plug-in changed (s may be null) and settles the notes: on flush, or once
// two shapes are noted, each noted shape gets its closed state again, its bounds (with
// update_bounds) and its redraw, and the document is marked changed.
void plugin_touched_art(shape* s, bool bounds_changed, bool redraw, bool flush, bool update_bounds);
// How many shapes are noted and not yet settled.
short plugin_touched_count();
