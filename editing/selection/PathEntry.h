// Freehand path entry, smoothing and picking over selection paths.
//
// The entry record is one process-wide path with parallel buffers of pressures and line marks
// into which the freehand tools collect samples while the button is held, each sample drawn as
// a dot in the window as it comes. Smoothing relaxes the selected paths with a raised-cosine
// window of 10 pixels. Picking finds the path, segment and place on it nearest a point.
//
// Main thread only: the entry cursors and the pick state are process-wide.
#pragma once

#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

class canvas;

constexpr int kEntryCapacity = 5000;
// Resampling never makes more points than a path can count.
constexpr long kMaxRelaxedPoints = 32767;

extern frisket* entry_frisket;
extern Handle entry_frisket_pressure;  // kEntryCapacity 16.16 values
extern Handle entry_frisket_lines;     // kEntryCapacity bytes, 0 or 1
extern BPoint* frisket_ptr;
extern SInt32* frisket_pressure_ptr;
extern UInt8* frisket_lines_ptr;  // null while no entry is under way
extern SInt16 frisket_ord;
constexpr Fixed relax_radius = 10 << 16;

// Once at start-up; false when memory runs out.
bool frisket_init();
// Ready for a new path: no flags, points or control points, the next default name.
void entry_frisket_init();
// The default name of a new path into name (a Pascal string); the counter moves on.
void next_frisket_name(unsigned char* name);

// Samples at 16.16 window points of the document's view.
void frisket_first_point_pressure(canvas* c, const long* window_point, long pressure, bool);
void frisket_next_point_pressure(canvas* c, const long* window_point, long pressure, bool line_mark);
void frisket_last_point_mark_line();
// The caller's end of an entry.
void frisket_end_entry();

// The window and picture area of 16.16 bounds (x1, y1, x2, y2) drawn again.
void inval_bounds(canvas* c, const long* bounds);

// Smooths the path and its children; false (the path as it was, alert 11 shown) without memory.
bool relax_frisket(frisket* f);
// Smooth Selection over the selected paths.
void relax_set(canvas* c);

// Tests path (belonging to top) and its children against the 16.16 point, improving the
// caller's best: distance holds the tolerance, then the best distance.
void pick_a_frisket(const long* point, long* distance, frisket* top, frisket* path, frisket** top_hit,
                    frisket** path_hit, short* point_index, long* edge_fraction);
