// Tracing a picture's selection mask (the top byte of its colour plane, below 128 selected) into
// selection paths: the half-way iso-line of the mask is followed cell by cell between pixel
// centres with linear interpolation, the pieces are joined into closed contours, thinned,
// filtered by size and nested, holes inside the contours around them.
//
// Main thread only; a trace must not start inside another.
#pragma once

#include "core/KVUtils.h"
#include "platform/core/MacTypes.h"

struct frisket;
class picture;

// Stop alert shown after a trace that lost pieces for want of memory.
constexpr short kTraceIncompleteAlert = 296;

// One group of traced contours (unlinked: the caller puts it into a path list), or null when
// the area meets no pixel, memory for the row buffers runs out or nothing big enough was
// found. The picture's representative paths go first; its mask bounds become the whole picture.
frisket* generate_frisket_from_mask(picture* p, const Rect* area);

// Thinning of one closed chain of 16.16 points (first and last equal): nine passes drop the
// points that lie within half a pixel of the line through their window's ends. Exposed for
// its tests.
void simplify_trace_chain(BPoint* points, long& count);
