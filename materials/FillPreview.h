// The paint bucket's fill-source preview: the palette's small picture painted with what a fill
// would paint now, from the current source.
#pragma once

#include "platform/core/MacTypes.h"

// picture is a palette picture (its Rect header, then its pixels); only status 2 computes.
// The colour fills it; the gradient shows the middle of its 64-pixel square; the clone source
// its pixels at the picture's rows and columns when it reaches them; the paper colour fills it.
void compute_fill_with(char** picture, Rect* area, short status, bool* changed);
