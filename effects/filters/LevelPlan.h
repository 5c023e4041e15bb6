// The dyadic plan both blur kernels follow: plain [1 2 1] / 4 passes at spacings 1, 2, 4 ...
// and one last pass whose result is blended in by the fraction of a level left over, so that a
// radius between two powers of two lies between their blurs.
#pragma once

#include "platform/core/MacTypes.h"

struct LevelPlan {
    bool runs = false;     // false: nothing is read, written or reported
    short levels = 0;      // plain passes
    float fraction = 0.0f; // of the last pass, spacing 2^levels; above 1 it extrapolates
};

// For a rectangle of w x h and a radius. A radius of 0 (or below, or not a number) and a side
// shorter than 2 run nothing.
LevelPlan level_plan(long w, long h, float radius);

// How far a soften of that radius spreads: 0 for 0, else floor(1.25 radius) + 1.
SInt16 soften_sidebearing(float radius);
