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

    size_t getNumber() const { return monitors_.size(); }
    // The caller keeps index below getNumber().
    Rect getRect(size_t index) const { return monitors_[index]; }
    // The monitor that overlaps r most (the first on a tie, the first when none does).
    Rect findBestMonitor(const Rect& r) const;
    // Moves r onto its best monitor; true when it moved. A rectangle larger than the monitor
    // ends aligned with its right or bottom edge.
    bool fitRectToScreen(Rect& r) const;
    // Dots per inch estimated from the monitor's width: 72 below 1024 pixels, 96 below 1680,
    // else 120 (the screen here reports no physical size).
    float getDPI(size_t index) const;
    // The interface's base layout unit: 0.8 of the menu bar's height, computed once.
    float getBaseUnit();

private:
    Monitors() = default;
    float baseUnit_ = 0;
    std::vector<Rect> monitors_;
};
