// The grid over the document windows: the View menu's toggles (grid, perspective grid,
// snapping), the operations the menus ask by name, the grid drawing installed into the redraw
// and the perspective tool's handles live while the grid is shown.
#pragma once

#include "platform/core/MacTypes.h"

struct CompositeServices;

void install_grid_host();
// The palette procedures of the perspective grid's controls: installed before the palettes are
// read, so that their sliders bind to them as they are built.
void install_grid_controls();
void install_grid_composite_services(CompositeServices& s);

void toggle_grid();
void toggle_perspective_grid();
void toggle_snap_to_grid();

// The perspective grid's spacing slider (16.16 pixels) and its procedures: the slider bound to
// it, and its change stored in the grid in whole pixels, shown and drawn.
extern Fixed g_GridSpacingSliderValue;
struct slider;
void grid_spacing_stuffer(slider* s);
void grid_spacing_changeproc();
