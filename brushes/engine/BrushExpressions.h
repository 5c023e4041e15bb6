// Brush expressions: how each brush parameter follows pressure, velocity, direction and the
// other pen sources.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Restarts the sequential and animated sources at a stroke's first point.
void animation_start();
// The depth expression's factor at a point, 16.16 (1.0 = full depth).
SInt32 evaluate_depth_expression(BrushTrackingState* state);
