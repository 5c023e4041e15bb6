/*
 * Starts with in-between points on, three per input point.
 */
#include "brushes/library/BrushControlValues.h"

bool g_use_brush_inbetweens = true;
SInt32 g_brush_inbetweens = 3;
