// Numbers, Booleans and names as the brush files write them.
#pragma once

#include "platform/core/MacTypes.h"

// Prints value with a printf format such as "%5.3f" into buffer (at least 64 bytes), drops the
// leading spaces and the trailing zeros down to one digit after the point; returns the text.
char* format_float(float value, const char* format, char* buffer);
// "True" or "False".
char* format_bool(bool value, char* buffer);
// The characters of a Pascal string as a C string (buffer holds 256 bytes).
char* format_pascal_string(ConstStringPtr value, char* buffer);

// Reads a decimal number with an optional fraction and power of ten ("1.5E-2", "1E5");
// false, with out unchanged, for anything else.
bool string_to_float(float& out, const char* text);

// The same reading with its reason: 0 read, 50 exponent too large or value not finite,
// 51 malformed.
short parse_brush_number(const char* text, float& out);
