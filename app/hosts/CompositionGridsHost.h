// What the golden-ratio and layout grids take from the program: the front document's grids, the
// palettes' update categories, the view's grid overlay that draws them, and the procedures their
// palette controls reach by name.
#pragma once

class canvas;

void install_composition_grids_host();
// A document's edit area activated: the grid palettes show its grids.
void composition_grids_activate(canvas* doc, bool active);
