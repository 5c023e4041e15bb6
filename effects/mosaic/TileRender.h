// Scan conversion of one tile outline into a picture's mosaic coverage plane with 4 x 4 samples
// a pixel: edges bucketed by the quarter-pixel row they start on, even-odd spans counted into
// 16-bit counters a pixel column, each pixel row written once with fully covered runs together,
// the coverage multiplied into the alpha byte (255 uncovered, 0 covered). The work buffers are
// process-wide and sized for one picture, so nothing is allocated per outline. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

class picture;
struct tile_boundary;

// Buffers for the picture's size (any previous ones freed); 1, or 0 with all freed.
short rtb_setup(picture* p);
void rtb_terminate();
// 1 when the buffers exist and were made for this picture's width and height.
short rtb_is_setup(picture* p);

// Renders the outline (bounds valid) into p's coverage plane p->xd. 0 when it lies wholly off
// the picture (nothing changed, *touched untouched); else 1 with the touched pixel rectangle
// (bottom and right exclusive), empty when no pixel changed.
short render_tile_boundary(picture* p, const tile_boundary* o, Rect* touched);

// How the rasterizer's guard messages reach the program's error report; null keeps them silent.
void set_tile_render_error_report(void (*report)(const char* text));
