// The grid over the document windows: the View menu's toggles (grid, perspective grid,
// snapping), the operations the menus ask by name, the grid drawing installed into the redraw
// and the perspective tool's handles live while the grid is shown.
#pragma once

struct CompositeServices;

void install_grid_host();
void install_grid_composite_services(CompositeServices& s);

void toggle_grid();
void toggle_perspective_grid();
void toggle_snap_to_grid();
