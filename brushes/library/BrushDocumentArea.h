// The part of the current document that brush commands take a picture of: the bounds of the
// selection, as an effect would act on them.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;

// The selection's bounds on the document's picture; false when the document has no usable
// selection (no document, no window, or the whole document would be the area).
bool brush_selection_area(canvas* doc, Rect& area);

// The area of the document's colour plane scaled to rows x columns 32-bit pixels; empty when it
// cannot be read.
std::vector<UInt32> brush_area_picture(canvas* doc, const Rect& area, short rows, short columns);
