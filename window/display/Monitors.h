// The displays the program places its windows on. The screen here is one desktop, so the list
// holds one monitor: the whole screen, menu bar included.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class Monitors {
public:
    static Monitors& instance();
    void recalculate();
    // The monitor that holds the front window's work; the first one here.
    Rect getActive();
    // Moves r (in place) so that it lies on a monitor; true when it moved it. Resizing is not
    // offered: a rectangle larger than the monitor keeps its top-left corner on it.
    bool ensureVisible(Rect& r, bool allowResize);

private:
    Monitors() = default;
    std::vector<Rect> monitors_;
};
