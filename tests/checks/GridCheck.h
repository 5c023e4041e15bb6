// The grid check of the running program: over a new document it shows the grid from the
// Canvas menu and grabs the screen for each kind, zoomed in and turned, shows the
// perspective grid and drags its vanishing point with the perspective tool, starts a straight
// line with snapping on and sees its origin on a grid point, and with the modal state on lets a
// test delegate take a click in the document while no stroke starts, paints Grid Paper through
// its options dialog and undoes it. Then it says what it saw and quits.
#pragma once

#include <string>

void start_grid_check(const std::string& folder);
bool grid_check_passed();
