// Dropping layer objects: each composited for good into the pixels of the background with its
// own opacity, method, transparency and masking, layer mask, wet paint and depth, and taken out
// of the layer stack. Drop takes the selected objects, Drop All every object (groups, shapes and
// text included); the "drop_floating_selection" command imprints the current floater and keeps
// it. Dropped and killed objects go into the open undo record, or are freed without one.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
class layer;

// Drop and Drop All of the document.
void drop(canvas* c, bool with_undo);
void drop_all(canvas* c, bool with_undo);
// One object composited into the canvas with progress from `from` to `to` (16.16 fractions),
// recorded and unlinked.
void drop_floating_selection(canvas* c, cruiser* object, Fixed from, Fixed to);
// One object composited into the canvas: a group's members bottom first, a shape's fill then its
// stroke, a raster layer row by row over its common rectangle with the canvas.
void imprint_item_subroutine(canvas* c, cruiser* object, Fixed from, Fixed to);
// A raster layer composited into the canvas; mask_owner's enabled layer mask applies (shape
// rasters borrow their shape's). False when there was no memory for its rows.
bool imprint_layer(canvas* c, layer* l, cruiser* mask_owner, Fixed from, Fixed to);
// Unlinks an object from its list; an open group is left alone. With undo a removal record is
// opened for it (the Cut command's current floater).
void kill_floating_selection(canvas* c, cruiser* object, bool with_undo);

// The "drop_floating_selection" command: the current floater imprinted where it is, plainly
// (its colours over the background, the selection kept) or masked (composited), with undo.
void imprint_and_move(canvas* c, bool masked);
void imprint_floating_selection(canvas* c);
void imprint_floating_selection_mask(canvas* c);
void rec_drop_selection(bool masked);
bool proc_drop_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);

// Undo labels and tokens.
constexpr short kDropToken = 89, kDropAllToken = 100, kDropSelectionToken = 34,
                kFloatKillToken = 33;

// The "drop" and "drop_all" operations the Layers commands call, and the script command.
void install_drop_floaters();
