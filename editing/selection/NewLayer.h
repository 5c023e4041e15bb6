// A new empty image layer over the selection, the current layer or the whole document, as the
// New Layer command and its script command make it.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class canvas;
class layer;

// An image layer over (left, top, width, height) filled with fill: above the current layer (or
// above the group it lies in) or at the bottom of the stack with above_current, else on top;
// named, selected and, with undo, one undo step and recorded. Null when it cannot be made.
// A watercolour layer is made by make_water_color_floater (null while none is installed): it
// covers the document with a margin, is current and selected, one undo step and recorded as
// its own command.
layer* create_floater(canvas* c, short left, short top, short width, short height, bool watercolour,
                      bool above_current, UInt32 fill, bool select, bool undo, bool name);
// Over the selection's or current layer's rectangle, else the whole document; stop alert 590
// when it cannot be made.
layer* do_new_floater(bool watercolour, bool above_current, UInt32 fill);

// Installed at start-up by the wet layers, which lie above this subsystem.
extern layer* (*make_water_color_floater)(bool above_current);

enum : short { kCreateFloaterToken = 288 };
// Token 288; header flag bit 0 marks a watercolour layer, "create_water_color" in text.
bool proc_create_floater(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_new_layer_scripts();
