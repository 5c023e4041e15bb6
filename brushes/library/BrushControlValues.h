// Values of the brush controls that the pen tracking reads while a stroke is drawn: what input
// without pressure or wheel stands in for, the smoothing and the in-between points.
#pragma once

#include "platform/core/MacTypes.h"

// The mouse pressure and wheel controls' values (16.16): the pressure and wheel of input that
// has none.
extern Fixed global_mouse_pressure;
extern Fixed global_mouse_wheel;
// The wet fringe control's value (16.16), with which digital wet paint is shown, cleared and
// dried.
extern Fixed global_wet_fringe;
extern Fixed global_damping;         // 16.16, the variant's damping (the damping control's value)
extern bool g_use_brush_inbetweens;
extern SInt32 g_brush_inbetweens;  // in-between points per input point
