// Floating a selection: the selected pixels of the canvas or of an image layer lifted into a
// layer of their own (a floater), with their depth and wet paint and the selection's paths,
// cut (the hole filled with the paper colour, or made transparent on a layer) or copied; and
// dropping a floating selection back into the image layer that holds it.
#pragma once

#include "editing/selection/FloaterPicking.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
struct session_channel;
struct token_header;
struct queue;

// source is c or an image layer of it; rect_selection says the selection is a plain
// rectangle; copy leaves the source as it was; switch_tool chooses a floating tool in mask
// mode; with_undo opens and closes an undo record. True when a floater was made.
bool float_selection(canvas* c, cruiser* source, bool rect_selection, bool copy, bool switch_tool,
                     bool with_undo);
// Unless a floating tool is chosen, the rectangle selection tool is.
void force_floating_tool();
// A floater from the canvas named "Layer n" with the next free number.
void make_item_name(cruiser* floater);
// Appends to `to` a copy of every rendered path of `from` (groups walked), unselected.
void copy_rendered_friskets(queue* from, queue* to);

// Merges a floating selection (floater, or the current layer when null) into the image layer
// that holds it; keep leaves the floater in place. True when it was merged.
bool drop_floater_on_layer(canvas* c, cruiser* floater, bool keep);

void rec_float(bool rectangular, bool option);
bool proc_float(short mode, session_channel* channel, token_header* h, char** text, bool alt);

// Token of "float_selection" and the label of its undo record.
constexpr short kFloatToken = 31;
// Label of the undo record of a drop into a layer.
constexpr short kDropOnLayerLabel = 89;
// String list 400's name of a floating selection.
constexpr short kFloatingSelectionNameItem = 115;
