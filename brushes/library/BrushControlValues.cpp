#include "brushes/library/BrushControlValues.h"

#include <cmath>

Fixed global_mouse_pressure = 0x10000;
Fixed global_mouse_wheel = 0x10000;
Fixed global_damping = 0;
bool g_use_brush_inbetweens = true;
SInt32 g_brush_inbetweens = 3;

void brush_control_values_from(const BrushDefinition& brush) {
    const double d = std::isfinite(brush.damping) ? brush.damping : 0.0;
    global_damping = Fixed(std::lround(std::fmin(std::fmax(d, 0.0), 1.0) * 65536.0));
    g_brush_inbetweens = brush.ncubicintermediates < 0 ? 0 : brush.ncubicintermediates;
}
