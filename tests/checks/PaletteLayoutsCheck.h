// The palette layouts' check of the running program: the arrangement is seen and grabbed, saved
// as a named layout through Window > Arrange Palettes > Save Layout (its name dialog answered),
// the toolbox dragged and a section palette closed by its close box, the layout applied from the
// Arrange Palettes menu and every palette found back, the layout removed through the Delete
// Layout dialog driven by injected clicks, all palettes hidden and shown by Window > Hide
// Palettes, and the pointer rested over a toolbox icon until its tooltip shows; each step
// grabbed, and the program quits.
#pragma once

#include <string>

void start_palette_layouts_check(const std::string& folder);
// At the main loop's first wait.
void run_palette_layouts_check();
bool palette_layouts_check_started();
bool palette_layouts_check_passed();
