// Dab output: one dab of the current brush stored at a point of the stroke.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Stores one dab at the tracking state's point through the method's store procedure and
// reports the dab's rectangle to the host.
void output_point(BrushTrackingState* state, StrokeParams& params, StructuredCloneParams& clone);
// Forgets the tilt history of the last stroke.
void clear_tilt_smoother();
