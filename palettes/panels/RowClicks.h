// Double clicks on the rows of a palette list: two presses on the same row, within the system's
// double-click time and a few pixels of each other.
#pragma once

#include <cstdlib>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

class RowClicks {
public:
    // Records the press and answers whether it ends a double click.
    bool IsDoubleClick(Point where, short row) {
        // The press's own time: a slow answer to the first click still pairs it with the second.
        const UInt32 now = GetPressTicks();
        const bool near = std::abs(where.v - last_.v) < 3 && std::abs(where.h - last_.h) < 3;
        const bool twice = time_ != -1 && row == row_ && near && now - UInt32(time_) < GetDblTime();
        time_ = SInt32(now);
        last_ = where;
        row_ = row;
        return twice;
    }

private:
    SInt32 time_ = -1;
    Point last_{0, 0};
    short row_ = -1;
};
