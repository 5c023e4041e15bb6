// The classic bristle (rake) brush: a ring of bristles that paints a Rake stroke.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Builds the bristle tables; false when they cannot be made.
bool init_bristles();
void new_brush_first_point(BrushSavePnt* pnt, StrokeParams& params);
void new_brush_next_point(BrushSavePnt* pnt, StrokeParams& params);
