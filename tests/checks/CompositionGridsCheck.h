// The start-up check of the golden-ratio and layout grids: each section shown from the Window
// menu, its Enable box clicked over a new document so that the grid shows in the screen window,
// its tool dragging the grid by injected mouse input, Flip Canvas Horizontal mirroring it, a
// golden-ratio preset kept under a typed name giving the grid back, and both grids returning after
// Edit > Undo of a flip, and the document saved, closed and opened again.
#pragma once

#include <string>

void start_composition_grids_check(const std::string& folder);
bool composition_grids_check_passed();
