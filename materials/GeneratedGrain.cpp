/*
 * Computes paper grain on demand from integer hashes, with no stored state, so a position gives
 * the same byte every time. grain_get wraps the coordinates, and grain_at relies on that.
 */
#include "materials/GeneratedGrain.h"

namespace {

UInt32 lattice(UInt32 x, UInt32 y) {
    UInt32 h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0xFF;
}

// Smooth value noise over cells of 8 pixels, repeating every 256, plus a fine tooth.
UInt8 grain_at(int row, int column) {
    const int cells = kGeneratedGrainSize / 8;
    const int cx = column / 8, cy = row / 8;
    const int fx = column % 8, fy = row % 8;
    // Wrapping the cell index lets the last cell blend into cell 0, so the edges meet without a
    // seam.
    const auto at = [&](int x, int y) { return int(lattice(UInt32(x % cells), UInt32(y % cells))); };
    const int top = at(cx, cy) * (8 - fx) + at(cx + 1, cy) * fx;
    const int bottom = at(cx, cy + 1) * (8 - fx) + at(cx + 1, cy + 1) * fx;
    const int smooth = (top * (8 - fy) + bottom * fy) / 64;
    const int tooth = int(lattice(UInt32(column), UInt32(row) + 1000u) & 0x3F);
    // For smooth 200 and tooth 40 this is 128 + 54 + 8 = 190.
    const int v = 128 + (smooth - 128) * 3 / 4 + tooth - 32;
    return UInt8(v < 0 ? 0 : v > 255 ? 255 : v);
}

int wrap(int v) {
    const int r = v % kGeneratedGrainSize;
    // The remainder keeps the sign: -1 becomes 255.
    return r < 0 ? r + kGeneratedGrainSize : r;
}

}  // namespace

void grain_get(SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
    if (!out) return;
    const int r = wrap(row);
    for (SInt16 i = 0; i < count; ++i) out[i] = grain_at(r, wrap(column + i));
}
