// The rectangular grid of a definition rendered as pixels: the background (unless transparent),
// then the lines or dots in the line colour, at whole pixels of the rounded thickness. What
// Grid Paper paints into a layer.
#pragma once

#include "painting-aids/grids/GridDefinition.h"

// Over the rectangle (document coordinates) into rows of its width; nothing for a rectangle
// without area. A spacing of 0 or below, or no finite number, draws no lines of that direction.
void render_grid_def(const grid_def* g, UInt32* pixels, const Rect* r);

// The definition Grid Paper paints: the grid's first 36 bytes, zero after them.
extern grid_def grid_paper_definition;

// One row of grid_paper_definition: row … row + 1, left … left + count.
void get_grid(short row, short left, short count, UInt32* out);
