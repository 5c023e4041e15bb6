// The palette refreshes the brush controls send through their installed hooks; nothing happens
// for a hook that is not installed.
#pragma once

#include "brushes/controls/BrushControls.h"

namespace control_refresh {

inline void fixed(short category, long value, bool now) {
    if (auto f = brush_control_hooks().update_fixed) f(category, value, now);
}
inline void short_value(short category, short value, bool now) {
    if (auto f = brush_control_hooks().update_short) f(category, value, now);
}
inline void boolean(short category, bool value, bool now) {
    if (auto f = brush_control_hooks().update_bool) f(category, value, now);
}
inline void void_value(short category) {
    if (auto f = brush_control_hooks().update_void) f(category, false);
}
inline void enable(bool on, short category, bool now) {
    if (auto f = brush_control_hooks().enable_disable) f(on, category, now);
}
inline void enable_group(short group, bool on, bool now) {
    if (auto f = brush_control_hooks().enable_group) f(group, on, now);
}

}  // namespace control_refresh
