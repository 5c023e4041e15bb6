// The operations on watercolour layers that commands, scripts and the brush tool run: a new
// layer, wetting the whole layer again, drying it, lifting the canvas into it, and one step of
// its simulation (at idle time and from scripts), with their script handlers.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class canvas;
class water_color_layer;

enum : short {
    kNewWaterColorLayerToken = 307,
    kDryWaterColorLayerToken = 321,
    kWetEntireWaterColorLayerToken = 322,
    kLiftCanvasToken = 323,
    kDiffuseWaterColorLayerToken = 324,
};

// The current document's current layer when it is a watercolour layer that is not locked.
water_color_layer* usable_water_color_layer();

// A new watercolour layer made current; true when one was made.
bool do_new_water_color_layer(bool fromCommand, bool aboveCurrent);
// All paper dye back into suspension, with water where the paper lets it in.
void wet_entire_water_color_layer();
// All suspended dye settled on the paper.
void dry_water_color_layer();
// Adds the canvas's picture to the layer's paper dye and whitens the canvas; with recordIt as
// one undoable, recorded step.
void load_background_into_water_color_layer(bool recordIt);

// One simulation step of the current watercolour layer, drawn (touch: saved for undo) and
// invalidated; false when nothing moved.
bool diffuse_current_water_color_layer(bool touch);
// The main loop's null event: one step while water moves, the delay after painting has passed
// and the open undo record is the layer's painting record, so that the step joins it.
bool water_color_idle_step();

bool proc_create_new_water_color_layer(short mode, session_channel* channel, token_header* header,
                                       char** text, bool alternate);
bool proc_dry_water_color_layer(short mode, session_channel* channel, token_header* header,
                                char** text, bool alternate);
bool proc_wet_entire_water_color_layer(short mode, session_channel* channel, token_header* header,
                                       char** text, bool alternate);
bool proc_load_background_into_water_color_layer(short mode, session_channel* channel,
                                                 token_header* header, char** text, bool alternate);
bool proc_diffuse_water_color_layer(short mode, session_channel* channel, token_header* header,
                                    char** text, bool alternate);

// Hands the five handlers to the script tables (start-up, before initialize_scripts).
void install_water_color_scripts();
