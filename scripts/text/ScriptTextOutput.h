// Script text output: a stored script or brush look written as text, one line per token, and
// the line writers that script handlers use in their token-to-text mode.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/MacTypes.h"
#include "scripts/text/ScriptText.h"

// Text forms of a 16.16 slider value.
enum SliderParameterType : short {
    kSliderPercent = 1,
    kSliderDegrees = 2,
    kSliderDecimal = 3,
    kSliderWholeNumber = 4,
};

// Writes script `script` of the library (use 1) or a brush look (use 2) to `file`, one line
// per token, up to the first token that has no handler or a damaged header.
void session_to_text_file(short script, short use, std::FILE* file, bool = false);
// The progress of a channel at `position` of a stream of `size` bytes, 0 to 65,535 (0 for an
// empty stream).
unsigned short text_progress(long position, long size);
// The stream bytes of a stored script or brush look.
long get_session_size(short script, short use);

// Text forms of fractional values that the script text reader reads back as the very value:
// the fewest decimals (a 16.16 value) or significant digits (a float or a double) that do.
std::string fixed_text(SInt32 value);
std::string float_text(float value);
std::string double_text(double value);
// The fewest decimals of `shown` (at most seven) whose text `read` turns back into `value`:
// the form of a value the text gives in other units.
std::string decimal_text(double shown, SInt32 value, SInt32 (*read)(double));

// A text in quotes that input_escaped_qstring (ScriptTextInput.h) reads back as it is: a
// backslash, a quote and control bytes escaped.
std::string escaped_qstring(const std::string& text);

void output_popup(const char* keyword, short value);
void output_check_box(const char* keyword, short value);
void output_slider_change(const char* keyword, long value, short form);
