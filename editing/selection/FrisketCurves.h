// Fitting cubic Bézier control points to a selection path's polygon: corners where it turns
// sharply, straight segments where it runs long or flat, and smooth curves between, split at
// inflections and extrema until each curve stays near the points it stands for.
#pragma once

#include "platform/core/MacTypes.h"

struct frisket;
class canvas;
class picture;

// Fits the path's curve, its holes' too (a group passes the call to its members). prefer_lines
// keeps more straight segments. With the current document's picture the changed area is
// redrawn. False when memory ran out (the path keeps its thinned polygon and no curve).
bool frisket_to_bezier(frisket* f, picture* p, bool prefer_lines);
// Drops points within 1/16 pixel of the next one and the middle one of three in a line.
void remove_coincident_points(frisket* f);
// The curve's window rectangle grown by 4 pixels; true (nothing written) when it has none.
bool bezier_frisket_rect(const canvas* c, const frisket* f, Rect* r);
