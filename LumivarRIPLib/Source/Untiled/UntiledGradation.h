// The directional gradation shared by the 32-bit and 16-bit pictures: a weight out of 4096
// for every row or column, which the picture uses to move its colours toward one colour.
#pragma once

#include "core/CRect.h"

// kind 1 smooth step, 2 t², 3 2t − t², any other t.
double GradationShape(short kind, double t);

// Calls weight(rows, index, w) for every row (rows true) or column of a picture of the given
// size covering area, with the gradation spanning span. Directions: 0 strongest at the top, 1 at
// the left, 2 at the bottom, 3 at the right; any other direction, an empty span along the
// gradation's axis or a picture without rows gives no call.
// The weight out of 4096 at a position along the gradation's extent.
long GradationWeight(short direction, double weak, double strong, short kind, long position,
                     long extent);

template <class Weight>
void ForGradationWeights(short direction, double weak, double strong, short kind, const CRect& area,
                         const CRect& span, long width, long height, Weight weight) {
    if (height == 0 || direction < 0 || direction > 3) return;
    const bool rows = direction == 0 || direction == 2;
    const long extent = rows ? long(span.bottom) - span.top : long(span.right) - span.left;
    if (extent == 0) return;
    const long first = rows ? long(area.top) - span.top : long(area.left) - span.left;
    const long count = rows ? height : width;
    for (long i = 0; i < count; ++i)
        weight(rows, i, GradationWeight(direction, weak, strong, kind, first + i, extent));
}
