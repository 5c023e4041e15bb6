// Lengths of the layout files ("12px", "5mm", "2in", "3u", "50%w") in pixels, and back.
#pragma once

#include <string>

namespace Vexlo::Lumivar::Framework {

template <typename T>
class Units;

template <>
class Units<long> {
public:
    enum : unsigned long {
        kPixels = 1,
        kMillimetres = 2,
        kCentimetres = 3,
        kInches = 4,
        kPercentWidth = 5,
        kPercentHeight = 6,
        kBaseUnits = 999,
    };
    // The unit of the first suffix found anywhere in the value, in the order px, cm, mm, in,
    // u, %w, %h; pixels when none is.
    static unsigned long getUnit(const std::wstring& value);
    // -1 for an empty value; a value that starts with no number counts as -1 of its unit.
    static long toPixels(const std::wstring& value);
    // Widened in the system's encoding.
    static long toPixels(const std::string& value);
    // Pixels of one of the unit (the percentages of the main screen's sides).
    static float pixelsPerUnit(unsigned long unit);
};

template <>
class Units<float> {
public:
    // Pixels as a number of the unit in the classic locale, followed by its suffix.
    static std::wstring toUnit(long pixels, unsigned long unit);
};

}  // namespace Vexlo::Lumivar::Framework
