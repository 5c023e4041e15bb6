/*
 * Turns the floats, Booleans and Pascal strings of brush files into C text and reads numbers back.
 * The writers work in a buffer the caller owns, and format_float may answer a pointer inside it
 * rather than its start. Reading is one pass over the characters in parse_brush_number, whose code
 * string_to_float reduces to success or failure.
 */
#include "brushes/BrushTextRoutines.h"

#include <cmath>
#include <cstdio>
#include <cstring>

char* format_float(float value, const char* format, char* buffer) {
    std::snprintf(buffer, 64, format, double(value));
    char* text = buffer;
    while (*text == ' ') ++text;
    char* point = std::strchr(text, '.');
    if (point) {
        // Stopping two past the point keeps one digit: "2.500" becomes "2.5" and "3.000" becomes
        // "3.0".
        char* end = text + std::strlen(text);
        while (end > point + 2 && end[-1] == '0') --end;
        *end = 0;
    }
    return text;
}

char* format_bool(bool value, char* buffer) {
    std::strcpy(buffer, value ? "True" : "False");
    return buffer;
}

char* format_pascal_string(ConstStringPtr value, char* buffer) {
    const size_t n = value[0];
    std::memcpy(buffer, value + 1, n);
    buffer[n] = 0;
    return buffer;
}

short parse_brush_number(const char* text, float& out) {
    enum { kOpening, kInteger, kFraction, kExponent } phase = kOpening;
    bool negative = false, exponentNegative = false, digits = false, exponentDigits = false;
    float value = 0, scale = 0;
    int exponent = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            switch (phase) {
                case kOpening:
                    phase = kInteger;
                    [[fallthrough]];
                case kInteger:
                    value = value * 10 + float(digit);
                    break;
                case kFraction:
                    // scale shrinks before use, so the first digit after the point counts tenths:
                    // "1.25" gives 1 + 2 x 0.1 + 5 x 0.01.
                    scale = scale * 0.1f;
                    value = value + float(digit) * scale;
                    break;
                case kExponent:
                    exponent = exponent * 10 + digit;
                    // Checked at each digit, so a long run of exponent digits cannot overflow the
                    // int; 35 passes, 36 returns 50.
                    if (exponent > 35) return 50;
                    exponentDigits = true;
                    break;
            }
            if (phase != kExponent) digits = true;
        } else if (c == '-') {
            if (p != text) return 51;
            negative = true;
        } else if (c == '.') {
            if (phase != kOpening && phase != kInteger) return 51;
            scale = 1.0f;
            phase = kFraction;
        } else if (c == 'E' || c == 'e') {
            if (phase != kInteger && phase != kFraction) return 51;
            phase = kExponent;
            if (p[1] == '-') {
                exponentNegative = true;
                ++p;
            }
        } else {
            return 51;
        }
    }
    // Refuses "-", "." and "1E", while "5." and ".5" are read.
    if (!digits || (phase == kExponent && !exponentDigits)) return 51;
    if (negative) value = -value;
    for (int i = 0; i < exponent; ++i) value = exponentNegative ? value * 0.1f : value * 10.0f;
    if (!std::isfinite(value)) return 50;
    out = value;
    return 0;
}

bool string_to_float(float& out, const char* text) { return parse_brush_number(text, out) == 0; }
