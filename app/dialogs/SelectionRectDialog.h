// The numeric selection rectangle: a dialog over the current document window in which the
// rectangle is typed as top, left and either its size or its bottom-right corner.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;

// `rect` in and out; `size_mode` in and out (true: the last two fields are height and width).
// True when the user confirmed a rectangle inside the picture; false without a current
// document window, when the dialog cannot be made, or when cancelled.
bool get_sel_rect(Rect* rect, bool* size_mode);

// The document's rectangle selection retyped in that dialog (opened on its size) becomes the
// selection, as one step that undoes and is recorded; false, changing nothing, for a selection
// that is not a plain rectangle or when the dialog is cancelled.
bool edit_rectangular_selection(canvas* c);
