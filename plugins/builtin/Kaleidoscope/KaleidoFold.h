// The kaleidoscope's eight-fold mirror, header-only so that the module and its tests fold the
// same way: row i of the pattern over a layer of width W is read from the picture beneath as
// src(r, c) for c >= r and src(c, r) for c < r in its left half, mirrored into the right half.
#pragma once

#include <algorithm>
#include <cstdint>

#include "plugins/host/PluginInterface.h"

struct kaleido_source {
    // count pixels of the picture beneath, from (row, column) along a row or down a column
    void (*row)(void* context, int row, int column, int count, uint32_t* out);
    void (*column)(void* context, int row, int column, int count, uint32_t* out);
    void* context;
};

// One row of the pattern (row i at most H / 2) into out (width pixels), the top byte cleared.
inline void kaleido_fold_row(const kaleido_source& src, int i, int width, uint32_t* out) {
    const int w = width / 2;
    if (i < w) src.row(src.context, i, i, w - i, out + i);
    // The part left of the diagonal is the column read downward: never more than the half.
    const int above = std::min(i, w);
    if (above > 0 && i < width) src.column(src.context, 0, i, above, out);
    for (int k = 0; k < w; ++k) out[width - 1 - k] = out[k];
    if ((width & 1) && w > 0) out[w] = out[w - 1];
    for (int k = 0; k < width; ++k) out[k] &= 0x00FFFFFFu;
}

// What the pattern reads of the picture beneath a new layer of side s: its top-left tile, so a
// change elsewhere beneath asks for no render.
inline PFloaterRect kaleido_interest(int side) {
    const int16_t n = int16_t(side / 2 + 1);
    return PFloaterRect{0, 0, n, n};
}
