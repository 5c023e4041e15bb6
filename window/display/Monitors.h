// The displays the program places its windows on. The screen here is one desktop below the menu
// bar: the list holds that one monitor, and the desktop region covers it.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class Monitors {
public:
    static Monitors& instance();
    static void finalize();
    // Reads the monitors again and sets the drag limit to the desktop's bounds.
    void recalculate();
    // The monitor of the current document window, else the first.
    Rect getActive();
    // The main monitor's region when whole, else its rectangle.
    Rect getMain(bool whole) const;
    // Moves r so that it can be seen on the desktop (all of it when whole, some of it when
    // not); true when it moved it.
    bool ensureVisible(Rect& r, bool whole);

    size_t getNumber() const { return items_.size(); }
    // The caller keeps index below getNumber().
    Rect getRect(size_t index) const { return items_[index]; }
    // The monitor that overlaps r most (the first on a tie, the first when none does).
    Rect findBestMonitor(const Rect& r) const;
    // Moves r onto its best monitor; true when it moved. A rectangle larger than the monitor
    // ends aligned with its right or bottom edge.
    bool fitRectToScreen(Rect& r) const;
    // The measured resolution when the display reports its size, else the estimate.
    float getDPI(size_t index) const;
    // The display's physical size is not known here: false.
    static bool queryDPI(float* horizontal, float* vertical);
    // 72 below 1024 pixels of width, 96 below 1680, else 120.
    float estimateDPI(size_t index) const;
    // The interface's base layout unit: 0.8 of the menu bar's height, computed once.
    float getBaseUnit();

private:
    Monitors() = default;
    void find_monitor_rects();
    void ensure_items();

    std::vector<Rect> items_;
    Rect main_region_{0, 0, 0, 0};
    size_t main_index_ = 0;
    float baseUnit_ = 0;
};
