// The row loop the underpainting's raster routines share: an area read row by row from one
// picture database, each cell changed, and written into another (or the same) database.
#pragma once

#include <algorithm>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"

namespace underpainting {

inline bool usable(const Rect& a) { return a.right > a.left && a.bottom > a.top; }
inline short width_of(const Rect& a) { return short(a.right - a.left); }
inline std::unique_ptr<UInt32[]> row_buffer(const Rect& a) {
    return std::unique_ptr<UInt32[]>(new (std::nothrow) UInt32[size_t(std::max<int>(width_of(a), 1))]);
}

// Each cell of the area through f; progress (when given) gets the fraction of rows done. False,
// with nothing written, when a database is missing, the area is empty or the row cannot be had.
template <typename F>
bool map_rows(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area, void (*progress)(float),
              F f) {
    if (!source || !destination || !usable(area)) return false;
    auto row = row_buffer(area);
    if (!row) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(source, v, area.left, w, row.get());
        for (short i = 0; i < w; ++i) row[i] = f(row[i]);
        RIP_pb_put(destination, v, area.left, w, row.get());
        if (progress) progress(float(v - area.top) / float(area.bottom - area.top));
    }
    return true;
}

}  // namespace underpainting
