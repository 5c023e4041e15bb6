// The golden-ratio and layout grids drawn as straight segments in document pixels: each segment
// goes to the line procedure with its ends in 16.16 document coordinates, its colour
// (0x00RRGGBB) and its opacity (16.16, 65536 opaque). Nothing is drawn for a grid not shown.
#pragma once

#include "document/canvas/CompositionGrids.h"

using GridSegmentProc = void (*)(void* context, long* p0, long* p1, unsigned long colour, long opacity);

// The largest golden rectangle that fits the document, scaled, placed and turned; its outline,
// the squares cut off in turn with a quarter circle of the spiral in each, and the three axes.
void draw_golden_grid(const GoldenGridParam& g, short width, short height, void* context, GridSegmentProc line);
// The rectangle's columns and rows; a division count of 0 draws no line in that direction.
void draw_layout_grid(const LayoutGridParam& g, short width, short height, void* context, GridSegmentProc line);
