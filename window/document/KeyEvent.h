// A keystroke as the document's keyboard handling and the shortcut commands see it.
#pragma once

#include <cstdint>

// The modifier bits (Carbon's), the event message (character code in bits 0-7, virtual key
// code in bits 8-15), whether the key repeats, and the whole character it typed (a code point;
// 0 when not known, then a 7-bit character code stands for it).
struct KeyEvent {
    uint32_t modifiers = 0;
    uint32_t message = 0;
    bool auto_repeat = false;
    uint32_t character = 0;
};
