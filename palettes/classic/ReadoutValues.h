// Typed readouts back into 16.16 values. A palette slider's readout box and an edit field show
// a value through the readout procedure of their readout kind and take typed text back through
// the inverse of that readout. Every result is kept within the control's range while it is
// still a double, so a number too large for 16.16 gives the maximum, not a wrapped value, and
// the logarithmic kinds give the minimum for a value that has no logarithm.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

// Readout kinds (the slider report table's numbers).
enum : short {
    kReadoutNone = -1,
    kReadoutAngle = 1,
    kReadoutDiameter = 2,
    kReadoutTrimmedPercent = 7,
    kReadoutResaturation = 8,
    kReadoutExponent = 9,
    kReadoutSizeStep = 10,
};

// The slider's reading: the whole text (blanks around it allowed, a sign, digits and one
// decimal point, full stop or comma) must be a number; false otherwise.
bool parse_slider_number(const std::string& text, double& number);
// The slider's conversion of a typed number by kind, clamped to min ... max; false for a kind
// without a conversion (outside 1 ... 11).
bool slider_value_from_number(short kind, double number, long min, long max, long& value);

// The edit field's reading: the leading run of digits and decimal points, 0 when there is none
// or it does not read; converted back by kind and clamped to min ... max.
long edit_field_value(const std::string& text, short kind, long min, long max);

// The text of a value: the readout procedure of the kind, or, without one, the fallback
// ("%4.3f" of the value for an edit field, the raw integer for a slider), blanks removed.
std::string readout_text(short kind, long value, bool flag, bool editField);

// The label format of a text object, checked: at most one conversion, and that one an integer
// conversion (d, i, u, x, X, o, c with flags, width and precision but no '*' or length other
// than h, l); "%%" is a plain percent. False for anything else.
bool integer_format_ok(const std::string& format);
// The label text of a value through a checked format; the empty string when it is not one.
std::string format_integer(const std::string& format, long value);
