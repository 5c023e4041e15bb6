// Test resets of what the palettes keep for the process.
#pragma once

#include <string>
#include <vector>

#include "palettes/classic/PaletteObject.h"

struct palette;

// An object of the update table that writes down, in order, each text it is handed and each
// update ("update").
struct TextUpdateProbe : palette_obj {
    void SetString(const unsigned char* text, bool redraw) override;
    void Update(bool redraw) override;
    std::vector<std::string> said;
};

// The running default place of new palette entries goes back to its start.
void reset_default_palette_place();

// Hide-all's mode ends without showing anything: a later test's builders show the palettes their
// record leaves shown again.
void reset_palettes_hidden();

// The colour wheel goes back to how the program starts it: no preference services, the tooltip
// shown, wheel and information both. Called with no sections built, so no section is swapped.
void reset_color_wheel_panel();

// The section palettes made ready to build on a fresh screen: the update table, the section
// hooks, the palette places and hide-all reset, and a hidden source palette of one page of
// the height a section index (1 to 52), whose interface record is the default. Null when the
// source cannot be made.
palette* start_section_palettes(short pageHeight);
