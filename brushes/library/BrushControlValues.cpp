#include "brushes/library/BrushControlValues.h"

Fixed global_mouse_pressure = 0x10000;
Fixed global_mouse_wheel = 0x10000;
bool g_use_brush_inbetweens = true;
SInt32 g_brush_inbetweens = 3;
