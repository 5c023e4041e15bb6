// Snapping to the rectangular grid: while the grid is shown and snapping is on, a point moves to
// the nearest grid line across and down (only across or only down for a grid of lines in one
// direction). Main thread only.
#pragma once

// The grid is shown over the documents; points snap to it (on at start).
extern bool grid_tracing;
extern bool grid_snapping;

// A 16.16 document point snapped in place.
void snap_point_to_grid(long p[2]);
