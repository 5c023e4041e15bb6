/*
 * Converts between the text a user sees or types and the slider's long value, mostly 16.16 fixed
 * point, with angles in radians and some sizes as natural logarithms. Typed text goes through
 * parse_slider_number and slider_value_from_number, which report failure, or through
 * edit_field_value, which always gives a value within the limits. readout_text goes the other way.
 * The integer formatter checks a format before using it, so that it consumes exactly the argument
 * passed.
 */
#include "palettes/classic/ReadoutValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"

namespace {

// One in 16.16 fixed point: 1.5 is stored as 98304.
constexpr double kOne = 65536.0;

// Reads the whole text as a decimal number with '.' or ',' as its point.
bool read_decimal(std::string text, double& out) {
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty() || text.size() > 255) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    const double d = std::strtod(start, &end);
    // strtod stops at the first character it cannot use, so anything left over, as in "12x",
    // refuses the whole text.
    if (end == start || *end != 0 || !std::isfinite(d)) return false;
    // strtod also reads hexadecimal, infinities and exponents, which nobody types as a value.
    if (text.find_first_not_of("+-0123456789.") != std::string::npos) return false;
    out = d;
    return true;
}

long clamp_to(double v, long min, long max) {
    // The limits are tested before the cast, because casting a double outside the range of long is
    // undefined.
    if (!(v >= double(min))) return min;  // also a NaN
    if (v > double(max)) return max;
    return long(v);
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string without_blanks(const unsigned char* pascal) {
    std::string out;
    // A Pascal string: byte 0 holds the length and the text starts at 1.
    for (int i = 1; i <= pascal[0]; ++i)
        if (pascal[i] != ' ') out.push_back(char(pascal[i]));
    return out;
}

}  // namespace

bool parse_slider_number(const std::string& text, double& number) {
    return read_decimal(trimmed(text), number);
}

bool slider_value_from_number(short kind, double d, long min, long max, long& value) {
    double v = 0;
    switch (kind) {
        // Degrees to radians: 180 gives 205887.
        case kReadoutAngle: v = std::trunc(d / 57.29577951308232 * kOne + 0.5); break;
        case kReadoutDiameter: {
            // Halved to a radius in fixed point, then stored as a logarithm: 20 gives 10, whose
            // logarithm 2.302585 becomes 150902.
            const double half = std::trunc(std::trunc(d * kOne + 0.5) / 2) / kOne;
            // The diameter of nothing has no logarithm: the smallest size.
            if (!(half > 0)) {
                value = min;
                return true;
            }
            v = std::trunc(std::log(half) * kOne + 0.5);
            break;
        }
        case 3: case 4: case 5: v = std::trunc(d * kOne + 0.5); break;
        case 6: case 11: v = std::trunc(d) * kOne; break;
        // Drops the decimals, then turns a percentage into a fraction: 50 gives 32768, which is
        // 0.5.
        case kReadoutTrimmedPercent: v = std::trunc(std::trunc(d) * kOne / 6553600.0 * kOne); break;
        case kReadoutResaturation:
        case kReadoutExponent:
            // Zero and negative numbers have no logarithm and count as the smallest value, not as
            // a failure.
            if (!(d > 0)) {
                value = min;
                return true;
            }
            v = std::trunc(std::log(d) * kOne + 0.5);
            break;
        // A percentage on top of one: 25 gives 16384 + 65536 = 81920, which is 1.25.
        case kReadoutSizeStep: v = std::trunc(std::trunc(d) * kOne / 100) + kOne; break;
        // For a kind without a conversion, value is left unset.
        default: return false;
    }
    value = clamp_to(v, min, max);
    return true;
}

long edit_field_value(const std::string& text, short kind, long min, long max) {
    size_t n = 0;
    // Takes only the leading digits and points, so "12 pt" reads as 12. A leading minus sign
    // leaves nothing and reads as 0, as does "1.2.3".
    while (n < text.size() && n < 255 && (std::isdigit(UInt8(text[n])) || text[n] == '.' || text[n] == ','))
        ++n;
    double number = 0;
    if (!read_decimal(text.substr(0, n), number)) number = 0;
    const double v = std::trunc(number * kOne + 0.5);
    double r = v;
    switch (kind) {
        // Works with 205888 for pi and 11796480 for 180 degrees, both in 16.16, so 180 gives
        // 205888, one more than slider_value_from_number.
        case kReadoutAngle: r = std::trunc(std::trunc(v * 205888 / kOne) / 11796480 * kOne); break;
        case kReadoutDiameter: {
            const double half = std::trunc(v / 2) / kOne;
            if (!(half > 0)) return min;
            r = std::trunc(std::log(half) * kOne + 0.5);
            break;
        }
        // Keeps the decimals here: 12.5 gives 8192, which is 0.125.
        case kReadoutTrimmedPercent: r = std::trunc(v / 100); break;
        case kReadoutResaturation:
        case kReadoutExponent:
            if (!(v > 0)) return min;
            r = std::trunc(std::log(v / kOne) * kOne + 0.5);
            break;
        case kReadoutSizeStep: r = std::trunc(v / 100) + kOne; break;
        // Other kinds keep the plain fixed-point number, where slider_value_from_number would
        // refuse unknown ones.
        default: break;
    }
    return clamp_to(r, min, max);
}

std::string readout_text(short kind, long value, bool flag, bool editField) {
    // A report procedure for the kind takes precedence, and editField then has no effect.
    if (slider_report_proc proc = kind == kReadoutNone ? nullptr : sldr_reportproc_dispatcher(kind)) {
        unsigned char text[256] = {0};
        proc(value, text, flag);
        return without_blanks(text);
    }
    unsigned char text[256] = {0};
    if (editField) {
        fixed_decimal_text(double(value) / kOne, "%4.3f", text);
    } else {
        char digits[32];
        const int n = std::snprintf(digits, sizeof digits, "%ld", value);
        // snprintf returns a negative count on failure, which becomes an empty string here.
        text[0] = UInt8(std::max(n, 0));
        std::copy(digits, digits + text[0], text + 1);
    }
    return without_blanks(text);
}

namespace {

// The one conversion of a checked format rebuilt to take a long (or an int for %c); npos when
// the format is not one.
struct Conversion {
    size_t start = std::string::npos, end = 0;
    std::string pattern;  // the conversion as it is passed on
    char kind = 0;
};

bool scan_format(const std::string& f, Conversion& c) {
    c = Conversion{};
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        // Only one value is ever passed, so a second conversion would read an argument that is not
        // there.
        if (c.start != std::string::npos) return false;  // a second conversion
        size_t j = i + 1;
        std::string pattern = "%";
        while (j < f.size() && std::string("-+ #0").find(f[j]) != std::string::npos) pattern += f[j++];
        for (int digits = 0; j < f.size() && std::isdigit(UInt8(f[j])); ++digits) {
            // At most three digits of width, and of precision below, keep one converted number
            // within format_integer's 1100-byte buffer.
            if (digits >= 3) return false;
            pattern += f[j++];
        }
        if (j < f.size() && f[j] == '.') {
            pattern += f[j++];
            for (int digits = 0; j < f.size() && std::isdigit(UInt8(f[j])); ++digits) {
                if (digits >= 3) return false;
                pattern += f[j++];
            }
        }
        // Drops the format's own length letter; the l added below matches the long that is passed,
        // so "%5hd" becomes "%5ld".
        if (j < f.size() && (f[j] == 'h' || f[j] == 'l')) ++j;
        if (j >= f.size() || std::string("diuxXoc").find(f[j]) == std::string::npos) return false;
        c.kind = f[j];
        if (c.kind != 'c') pattern += 'l';
        pattern += f[j];
        c.start = i;
        c.end = j + 1;
        c.pattern = pattern;
        i = j;
    }
    return true;
}

}  // namespace

bool integer_format_ok(const std::string& format) {
    Conversion c;
    return scan_format(format, c);
}

std::string format_integer(const std::string& format, long value) {
    Conversion c;
    if (!scan_format(format, c)) return std::string();
    // The text around the conversion goes through the formatter too, for its "%%".
    std::string out;
    char buffer[1100];
    auto plain = [&](const std::string& part) {
        // A part holds no conversion but "%%", so the 0 goes unused.
        std::snprintf(buffer, sizeof buffer, part.c_str(), 0);
        out += buffer;
    };
    if (c.start == std::string::npos) {
        plain(format);
        return out;
    }
    plain(format.substr(0, c.start));
    // Only the low byte counts for a character: 321 prints as 65, "A".
    if (c.kind == 'c')
        std::snprintf(buffer, sizeof buffer, c.pattern.c_str(), int(UInt8(value)));
    else
        std::snprintf(buffer, sizeof buffer, c.pattern.c_str(), value);
    out += buffer;
    plain(format.substr(c.end));
    return out;
}
