// The stores that move the picture's own pixels under a dab: the comb and clone comb drag them
// along the stroke, the random store scatters grain-shaped noise, and the drops pull each pixel
// from behind it along the stroke. Each computes the whole dab from the unchanged picture before
// it writes, so the result does not depend on the order of the runs.
#pragma once

#include "platform/core/MacTypes.h"

// The 16.16 displacement per unit weight along the stroke direction (16.16 radians) for grain
// and radius (16.16); normaliser is the largest weight, which then moves a pixel by
// grain x radius.
void smear_offsets(SInt32 grain, SInt32 radius, SInt32 direction, double normaliser, SInt32* dx,
                   SInt32* dy);
// The random store's change of every channel for coverage c, grain byte g, the generator's state
// s and grain amount G (16.16).
SInt32 random_store_delta(UInt8 c, UInt8 g, SInt32 s, SInt32 G);
