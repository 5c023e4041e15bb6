// What the Burn, Tear and Bevel Edge plug-in's parts share inside its module: the layer a
// record belongs to, its render through the host's suites, the defaults, and the options dialog
// with its two previews.
#pragma once

#include "plugins/builtin/BurnAndTear/EdgeEffect.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace edge_layers {

// The layer the record in hand belongs to (the record's own field is too narrow for a pointer).
extern void* g_layer;

// Renders the record into g_layer; the error word.
AIErr render_record(const edge_record& r);
// The base picture shown unchanged, and the layer redrawn.
void show_base(const edge_record& r);
// The kind's defaults: saved ones when the host has them, else the built-in ones; 'PARM' for
// another kind.
AIErr set_defaults(edge_record& r);
void save_defaults(const edge_record& r);
// The kind's name (layer name and undo text).
void kind_name(int kind, char* out, size_t capacity);
void out_of_memory_alert();

// The options dialog on the caller's record: 0 (OK), 'STOP', 'CANT' or 'PARM'.
AIErr edge_dialog(edge_record& caller);

}  // namespace edge_layers
