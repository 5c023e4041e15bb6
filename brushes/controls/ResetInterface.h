// After another variant becomes current every brush control shows it and is enabled exactly
// where it applies (the rows of resources/brushes/reset-interface.txt); and the questions about
// the current brush that the stroke code, the caution icon and some effects ask.
#pragma once

#include "platform/core/MacTypes.h"

// Whether the current brush builds up colour (gel) or covers (lerp); for some methods neither.
extern bool layer_needs_gel;
extern bool layer_needs_lerp;

void reset_interface();
bool brush_is_subtractive();
void setup_brush_buildup_cover_flags();
SInt16 get_brush_profile();
float get_brush_area();
void set_brush_control_flags(UInt32 flags);
UInt32 get_brush_control_flags();
void set_brush_size_flags(UInt32 flags);
UInt32 get_brush_size_flags();
