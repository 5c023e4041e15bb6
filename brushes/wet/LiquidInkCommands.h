// The liquid-ink layer's commands: a new layer (the Layers command, its script command and the
// first liquid-ink stroke), and the script command that sets a layer's threshold and shading.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

enum : short {
    kNewLiquidInkLayerToken = 308,
    kLiquidInkOptionsToken = 325,
};

// A new liquid-ink layer made current and selected; nonzero when one was made.
short do_new_liquid_ink_layer(bool fromCommand, bool b);
// Sets the current layer's threshold and amount (when it is a liquid-ink layer) and renders it
// again; the values are held to their ranges.
void set_liquid_ink_options(float threshold, float amount);
void rec_liquid_ink_options(float threshold, float amount);

bool proc_create_new_liquid_ink_layer(short mode, session_channel* channel, token_header* header,
                                      char** text, bool alternate);
bool proc_liquid_ink_options(short mode, session_channel* channel, token_header* header,
                             char** text, bool alternate);

// Hands the two handlers to the script tables (start-up, before initialize_scripts).
void install_liquid_ink_scripts();
