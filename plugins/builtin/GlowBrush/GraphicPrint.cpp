/*
 * Softens the block under a dab, maps its channels through contrast tables and blends the result
 * back. The row buffers and the three tables are shared by the whole module: lock_graphic_print
 * obtains and fills them before registering the store, each dab reads them, and
 * unlock_graphic_print releases them.
 */
#include "plugins/builtin/GlowBrush/GraphicPrint.h"

#include <cmath>
#include <cstring>

#include "plugins/builtin/brushframe/BrushFrame.h"

namespace glow_brush {

using namespace builtin_brush_frame;

namespace {

row_buffers rows;
UInt8* tables[3] = {nullptr, nullptr, nullptr};  // red, green, blue

// The row callback of filter_block. The table lookup runs in place on what soften_row left in out,
// so the softening must come first; the top byte passes through.
void print_row(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, int y, const store_dab& d) {
    soften_row(a, b, c, out, width, y, d);
    for (int x = 0; x < width; ++x) {
        const UInt32 p = out[x];
        out[x] = (p & 0xFF000000u) | UInt32(tables[0][(p >> 16) & 0xFF]) << 16 | UInt32(tables[1][(p >> 8) & 0xFF]) << 8 |
                 tables[2][p & 0xFF];
    }
}

}  // namespace

void fill_contrast_table(UInt8 table[256]) {
    table[0] = 0;
    table[255] = 255;
    // The exponent is the float 1.6 widened, not the double 1.6. Entries are truncated, so a tiny
    // change of precision can shift one by a level.
    const double exponent = double(1.6f);
    float a = 0.0f;
    for (int i = 1; i < 255; ++i) {
        float b;
        if (a < 0.5f) {
            const float twice = 2.0f * a;
            b = float(0.5 * std::pow(double(twice), exponent));
        } else {
            const float twice = 2.0f * (1.0f - a);
            b = float(1.0 - 0.5 * std::pow(double(twice), exponent));
        }
        table[i] = UInt8(std::trunc(b * 255.0f));
        // The input is a running float sum that is 0 at i == 1, so entry i holds the curve at
        // about (i - 1) / 255; entry 64 comes out as 41.
        a += 0.003921569f;
    }
}

AIErr lock_graphic_print() {
    if (const AIErr e = allocate_rows(rows)) return e;
    for (UInt8*& t : tables) {
        // A table left from an earlier lock is reused, so a lock that failed halfway can be
        // repeated without allocating twice.
        if (t) continue;
        void* block = nullptr;
        if (const AIErr e = g.block->AllocateBlock(256, &block)) return e;
        if (!block) return kOutOfMemoryErr;
        t = static_cast<UInt8*>(block);
    }
    fill_contrast_table(tables[0]);
    std::memcpy(tables[1], tables[0], 256);
    std::memcpy(tables[2], tables[0], 256);
    return brush_suite->set_store_proc(graphic_print_store);
}

AIErr unlock_graphic_print() {
    if (const AIErr e = free_rows(rows)) return e;
    for (UInt8*& t : tables) {
        if (!t) continue;
        if (const AIErr e = g.block->DisposeBlock(t)) return e;
        // Cleared right after its disposal, so a repeated unlock skips it and graphic_print_store
        // returns at once.
        t = nullptr;
    }
    return kNoErr;
}

void graphic_print_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    if (!tables[0] || !tables[1] || !tables[2]) return;
    store_dab d;
    if (!begin_store(d, pen, where, fixed, pic, state, true)) return;
    filter_block(d, rows, print_row);
    d.mask_from_picture = true;
    blend_block(d);
}

}  // namespace glow_brush
