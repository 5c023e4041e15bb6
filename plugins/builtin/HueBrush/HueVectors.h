// The hue plug-in's dab procedures: each takes the pixels under the dab to hue, saturation and
// value in 8-bit integers, moves one or two components and takes them back, leaving the
// pixels' top bytes alone.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"

namespace hue_brush {

// H in bits 24-31, S 16-23, V 8-15 and the pixel's top byte carried in bits 0-7.
UInt32 rgb_hsv(UInt32 pixel);
UInt32 hsv_rgb(UInt32 hsv);
// H moved towards target the short way round the circle by a 16-bit weight.
int hue_step(int h, int target, UInt32 w);

void hue_vector(VectorBrushMessage* message, BrushStateRec* state);
void hue_add_vector(VectorBrushMessage* message, BrushStateRec* state);
void hue_sat_vector(VectorBrushMessage* message, BrushStateRec* state);
void sat_add_vector(VectorBrushMessage* message, BrushStateRec* state);
void val_add_vector(VectorBrushMessage* message, BrushStateRec* state);
void val_add_sat_sub_vector(VectorBrushMessage* message, BrushStateRec* state);

}  // namespace hue_brush
