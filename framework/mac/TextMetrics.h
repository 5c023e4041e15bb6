// The pixel size of a text in the system font, by which captions, labels and pop-up menus size
// themselves.
#pragma once

#include <string>

#include "framework/objects/FrameworkObject.h"

namespace Vexlo::Lumivar::Framework::Mac {

class TextMetrics {
public:
    // One line per paragraph, no width limit; an empty text is 0 wide.
    static Size measureString(const std::wstring& text);
};

}  // namespace Vexlo::Lumivar::Framework::Mac
