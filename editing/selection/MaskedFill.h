// Filling and clearing picture pixels only as far as the document's selection covers them:
// the masked fill that floating, cutting and clearing use, which fades a picture's extra planes
// (impasto depth, digital wet paint, the dye and water planes of watercolour layers and the
// density plane of liquid-ink layers) with it, the restores that bring saved pixels back where
// the selection does not reach, and the clears and fills of the current floater and channels.
#pragma once

#include "editing/selection/MaskRestore.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;
struct mask_entry;

// Fills rect (picture coordinates) with value as far as the selection covers it. The canvas
// is filled with through_transparency false (value the paper colour), a layer with it true
// (value transparent black).
void fill_picture_rect_mask(picture* p, const Rect& rect, UInt32 value, bool through_transparency,
                            bool progress);
// Brings back, from the open undo record's copy, p's pixels of rect outside the selection.
void under_mask(picture* p, const Rect& rect);
// The current floater made opaque, or its colour set, within rect (its bounds when null).
void clear_floating_selection_mask(canvas* c, const Rect* rect);
void fill_floating_selection(canvas* c, const Rect* rect, UInt32 colour);
// p's pixels under the selection made transparent.
void clear_floater_mask_frisket(picture* p, const Rect& rect, bool progress);
// The entry's channel values under the selection raised.
void clear_mask_frisket(mask_entry* m, const Rect& rect, bool progress);

// The selection bytes (top byte) of the canvas under a row of p: n values from p's (row,
// column). Places outside the canvas read 255, not selected.
void canvas_mask_row(canvas* c, const picture* p, short row, short column, short n, UInt32* out);
