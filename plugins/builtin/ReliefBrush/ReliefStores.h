// The relief plug-in's dab procedures: Add Grain brightens and darkens by the paper grain with
// a random dither; Blur, Sharpen, Relief and Comb filter each pixel's 3 × 3 neighbourhood into
// the engine's brush buffer and blend it back under the dab.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"
#include "plugins/builtin/brushframe/StoreFrame.h"

namespace relief_brush {

void grain_noise_vector(VectorBrushMessage* message, BrushStateRec* state);

void blur_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);
void sharpen_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);
void relief_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);
void comb_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);

// The row buffers the four stores read through, allocated by their lock.
extern builtin_brush_frame::row_buffers rows;

// The comb's sector, 0 to 15, of a 16.16 stroke direction in radians.
int comb_sector(SInt32 direction);

}  // namespace relief_brush
