// The glow plug-in's dab procedures, run by the engine's pen store for each run of a dab: Glow
// lightens towards the current colour and spills an overflowing channel into the other two;
// its layer form also builds up the layer's transparency; Overlay overlays each pixel on itself.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"

namespace glow_brush {

void glow_vector(VectorBrushMessage* message, BrushStateRec* state);
void glow_layer_vector(VectorBrushMessage* message, BrushStateRec* state);
void overlay_vector(VectorBrushMessage* message, BrushStateRec* state);

// The three targets of a pixel under Glow with the current colour at a 16.16 opacity.
void glow_targets(UInt32 color, SInt32 opacity, int r, int g, int b, int out[3]);
// Overlay's target of one channel.
int overlay_target(int c);

}  // namespace glow_brush
