// The brush controls of wet media, paint wells, impasto, the mouse, the airbrush and liquid ink
// beyond the rows of resources/brushes/control-members.txt: the impasto depth-method and
// draw-to pop-ups, the liquid-ink type's radio group, the dryout slider's readout, and the
// loaders that make these controls show a variant that becomes current.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

// The depth-method pop-up: item i is drawing type i + 1.
short depth_method_valueproc();
void depth_method_changeproc(short item);
bool proc_depth_method_popup(short mode, session_channel* c, token_header* h, char** text, bool alternate);

// The draw-to pop-up: 0 colour, 1 depth, 2 colour and depth.
short draw_to_valueproc();
void draw_to_changeproc(short item);
bool proc_draw_to_popup(short mode, session_channel* c, token_header* h, char** text, bool alternate);

// The liquid-ink type: button i is type i + 1.
short get_liquid_ink_type_value();
void set_liquid_ink_type(short index);
bool proc_liquid_ink_type(short mode, session_channel* c, token_header* h, char** text, bool alternate);

// The dryout slider holds the logarithm of the distance and shows the distance in pixels.
void resat_taper_report_proc(long value, unsigned char* out, bool localized);

// The control values of a variant that becomes current, group by group (update_brush_globals
// runs them in its order).
void update_water_globals();
void update_digital_water_globals();
void update_brush_well_globals();
void update_impasto_globals();
void update_brushctrl_mouse_globals();
void update_airbrush_control_globals();
void update_liquid_ink_globals();

// Installs the script handlers and the procedures as operations (brush_control_operations).
void install_media_controls(std::vector<script_handler>& handlers);
