// The grids drawn over a document view while a band of the window is redrawn: the regular grid
// (lines both ways, lines in one direction, or dots), the perspective grid, and the document's
// layout and golden-ratio grids through their drawers. Every line is found in picture
// coordinates and drawn through the view transform, so the grids follow zoom and rotation.
#pragma once

#include "platform/core/MacTypes.h"

class LmvrEditArea;
struct CompositeServices;

namespace Vexlo::Lumivar::Tools {

// A grid line: start and end in 16.16 picture coordinates, its colour and its width (16.16).
using GridLineProc = void (*)(void* context, long* start, long* end, unsigned long colour,
                              long width);

// The band's line context: its pixels (band height rows of band width) and window rectangle.
void render_grid(const LmvrEditArea& area, UInt32* band, const Rect& band_rect);

// Every grid line inside picture_rect given to the procedures: the regular grid's to `line`,
// the perspective, layout and golden-ratio grids' to `real_line`.
void enumerate_grid_lines(const LmvrEditArea& area, void* context, const Rect& picture_rect,
                          GridLineProc line, GridLineProc real_line);
// The perspective grid's lines (placing its handles first when they are to be placed anew).
void enumerate_perspective_grid_lines(const LmvrEditArea& area, void* context,
                                      GridLineProc line);

// The composition grids of the document, drawn when shown whatever the grid overlay does;
// unset: not drawn.
struct CompositionGridDrawers {
    void (*draw_layout_grid)(const LmvrEditArea& area, void* context, GridLineProc line) = nullptr;
    void (*draw_golden_grid)(const LmvrEditArea& area, void* context, GridLineProc line) = nullptr;
};
void install_composition_grid_drawers(const CompositionGridDrawers& drawers);

void install_grid_composite_services(CompositeServices& s);

}  // namespace Vexlo::Lumivar::Tools
