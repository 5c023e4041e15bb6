// Rectangle and oval shapes made from a rectangle, and shapes turned into selection paths and
// into the selection.
#pragma once

#include "document/layers/Cruiser.h"
#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

class canvas;

// The five records of a rectangle's or an oval's outline over the 16.16 bounds (left, top,
// right, bottom); the shape must hold at least four points.
void bounds_to_rect_shape(const Bounds& b, shape* s);
void bounds_to_oval_shape(const Bounds& b, shape* s);
// n points; for a rectangle or an oval their outline over the rectangle (an empty one at 0 for
// none). 0, or -1 when memory runs out.
short initialize_shape_data(shape* s, const Rect* r, short n, short kind);
// Raises the canvas's shape counter and names the shape from its kind's pattern.
void make_shape_name(canvas* c, shape* s, short kind);
// A new named shape with the default attributes (flags -1 keeps theirs; any other value is
// taken with filled, stroked and even-odd still inherited), not in any list; null when memory
// runs out.
shape* make_shape(canvas* c, const Rect* r, short kind, short n, long flags);

// A new selection path (selected, rendered, its curve current and flattened) from the shape's
// outline and its members, or (outline true) whose area is the stroke outline; null when memory
// runs out.
frisket* shape_to_frisket(shape* s, bool outline);
// Makes the shape part of the canvas's selection: mode 0 replaces it, 1 adds, 2 subtracts. The
// shape is consumed: taken out of its list for undo when keep_for_undo, else disposed of. True
// when done. The new path has the feather radius given (16.16 pixels).
bool shape_to_selection(canvas* c, shape* s, short mode, bool keep_for_undo, bool record, Fixed feather = 0);
