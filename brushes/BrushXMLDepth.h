// Element depth of the brush file readers: every element that opens and closes counts, known or
// not, so that an unknown element never hides the ones after it.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/MacTypes.h"

// Counts an element that opens; answers the depth it opens at (0 for the outermost) and notes
// whether the outermost element is root.
inline SInt16 enter_brush_element(SInt16& depth, Boolean& in_root, const char* element,
                                  const char* root) {
    const SInt16 at = depth;
    if (depth < INT16_MAX) ++depth;
    if (at == 0) in_root = std::strcmp(element, root) == 0;
    return at;
}

inline void leave_brush_element(SInt16& depth, Boolean& in_root) {
    if (depth == 0) return;
    if (--depth == 0) in_root = false;
}
