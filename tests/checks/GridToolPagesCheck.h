// The golden-ratio and layout grid tools' property-bar pages in the running program: from the
// main loop's waits it makes a document and, for each of the two tools, chooses it from the
// Toolbox commands, shows its grid with the page's Show Grid, keeps the grid as a named preset
// with the page's + (the name typed into the name dialog), changes the grid with a typed value
// and picks the kept preset from the page's Presets pop-up, which gives the grid back. The
// screen is grabbed at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_grid_tool_pages_check(const std::string& folder);
bool grid_tool_pages_check_passed();
