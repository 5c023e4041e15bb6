// Regions of the drawing toolbox: sets of whole pixels kept as disjoint rectangles, enough for
// visible, clip and update regions. Handles come from NewRgn and go back through DisposeRgn.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

struct MacRegion {
    Rect bounds{0, 0, 0, 0};
    std::vector<Rect> rects;  // disjoint, none empty
};
typedef MacRegion* RgnPtr;
typedef RgnPtr* RgnHandle;

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);  // accepts null

void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom);
void CopyRgn(RgnHandle src, RgnHandle dst);
// dst may be either source.
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void OffsetRgn(RgnHandle rgn, short dh, short dv);

Boolean EmptyRgn(RgnHandle rgn);
Boolean PtInRgn(Point p, RgnHandle rgn);
// True when any pixel of r lies in the region.
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
// Number of pixels in the region (tests and update bookkeeping).
long RegionArea(RgnHandle rgn);
