// What the shape tools find under the pen: the anchor or handle at a point of the document (the
// hot-spot test over every shape, top of the stack first), and the curve point of a path with
// its segment and curve parameter; and the clearing of every control point's selection bits.
//
// Points are 16.16 picture coordinates. The results are process-wide; main thread only.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"

class canvas;

// Codes of vpi_point_code.
enum : short { kHitAnchor = 1, kHitFirstControl = 2, kHitSecondControl = 3 };

// The hit test's point (set by the caller) and its result.
extern bool vpi_found;
extern shape* vpi_shape;
extern short vpi_cp_index;
extern short vpi_point_code;
extern BPoint vpi_pt;

// Whether a and b differ by less than 5 screen pixels in x and in y, at the canvas's view scale
// (whole picture pixels without a canvas).
bool shape_pt_in_hotspot(canvas* c, const BPoint& a, const BPoint& b);
// One layer against vpi_pt: its anchors first, then the handles of its selected segments, then
// its compound members. 0 on a hit (recorded in the vpi_ results), 1 to go on. Hidden and
// locked shapes are passed by.
short vpi_proc(canvas* c, cruiser* layer);
// Clears vpi_found and tests every layer of the canvas from the top of the stack down, into
// every group; true on a hit.
bool vpi_hit_test(canvas* c, const BPoint& p);
// The same into the groups open in the layers palette only, as the pen's cursor reads them.
bool vpi_hit_test_open_groups(canvas* c, const BPoint& p);

// The pick distance, 16.16 window pixels, that the outline tests below take (installed at
// start-up from the shape preferences); without it, or at 0, one picture pixel.
void install_shape_pick_distance(Fixed (*window_pixels)());

// Whether the shape's own outline (the _select forms: with its compound members) passes within
// the pick distance of the point, flattened at the tolerance. On a hit return_shape,
// return_cpoint and return_t (ShapeWalker.h) give the shape, the segment and the parameter.
bool rt_pick_p_shape(shape* s, const BPoint& p, Fixed tolerance);
bool rt_pick_p_shape_select(shape* s, const BPoint& p, Fixed tolerance);
// The first shape of the group, bottom of the stack first and into groups, whose path passes
// near the point; only shapes whose bounds widened by one pixel hold the point are tried, and
// neither hidden nor locked ones. Outputs are left alone without a hit.
bool rt_pick_path(cruiser_group* group, const BPoint& p, Fixed tolerance, cruiser** layer,
                  short* index, Fixed* t, shape** holder);
bool rt_pick_path_select(cruiser_group* group, const BPoint& p, Fixed tolerance,
                         cruiser** layer, short* index, Fixed* t, shape** holder);

// The anchor-selected and segment-selected bits of every record of every shape below.
void clear_all_selected_bits(cruiser_group* group);
void casb_shape(shape* s);
