// The fit of a freehand stroke to Bézier segments: knots go at the stroke's inflections and
// extremes (never closer than 20 picture pixels, the open end excepted), and one cubic is fitted
// between each two, split where the stretch turns more than a quarter turn or the handles
// would overshoot the chord. Points ending a straight edge give straight segments.
#pragma once

#include <vector>

#include "editing/shapes/ShapePoints.h"

class canvas;

struct FitPoint {
    double x = 0, y = 0;  // picture pixels
    bool line = false;    // the point ends a straight edge
};

// The control points (without the closing copy of record 0) of the fitted outline; empty when
// the points are fewer than a segment needs (two open, three closed).
std::vector<control_point> fit_curve(const std::vector<FitPoint>& points, bool closed);

// The control points of straight edges from each point to the next (the last to the first when
// closed): an outline that passes through every point as drawn.
std::vector<control_point> straight_outline(const std::vector<FitPoint>& points, bool closed);

// Points after thinning: those repeating their successor within 1/16 pixel go (their line mark
// passed on), then the middle of any three on one line.
std::vector<FitPoint> thin_points(const BPoint* p, const UInt8* marks, long n);

// A new shape (kind 100, not linked) of the fitted points, closed when asked or when the last
// point comes back within 4 screen pixels of the first (the last then dropped), unless
// open_only; null when too few points remain or memory runs out. With straight, the points are
// joined by straight edges instead of fitted.
shape* points_to_shape(canvas* c, std::vector<FitPoint> points, bool open_only,
                       bool straight = false);
