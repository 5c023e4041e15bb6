// Where a toolbox control stands in its window: at its place below its parent, a side or a
// place not yet set counting as nothing.
#pragma once

#include "framework/objects/FrameworkObject.h"
#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Framework::Mac {

inline ::Rect control_bounds(const Framework::Point& at, long x, long y, long width, long height) {
    const long w = width == kNotSet ? 0 : width, h = height == kNotSet ? 0 : height;
    const long left = x == kNotSet ? 0 : at.x, top = y == kNotSet ? 0 : at.y;
    return ::Rect{short(top), short(left), short(top + h), short(left + w)};
}

}  // namespace Vexlo::Lumivar::Framework::Mac
