// The transposing-layer plug-in's stores, which move the pixels already there: Confusion takes
// for each pixel, by the opacity, whichever of its 3 × 3 neighbours departs most in luminance
// from their mean; Scratch Remover averages two samples either side of each covered pixel across
// the stroke, at a random distance up to the radius, skipping dabs until the pen has moved.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"
#include "plugins/builtin/brushframe/StoreFrame.h"

namespace trans_layer_brush {

void confusion_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);
void scratch_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);

// Confusion's row buffers, allocated by its lock.
extern builtin_brush_frame::row_buffers rows;

// The index, 0 to 8 (row above first), of the neighbour Confusion takes from nine luminances.
int confusion_choice(const int luminance[9]);

}  // namespace trans_layer_brush
