/*
 * Measures text with the Appearance Manager through a temporary CFString, released before
 * returning; if that string cannot be made, the size is 0 by 0.
 */
#include "framework/mac/TextMetrics.h"

#include "core/KVCharacters.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Appearance.h"

namespace Vexlo::Lumivar::Framework::Mac {

Size TextMetrics::measureString(const std::wstring& text) {
    CFStringRef string = CFStringCreateWithWideString(text);
    if (!string) return Size{};
    ::Point bounds{0, 0};
    SInt16 baseline = 0;
    GetThemeTextDimensions(string, kThemeSystemFont, kThemeStateActive, false, &bounds, &baseline);
    CFRelease(string);
    // h is the width, v the height.
    return Size{bounds.h, bounds.v};
}

}  // namespace Vexlo::Lumivar::Framework::Mac
