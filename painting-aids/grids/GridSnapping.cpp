/*
 * Moves a 16.16 point onto the nearest line of global_grid_definition, axis by axis, and leaves a
 * coordinate alone when the grid gives no usable position.
 */
#include "painting-aids/grids/GridSnapping.h"

#include <cmath>

#include "painting-aids/grids/GridDefinition.h"

bool grid_tracing = false;
bool grid_snapping = true;

namespace {

// The nearest grid line to v (16.16) from origin at spacing, halves going toward the origin.
long snapped(long v, double origin, double spacing) {
    if (!(spacing > 0) || !std::isfinite(origin) || !std::isfinite(spacing)) return v;
    // 27.5 with origin 0 and spacing 10 gives 2.75, truncated to 2 and then raised to 3, so the
    // point lands on 30.
    const double e = (double(v) / 65536.0 - origin) / spacing;
    double n = std::trunc(e);
    if (e - 0.5 > n) n += 1;
    if (n > e + 0.5) n -= 1;
    const double to = std::trunc((origin + n * spacing) * 65536.0 + 0.5);
    // A result outside 32 bits keeps the old coordinate, as a 16.16 value could not hold it.
    if (!(to > -2147483648.0 && to < 2147483647.0)) return v;
    return long(to);
}

}  // namespace

void snap_point_to_grid(long p[2]) {
    const grid_def& g = global_grid_definition;
    if (!p || !grid_tracing || !grid_snapping || g.kind >= 32) return;
    if (g.kind == 1 || g.kind == 2 || g.kind == 4) p[0] = snapped(p[0], g.origin_x, g.spacing_x);
    if (g.kind == 1 || g.kind == 3 || g.kind == 4) p[1] = snapped(p[1], g.origin_y, g.spacing_y);
}
