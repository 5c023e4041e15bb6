/*
 * Converts length text into whole pixels and pixels back into text. Both directions go through
 * pixelsPerUnit, which asks for the monitor's dpi and the main screen's size on each call, so
 * nothing is kept between calls. Reading finds the unit by its suffix and multiplies the leading
 * number; writing divides by the same factor and appends the suffix from the same table.
 */
#include "framework/layout/Units.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"

namespace Vexlo::Lumivar::Framework {

namespace {

struct Suffix {
    const wchar_t* text;
    unsigned long unit;
};
// The order of the search: the first suffix found anywhere in a value wins.
constexpr Suffix kSuffixes[] = {
    {L"px", Units<long>::kPixels},        {L"cm", Units<long>::kCentimetres},
    {L"mm", Units<long>::kMillimetres},   {L"in", Units<long>::kInches},
    {L"u", Units<long>::kBaseUnits},      {L"%w", Units<long>::kPercentWidth},
    {L"%h", Units<long>::kPercentHeight},
};

// Pixels are written bare, since getUnit takes a value without a suffix as pixels.
const wchar_t* suffix_of(unsigned long unit) {
    if (unit == Units<long>::kPixels) return L"";
    for (const Suffix& s : kSuffixes)
        if (s.unit == unit) return s.text;
    return L"";
}

}  // namespace

unsigned long Units<long>::getUnit(const std::wstring& value) {
    for (const Suffix& s : kSuffixes)
        if (value.find(s.text) != std::wstring::npos) return s.unit;
    return kPixels;
}

float Units<long>::pixelsPerUnit(unsigned long unit) {
    const float dpi = monitor_dpi(0);
    const ::Rect screen = main_screen_rect(false);
    switch (unit) {
        case kCentimetres:
            return dpi * 0.393700787f;
        case kMillimetres:
            return dpi * 0.0393700787f;
        case kInches:
            return dpi;
        case kBaseUnits:
            return layout_base_unit();
        case kPercentWidth:
            return 0.01f * float(screen.right - screen.left);
        case kPercentHeight:
            return 0.01f * float(screen.bottom - screen.top);
        default:
            return 1.0f;
    }
}

long Units<long>::toPixels(const std::wstring& value) {
    if (value.empty()) return -1;
    const unsigned long unit = getUnit(value);
    // Kept apart from the target of the read, because a failed extraction writes 0 there and would
    // lose the -1.
    float v = -1;
    std::wistringstream in(value);
    in.imbue(std::locale::classic());
    float read = 0;
    if (in >> read) v = read;
    // A length past what a 32-bit coordinate holds is held at its end.
    const double pixels = double(v * pixelsPerUnit(unit));
    // A NaN would pass through clamp, and converting it to long is undefined.
    if (std::isnan(pixels)) return -1;
    // The fraction is cut off: 5mm at 72 dpi is 14.17 pixels and gives 14.
    return long(std::clamp(pixels, -2147483648.0, 2147483647.0));
}

long Units<long>::toPixels(const std::string& value) { return toPixels(mb_to_w(value)); }

std::wstring Units<float>::toUnit(long pixels, unsigned long unit) {
    const float factor = Units<long>::pixelsPerUnit(unit);
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << (factor != 0 ? float(pixels) / factor : 0.0f) << suffix_of(unit);
    return out.str();
}

}  // namespace Vexlo::Lumivar::Framework
