// Strokes kept by name: the bytes of a stored stroke (a 16-bit point count, then the points of
// eight 32-bit values each, or of seven in the older layout) and the switch with which a new
// stroke takes its pen values from the saved stroke instead of the pen.
#pragma once

#include <cstddef>

#include "brushes/engine/BrushEngineTypes.h"
#include "platform/core/MacMemory.h"
#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Tools {

constexpr size_t kStoredPointSize = 32, kOldStoredPointSize = 28;

// Copies a stored stroke (memory order) into `points`, which holds kSavedStrokeCapacity
// points, and its count into `count`. Taken only when the size is exactly that of its count
// in one of the two layouts and the count is 0 to the capacity; otherwise, or with a null
// argument, nothing is written and the answer is false. An old point's eighth value is 0.
bool set_stroke_array(Handle stroke, short* count, BrushSavePnt* points);
bool read_stored_stroke(const void* data, size_t size, short* count, BrushSavePnt* points);
// A new handle holding the points in the stored layout; null when memory runs out or the
// count is outside 1 to the capacity.
Handle stored_stroke_handle(const BrushSavePnt* points, short count);

// Whether strokes take their pen values from the saved stroke.
extern UInt8 use_stroke_data;
// A pen point about to be painted: with the switch on, a saved stroke and no replay, it keeps
// its position and time and takes pressure, tilt, bearing, wheel and rotation from the saved
// stroke, point by point from its first (`first` starts over); past the saved points, pressure
// 0 and the rest from the last one.
void take_saved_stroke_values(BrushSavePnt& p, bool first, bool replaying);
// The switch is on and the saved stroke holds points: strokes take their pen values from it.
bool saved_stroke_data_in_use();

}  // namespace Vexlo::Lumivar::Tools
