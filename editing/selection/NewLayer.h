// A new empty image layer over the selection, the current layer or the whole document, as the
// New Layer command and its script command make it.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class canvas;
class layer;

// An image layer over (left, top, width, height) filled with fill: above the current layer (or
// above the group it lies in) or at the bottom of the stack with above_current, else on top;
// named, selected and, with undo, one undo step and recorded. Null when it cannot be made.
// Watercolour layers are not made here: null.
layer* create_floater(canvas* c, short left, short top, short width, short height, bool watercolour,
                      bool above_current, UInt32 fill, bool select, bool undo, bool name);
// Over the selection's or current layer's rectangle, else the whole document; stop alert 590
// when it cannot be made.
layer* do_new_floater(bool watercolour, bool above_current, UInt32 fill);

enum : short { kCreateFloaterToken = 288 };
bool proc_create_floater(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_new_layer_scripts();
