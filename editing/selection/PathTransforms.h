// Every geometric change of a selection path goes through one point walker that hands each
// stored coordinate pair (points, the closing point, control points with both handles, and the
// child paths') to a point procedure. The procedures read their parameters from process-wide
// variables that the caller sets first; each product of a coordinate difference and a 16.16
// factor is taken in double precision and truncated toward zero.
//
// Main thread only.
#pragma once

#include "editing/selection/Frisket.h"

// The walker. A group hands on to its members only; a path without points still has its
// control points and children walked.
void process_frisket(frisket* f, void (*proc)(long* point));

// Parameters of the point procedures.
// The key nudge of the window keeps a delta of its own.
extern long frisket_trans_delta[2];
extern long oldcenter[2], newcenter[2];
extern long x_factor, y_factor;
extern long ff_axis;
extern bool ff_horizontal;
extern long mag_anchor[2], mag_x_factor, mag_y_factor;
extern bool mag_x_apply, mag_y_apply;
extern long skew_anchor[2], skew_x_factor, skew_y_factor;
extern bool skew_x_apply;
extern long rot_anchor[2], rot_matrix[4];  // m00, m01, m10, m11
extern long frisket_oldcenter_x, frisket_oldcenter_y, frisket_center_x, frisket_center_y;
extern long frisket_xx, frisket_xy, frisket_yx, frisket_yy;

// The point procedures (x then y in point[0], point[1]).
void te_point(long* point);
void sf_point(long* point);
void flip_point(long* point);
void me_point(long* point);
// As me_point, each changed coordinate then put on a whole pixel.
void me_point_constrained(long* point);
void sk_point(long* point);
void re_point(long* point);
void ro_pt(long* point);

// Per-path transforms, usable as visitors of the selected-path walk (they answer null). All but
// rotate_frisket drop the representative mark and recompute the bounds.
frisket* trans_frisket(frisket* f);
frisket* magnify_frisket(frisket* f);
frisket* magnify_frisket_constrained(frisket* f);
frisket* skew_frisket(frisket* f);
frisket* rotate_frisket2(frisket* f);
frisket* flip_frisket(frisket* f);
frisket* rotate_frisket(frisket* f);

// Moves the path by delta and adds it to its own bounds; the children's bounds stay.
void translate_frisket(frisket* f, long* delta);
// Empty bounds grown by every rendered plain path and, through groups, their members.
void compute_frisket_queue_bounds(queue* paths, Bounds* bounds);
void scale_frisket_queue(queue* paths, long* old_center, long xf, long yf, long* new_center);
void flip_frisket_queue(queue* paths, long axis, bool horizontal);
// With the ro_pt parameters set by the caller, who recomputes the bounds.
void rotate_frisket_queue(queue* paths);
// Every plain path of the list (through groups) stands for the mask; true for none.
bool all_representative_friskets(queue* paths);

// Visitors of the selected-path walk and of the path-list traversal.
frisket* AdjustFrisketBounds(frisket* f);
frisket* orient_frisket_cw(frisket* f);
// Adds the path's bounds to my_bounds.
extern Bounds my_bounds;
frisket* xadd_frisket(frisket* f);
// A selected closed group gets its bounds recomputed.
short scg_proc(frisket* f, short index, short depth);
