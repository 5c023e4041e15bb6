// Rectangle arithmetic of the drawing toolbox on 16-bit rectangles (bottom and right exclusive).
#pragma once

#include "platform/core/MacTypes.h"

// The intersection of a and b into dst (which may be either); an empty intersection gives the
// rectangle 0, 0, 0, 0 and false.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
Boolean EmptyRect(const Rect* r);
