// What the built-in store brushes share: the checks and touches before a dab is painted, rows
// read with their edge pixels repeated, a 3 × 3 neighbourhood walked over the dab's rectangle
// into the engine's brush buffer, and the walk that blends that buffer back into the picture
// under the dab's coverage, opacity and mask.
#pragma once

#include "brushes/engine/BrushSuite.h"
#include "plugins/host/PluginInterface.h"

namespace builtin_brush_frame {

// Row buffers a 3 × 3 store reads through: 1000 pixels each, the dab plus its border.
constexpr int kRowCapacity = 1000;

struct row_buffers {
    UInt32* rows[3] = {nullptr, nullptr, nullptr};
};
// Allocated from the host's blocks in order; the first failure is returned, those before stay.
AIErr allocate_rows(row_buffers& b);
// Freed in the order allocated; the first error is returned.
AIErr free_rows(row_buffers& b);

// count pixels of a picture row from column on, the row held to the picture and the pixels
// beyond either edge copies of the nearest one read. A failed read leaves the buffer black.
void xget_picture(void* picture, SInt16 rows, SInt16 columns, int row, int column, int count, UInt32* buffer);

// One dab of a store, from its first checks to its last span.
struct store_dab {
    pen_header* pen = nullptr;
    Point where{};
    SInt32* fixed = nullptr;
    void* picture = nullptr;
    BrushStateRec* state = nullptr;
    SInt32 radius = 0;
    Rect rect{};  // the dab's rectangle, clamped to the picture unless asked otherwise
    SInt16 rows = 0, columns = 0;
    UInt32* block = nullptr;  // the engine's brush buffer: the dab's new pixels, rect's width a row
    SInt16 block_rows = 0, block_columns = 0;
    UInt32* composite = nullptr;
    SInt16 composite_columns = 0;
    // Set by the walk: the pen-coordinate rectangle, the pen's corner, the span's picture row,
    // its 16.16 centre and the block row of the pen row.
    Rect pen_rect{};
    Point corner{};
    int picture_row = 0;
    SInt32 row_centre = 0;
    UInt32* block_row = nullptr;
    bool blend_mask = false;        // the mask byte is blended as well as the colour
    bool mask_from_picture = false;  // modes 2 and 3 weigh by the picture's mask bytes, not the block's
    void* extra = nullptr;          // a store's own context
};

// The frame's steps before a dab's pixels are computed: offsets, the rectangle and its checks,
// the engine's buffers, the clone marker and the touches. False when the dab is skipped. A
// bordered dab must fit the row buffers; an unclamped one keeps its rectangle as the pen has it.
bool begin_store(store_dab& d, pen_header* pen, Point where, SInt32* fixed, void* picture, BrushStateRec* state,
                 bool bordered, bool clamp = true);

// One output row of a 3 × 3 store: a, b, c are the rows above, at and below, each with one
// border pixel either side (so b[1] is the first pixel), out gets width pixels.
typedef void (*neighbourhood_row)(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width,
                                  int y, const store_dab& d);
// The softening both the blur and the print take: each channel (1 2 1, 2 4 2, 1 2 1) / 16,
// rounded, with the pixel's own mask byte.
void soften_row(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, int y, const store_dab& d);
// One channel's softening of three rows of three values.
inline int soften(const int a[3], const int b[3], const int c[3]) {
    return (a[0] + 2 * a[1] + a[2] + 2 * b[0] + 4 * b[1] + 2 * b[2] + c[0] + 2 * c[1] + c[2] + 8) >> 4;
}
// The three values of one byte (at shift) about column x of a bordered row.
inline void byte_triple(const UInt32* row, int x, int shift, int out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = int((row[x + i] >> shift) & 0xFF);
}

// width output pixels, each colour channel f(above, at, below) of the three values about the
// pixel, with the pixel's own mask byte.
template <typename F>
void each_channel(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, F f) {
    for (int x = 0; x < width; ++x) {
        UInt32 o = b[x + 1] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            int na[3], nb[3], nc[3];
            byte_triple(a, x, shift, na);
            byte_triple(b, x, shift, nb);
            byte_triple(c, x, shift, nc);
            o |= UInt32(f(na, nb, nc)) << shift;
        }
        out[x] = o;
    }
}

// Walks d.rect row by row through the three row buffers into d.block.
void filter_block(store_dab& d, const row_buffers& rows, neighbourhood_row each_row);

// The 15-bit weight of a coverage byte and mask byte in a mask mode; -1 when nothing is painted.
int blend_weight(int mode, int coverage, int mask, const BrushStateRec& s);
// c moved towards t by a 15-bit weight, rounded half up.
inline int towards15(int c, int t, int w) { return c + (((t - c) * w + 16384) >> 15); }

// The block's pixels under a span of the walk (its pen column and count); null when the span
// leaves the rectangle the block was computed for.
UInt32* block_span(const store_dab& d, SInt16 column, SInt16 count);

// The second walk: each covered pixel moves towards the block's pixel with blend_weight.
void blend_block(store_dab& d);
// The walk that writes the block's rows straight into the picture.
void write_block(store_dab& d);
// A walk with the shared rect procedure and row procedure (which sets picture_row, row_centre
// and block_row) and the given span procedure.
void walk_spans(store_dab& d, PenSpanProc span);
// The stroke has no direction until the pen has moved: the engine reports 100.0 till then.
constexpr SInt32 kNoStrokeDirection = 0x640000;
// One 16.16 component of a step of reach r (16.16 pixels) along a 2.30 sine or cosine, scaled by
// 65536 / divisor so that a weight of about divisor moves the whole reach.
SInt32 direction_step(SInt32 fract, SInt32 r, double divisor);

// The span's selection row (plane 5) into the composite buffer's second row, when the mask comes
// from the selection; null otherwise or when it does not fit.
const UInt32* selection_row(store_dab& d, SInt16 column, SInt16 count);

}  // namespace builtin_brush_frame
