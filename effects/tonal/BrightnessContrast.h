// Brightness/Contrast: one curve built from two 16.16 parameters into the four transfer tables,
// previewed by the display drawing through them, applied to the target on OK and recorded as
// token 67.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

enum : short { kBrightnessContrastToken = 67 };

// The parameters (16.16, 0 no change). The dialog keeps them within kBCLimit either way; a
// script's values are taken as they come.
extern Fixed bc_brightness, bc_contrast;
constexpr Fixed kBCLimit = 90832;
// Derived on every change: e^contrast, e^-brightness and their product (16.16).
extern Fixed bc_con, bc_bri, bc_bricon;

// The curve, x and result 16.16 fractions of full scale.
Fixed cw_function(Fixed x);
// The derived values and the tables from the parameters (identity with the flag set when both
// are 0), and the preview's area redrawn.
void cw_changeproc();
// Both parameters 0 and the identity tables: ends every table preview.
void reset_to_unity();

// The effect; played_back: from a script, with the two values read from b and c.
void bc_selection(bool played_back, const Fixed* b, const Fixed* c);
void rec_correction(Fixed b, Fixed c);
bool proc_correction(short mode, session_channel* c, token_header* h, char** text, bool);
