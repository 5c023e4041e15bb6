// The perspective grid's property-bar page in the running program: from the main loop's waits it
// makes a document, shows the perspective grid through Canvas > Perspective Grids > Show Grid,
// reads the page's controls, types a spacing, keeps the grid as a named preset with the page's +
// (the name typed into the name dialog), changes the grid and keeps it as a second preset, picks
// the first from the page's Presets pop-up and deletes it with the page's -. The screen is grabbed
// at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_perspective_grid_page_check(const std::string& folder);
bool perspective_grid_page_check_passed();
