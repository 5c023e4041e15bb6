// What the watercolour and liquid-ink layers share as members of a document's layer stack: the
// name of a new one, finding the one a canvas has, and committing one into an image layer.
#pragma once

#include "core/KVStringUTF8.h"
#include "document/layers/Cruiser.h"

class canvas;

// The last layer of kind in c's tree, bottom up; null when none.
cruiser* find_layer_of_kind(canvas* c, SInt16 kind);
// The base name (entry index of string list 1) followed by the next number above those that
// layers named so already carry.
TKVStringUTF8 next_wet_layer_name(canvas* c, short index);
// Replaces the wet layer l (its own planes posed away) by an image layer of its colour pixels
// at its place, with undo; false when the copy cannot be made. The layer itself goes to the
// undo record, or is disposed of without one.
bool commit_wet_layer(layer* l);
// The current layer committed when it is a watercolour or liquid-ink layer, as one undoable
// step; false when there is none or it could not be.
bool commit_current_wet_layer();
