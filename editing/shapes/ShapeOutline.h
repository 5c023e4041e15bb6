// The stroke outline of a shape and the point tests against its fill and its stroke.
//
// One stroker walks the flattened outline (and each compound member) and lays an offset chain
// on each side at half the stroke width, with the shape's joins and caps: an open outline gives
// one closed polygon (the right chain, then the left chain backwards), a closed one an outer
// and an inner ring. Its points go to one of three consumers: a crossing count for the hit
// test, edges for the scan converter, or point lists that become a selection path.
//
// Main thread only: the stroker's state is process-wide, one outline at a time.
#pragma once

#include "core/CRect.h"
#include "editing/selection/Frisket.h"
#include "editing/shapes/COffsetAffine2D.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacTypes.h"

// Whether the 16.16 picture point lies in the shape's fill: inside its own outline (an open
// one closed back to its first anchor) by its fill rule, and inside no compound member.
bool pt_in_shape(const BPoint& p, shape* s);
// The same question with the members combined by the shape's fill rule, as a pick of its fill.
bool pt_in_shape_select(const BPoint& p, shape* s);
// Whether the point lies on the stroke: inside the stroke outline of the shape's own outline
// and inside the stroke outline of no compound member.
bool pt_in_outline(const BPoint& p, shape* s);
// Adds the stroke outline's edges to the scan converter in use, mapped by transform and moved
// so that the rectangle's top left is (0, 0). The caller starts and renders the converter.
void OutlineSegments(shape* s, const COffsetAffine2D& transform, const CRect& area);
// A new selection path whose area is the stroke outline (a group of one path per compound
// member when there are members); null when memory runs out or the stroke has no area.
frisket* outline_frisket(shape* s);

// The arc step of round joins and caps: 2 pi over n, with n from the half width in pixels and
// the tolerance, held to 8 ... 100.
short outline_arc_steps(double halfwidth, double tolerance);
