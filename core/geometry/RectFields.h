// A rectangle typed into a palette's place and size fields: its left, top, width or height set
// from a 16.16 value rounded to whole pixels, the rectangle kept within an area from 0 to its
// width and height, at least one pixel wide and high.
#pragma once

#include <algorithm>

#include "platform/core/MacTypes.h"

enum RectField : short { kRectFieldLeft, kRectFieldTop, kRectFieldWidth, kRectFieldHeight, kRectFieldCount };

// The field's value of r in 16.16 pixels (an empty side counts as 0).
inline Fixed rect_field_value(const Rect& r, RectField field) {
    switch (field) {
        case kRectFieldLeft: return Fixed(long(r.left) << 16);
        case kRectFieldTop: return Fixed(long(r.top) << 16);
        case kRectFieldWidth: return Fixed(long(std::max(0, r.right - r.left)) << 16);
        case kRectFieldHeight: return Fixed(long(std::max(0, r.bottom - r.top)) << 16);
        default: return 0;
    }
}

// r's left or top moved to the value (its size kept as far as the area allows) or its width or
// height set (its place kept); false, changing nothing, for a field out of range or an empty area.
inline bool set_rect_field(Rect& r, RectField field, long value, long width, long height) {
    if (field < 0 || field >= kRectFieldCount || width < 1 || height < 1) return false;
    const long pixels = (std::clamp(value, -(0x7FFFL << 16), 0x7FFFL << 16) + 0x8000) >> 16;
    auto place = [pixels](short& start, short& end, long size, bool length) {
        long first = std::clamp(long(start), 0L, size - 1), count = std::clamp(end - first, 1L, size - first);
        if (length)
            count = std::clamp(pixels, 1L, size - first);
        else {
            first = std::clamp(pixels, 0L, size - 1);
            count = std::min(count, size - first);
        }
        start = short(first);
        end = short(first + count);
    };
    if (field == kRectFieldLeft || field == kRectFieldWidth)
        place(r.left, r.right, width, field == kRectFieldWidth);
    else
        place(r.top, r.bottom, height, field == kRectFieldHeight);
    return true;
}
