// The current paper grain as the watercolour code reads it: rows of bytes with their origin
// and offsets, from the brush engine's context; flat (255) when there is no paper.
#pragma once

#include "brushes/engine/BrushEngineBoundary.h"

struct PaperGrain {
    const UInt8* body = nullptr;
    int rows = 0, cols = 0, stride = 0, row_org = 0, col_org = 0, x_offset = 0, y_offset = 0;

    static PaperGrain Current() {
        PaperGrain g;
        const LumivarGlobalContext& c = glbLumivar;
        auto value = [](SInt16* p) { return p ? int(*p) : 0; };
        if (c.grain_body && *c.grain_body && **c.grain_body) {
            g.body = reinterpret_cast<const UInt8*>(**c.grain_body);
            g.rows = value(c.grain_nrows);
            g.cols = value(c.grain_ncols);
            g.stride = value(c.grain_x_ncols);
            g.row_org = value(c.grain_row_org);
            g.col_org = value(c.grain_col_org);
            g.x_offset = value(c.grain_x_offset);
            g.y_offset = value(c.grain_y_offset);
        }
        if (g.rows <= 0 || g.cols <= 0 || g.stride < g.cols) g.body = nullptr;
        return g;
    }
    bool flat() const { return !body; }
};

inline int grain_mod(int a, int m) {
    if (m <= 0) return 0;
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// One row of the grain from a plane position, relative to the grain's origin.
class GrainLineIter {
public:
    GrainLineIter(const PaperGrain& g, int row, int column) : g_(g) {
        if (g.flat()) return;
        row_ = g.body + size_t(grain_mod(row - g.row_org, g.rows)) * size_t(g.stride);
        col_ = grain_mod(column - g.col_org, g.cols);
    }
    UInt8 operator*() const { return row_ ? row_[col_] : 255; }
    void operator++() {
        if (row_ && ++col_ >= g_.cols) col_ = 0;
    }

private:
    const PaperGrain& g_;
    const UInt8* row_ = nullptr;
    int col_ = 0;
};
