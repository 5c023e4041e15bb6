// Text forms of the values of a brush variant: each writer fills the caller's buffer and returns
// it. Buffers hold at least 1024 bytes (the longest flag set fits with room to spare).
#pragma once

#include "platform/core/MacTypes.h"

enum : size_t { kBrushTextBufferSize = 1024 };

char* format_dab_type(SInt32 value, char* buffer);
char* format_dab_flags(UInt32 value, char* buffer);
char* format_brush_source(SInt16 value, char* buffer);
char* format_stroke_type(SInt16 value, char* buffer);
char* format_pen_type(SInt16 value, char* buffer);
char* format_liquid_ink_type(SInt16 value, char* buffer);
char* format_behavior_flags(UInt32 value, char* buffer);
char* format_pen_control_flags(UInt32 value, char* buffer);
char* format_profile(SInt32 value, char* buffer);
char* format_z_drawing_type(SInt16 value, char* buffer);
char* format_z_drawing_mask(UInt16 value, char* buffer);
char* format_color_variability_type(SInt16 value, char* buffer);
char* format_clone_type(UInt8 value, char* buffer);
char* format_clone_flags(UInt8 value, char* buffer);
char* format_animator(SInt8 value, char* buffer);
char* format_brush_control_flags(UInt32 value, char* buffer);
char* format_brush_control_flags2(UInt32 value, char* buffer);
char* format_color(UInt32 value, char* buffer);
char* format_res_type(OSType value, char* buffer);
char* format_hex_data(const UInt8* bytes, int count, char* buffer);

// Appends "|" (unless the buffer is empty) and name when value has any bit of mask.
void test_append_mask(char* buffer, UInt32 value, UInt32 mask, const char* name);

// Reads one identifier (letters, digits and "-"; at most 63 kept) and advances text past it.
bool getid(const char*& text, char* identifier /* 64 bytes */);
