// Test resets of what the palettes keep for the process.
#pragma once

// The running default place of new palette entries goes back to its start.
void reset_default_palette_place();

// Hide-all's mode ends without showing anything: a later test's builders show the palettes their
// record leaves shown again.
void reset_palettes_hidden();

// The colour wheel goes back to how the program starts it: no preference services, the tooltip
// shown, wheel and information both. Called with no sections built, so no section is swapped.
void reset_color_wheel_panel();
