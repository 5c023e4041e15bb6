// Test resets of what the palettes keep for the process.
#pragma once

// The running default place of new palette entries goes back to its start.
void reset_default_palette_place();
