// Colour variability (every dab's colour differs a little from the current colour: by hue,
// saturation and value, by red, green and blue, along the gradient or from the colour set) and
// the cloning controls (clone colour, random clone source and its jitter), members of the
// brush controls' pattern; and the brush tool's align-to-path switch.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

extern bool bAlignToPath;

void set_cvar_h(long value);
void set_cvar_s(long value);
void set_cvar_v(long value);
void cvar_h_respond();
void cvar_s_respond();
void cvar_v_respond();
void set_color_variability_type(short type);
void set_random_cloning_check(short on);
void random_clone_changeproc(short ignored, bool on);
void set_clone_sample(short on);
void toggle_use_clone_color();
void set_cja(long value);
void set_cjtt(long value);
void clone_loc_changeproc();
void clone_loc_respond_proc();
void clone_time_changeproc();
void clone_time_respond_proc();
void toggle_align_to_path();
bool can_align_to_path();
bool get_toggle_to_path();

// Installs the script handlers and the procedures as operations.
void install_color_variability();
