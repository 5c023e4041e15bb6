// Widening, contracting and bordering selection paths: every selected path's outline moved out
// or in by a whole number of pixels. Offsetting a polygon leaves reversed edges at concave
// corners and loops where the outline crosses itself; degenerate points go first, reversed runs
// are repaired and the shorter loop of each crossing is cut away.
#pragma once

#include <vector>

#include "core/KVUtils.h"
#include "core/Queue.h"
#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

class canvas;

enum : short { kWidenKind = 0, kContractKind = 1, kBorderKind = 2 };
// Undo record kinds (and the Edit menu's names) of the three.
constexpr short kWidenUndo = 231, kContractUndo = 280, kBorderUndo = 281;
// Results of offsetting one path.
constexpr short kOffsetDone = 0, kOffsetFailed = -1, kOffsetVanished = -2;

// The amount of each kind, 16.16 pixels; 10 pixels until changed, kept until the program quits.
Fixed widen_kind_amount(short kind);
void set_widen_kind_amount(short kind, Fixed amount);

// A closed ring: the points, the last repeating the first.
using point_ring = std::vector<BPoint>;

// Removes every point that lies within 1/256 pixel of its successor on both axes; the closing
// point repeats the first kept one again.
void compress_degenerates(point_ring& ring);
// The ring moved by distance (16.16; positive moves a clockwise ring outward) with mitred
// corners, its reversed edges repaired. kOffsetVanished when every edge reversed or fewer than
// three points are left, kOffsetFailed when a point would leave +-16,384 pixels.
short offset_ring(point_ring& ring, long distance);
// Cuts the loops where the ring crosses itself, each time the shorter side of the crossing,
// until it crosses nowhere. Crossing edges are found through a grid of the edges, so a long ring
// costs about as many edge tests as it has edges, not their square.
void trim_self_intersections(point_ring& ring);

// The path's polygon (flattened from its curve when it has only that) and its holes offset by
// distance in place, loops trimmed; the curve is not rebuilt. A hole that vanishes is removed.
short offset_frisket_polygon(frisket* f, long distance);
// As offset_frisket_polygon, then the curve fitted again from the new polygon (of the canvas's
// resolution, none for the default).
short widen_frisket(frisket* f, long distance, canvas* c);

// The kind applied to the paths of the list: the selected ones, all members of a selected
// group and (with all) everything under it. memory_error is set when an offset failed.
void widen_queue(queue* paths, bool all, short kind, canvas* c, bool* memory_error);
// The command: with a selected path, an undo record of the kind, the selected paths offset by
// the kind's amount, the mask rendered again and recorded. False when there was nothing to do.
// memory_error (may be null) reports a path that could not be offset.
bool widen_selected_paths(canvas* c, short kind, bool* memory_error);
