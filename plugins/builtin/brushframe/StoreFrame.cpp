/*
 * Carries a dab from its first checks to the picture. A store calls begin_store, computes new
 * pixels into the engine's block, for which filter_block serves the 3 × 3 stores, and then calls
 * blend_block or write_block to move them into the picture span by span. The dab's state travels
 * in store_dab, and the span procedures rely on the corner, picture row and block row that
 * rect_proc and row_proc left there. The suites come from g and brush_suite, so those must be
 * filled before a dab begins.
 */
#include "plugins/builtin/brushframe/StoreFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "plugins/builtin/brushframe/BrushFrame.h"

namespace builtin_brush_frame {

namespace {

constexpr ZVTPlaneType kColourPlane = 0;
constexpr ZVTPlaneType kSelectionPlane = 5;

const ZVTPictureSuite* pictures() { return g.picture; }

int byte_of(UInt32 p, int shift) { return int((p >> shift) & 0xFF); }

// The corner turns pen coordinates into picture ones: corner.v is added to a pen row, corner.h to
// a pen column.
void rect_proc(Rect*, Rect* pr, Point corner, SInt16, SInt16, void* data) {
    auto* d = static_cast<store_dab*>(data);
    d->pen_rect = *pr;
    d->corner = corner;
}

void row_proc(SInt16 row, void* data) {
    auto* d = static_cast<store_dab*>(data);
    d->picture_row = d->corner.v + row;
    // The shift is made unsigned so that a row above the picture does not shift a negative value.
    // Adding 0x8000 is half a pixel: row 3 gives 0x38000, or 3.5.
    d->row_centre = SInt32(UInt32(d->picture_row) << 16) + 0x8000;
    const int block_width = d->rect.right - d->rect.left, block_row = d->picture_row - d->rect.top;
    d->block_row = block_row >= 0 && block_row < d->rect.bottom - d->rect.top ? d->block + block_row * block_width : nullptr;
}

void blend_span(UInt8* coverage, SInt16 count, SInt16 column, SInt16, void* data) {
    auto* d = static_cast<store_dab*>(data);
    const ZVTPictureSuite* p = pictures();
    // The picture's pixels are read into the composite row, so a span wider than that row is left
    // unpainted.
    if (count <= 0 || count > d->composite_columns || !d->composite) return;
    const UInt32* source = block_span(*d, column, count);
    if (!source) return;
    const int x = d->corner.h + column;
    UInt32* row = d->composite;
    if (p->GetPictureRow(d->picture, kColourPlane, SInt16(d->picture_row), SInt16(x), count, row)) return;
    const UInt32* selection = selection_row(*d, SInt16(x), count);
    const int mode = d->state->mask_mode;
    for (int i = 0; i < count; ++i) {
        if (!coverage[i]) continue;
        // The selection's mask comes first, then the picture's or the block's. Only modes 2 and 3
        // use it.
        const UInt32 mask_pixel = selection ? selection[i] : d->mask_from_picture ? row[i] : source[i];
        const int w = blend_weight(mode, coverage[i], byte_of(mask_pixel, 24), *d->state);
        if (w < 0) continue;
        const UInt32 c = row[i], s = source[i];
        // Unless the mask is blended, the pixel keeps the picture's own top byte.
        UInt32 out = d->blend_mask ? UInt32(towards15(byte_of(c, 24), byte_of(s, 24), w)) << 24 : c & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= UInt32(towards15(byte_of(c, shift), byte_of(s, shift), w)) << shift;
        row[i] = out;
    }
    p->PutPictureRow(d->picture, kColourPlane, SInt16(d->picture_row), SInt16(x), count, row);
}

// Coverage, opacity and mask are not looked at: the whole span takes the block's pixels.
void write_span(UInt8*, SInt16 count, SInt16 column, SInt16, void* data) {
    auto* d = static_cast<store_dab*>(data);
    if (count <= 0) return;
    const UInt32* source = block_span(*d, column, count);
    if (!source) return;
    pictures()->PutPictureRow(d->picture, kColourPlane, SInt16(d->picture_row), SInt16(d->corner.h + column), count,
                              source);
}

}  // namespace

AIErr allocate_rows(row_buffers& b) {
    for (UInt32*& row : b.rows) {
        // A row already held is kept, so a second call after a failure allocates just the missing
        // ones.
        if (row) continue;
        void* block = nullptr;
        if (const AIErr e = g.block->AllocateBlock(int32_t(kRowCapacity * sizeof(UInt32)), &block)) return e;
        if (!block) return kOutOfMemoryErr;
        row = static_cast<UInt32*>(block);
    }
    return kNoErr;
}

AIErr free_rows(row_buffers& b) {
    for (UInt32*& row : b.rows) {
        if (!row) continue;
        if (const AIErr e = g.block->DisposeBlock(row)) return e;
        // Cleared only once the block is freed, so after an error the row is still held and a
        // later call tries it again.
        row = nullptr;
    }
    return kNoErr;
}

UInt32* block_span(const store_dab& d, SInt16 column, SInt16 count) {
    const int x = d.corner.h + column;
    if (!d.block_row || x < d.rect.left || x + count > d.rect.right) return nullptr;
    return d.block_row + (x - d.rect.left);
}

void xget_picture(void* picture, SInt16 rows, SInt16 columns, int row, int column, int count, UInt32* buffer) {
    if (count <= 0) return;
    std::fill(buffer, buffer + count, 0u);
    if (rows <= 0 || columns <= 0) return;
    row = std::clamp(row, 0, rows - 1);
    // The part of the request inside the picture. With 100 columns, column 97 and count 5, pixels
    // 97 to 99 are read and the last two entries repeat pixel 99; with column -1, the read starts
    // at buffer[1] and buffer[0] copies it.
    const int first = std::max(column, 0), end = std::min<int>(columns, column + count);
    if (end <= first) {
        // Wholly beyond one edge: every entry is that edge's pixel.
        const int edge = column < 0 ? 0 : columns - 1;
        UInt32 p = 0;
        pictures()->GetPictureRow(picture, kColourPlane, SInt16(row), SInt16(edge), 1, &p);
        std::fill(buffer, buffer + count, p);
        return;
    }
    UInt32* at = buffer + (first - column);
    if (pictures()->GetPictureRow(picture, kColourPlane, SInt16(row), SInt16(first), SInt16(end - first), at)) return;
    std::fill(buffer, at, at[0]);
    std::fill(at + (end - first), buffer + count, at[end - first - 1]);
}

bool begin_store(store_dab& d, pen_header* pen, Point where, SInt32* fixed, void* picture, BrushStateRec* state,
                 bool bordered, bool clamp) {
    const AIBrushSuite* b = brush_suite;
    const ZVTPictureSuite* p = pictures();
    if (!b || !p || !pen || !picture || !state) return false;
    d.pen = pen;
    d.where = where;
    d.fixed = fixed;
    d.picture = picture;
    d.state = state;
    d.radius = b->get_brush_radius();
    // The offsets are updated before the rectangle is tested, so a dab skipped further down has
    // still made both calls.
    b->update_clone_offsets(where, false);
    b->update_grain_offsets();
    b->get_pen_rect(pen, where, &d.rect);
    if (p->GetPictureSize(picture, &d.rows, &d.columns)) return false;
    Rect& r = d.rect;
    // A dab wholly off the picture comes out reversed: with 100 columns, 110 to 130 becomes 110 to
    // 100, and the tests below skip it.
    if (clamp) {
        r.left = std::max<SInt16>(r.left, 0);
        r.top = std::max<SInt16>(r.top, 0);
        r.right = std::min(r.right, d.columns);
        r.bottom = std::min(r.bottom, d.rows);
    }
    // With a border pixel on either side, the rectangle itself may be at most 998 pixels wide.
    if (bordered && r.right - r.left + 2 > kRowCapacity) return false;
    b->get_brush_buffers(&d.block, &d.block_rows, &d.block_columns, &d.composite, &d.composite_columns);
    if (!d.block) return false;
    if (r.top >= d.rows || r.bottom < 0 || r.left >= d.columns || r.right < 0) return false;
    // The block holds the rectangle's pixels row after row; a rectangle it cannot hold is skipped.
    const SInt32 width = r.right - r.left, height = r.bottom - r.top;
    // The areas are compared, not the sides, because the block is packed at the rectangle's own
    // width: 40 × 10 pixels fit a 20 × 20 block.
    if (width <= 0 || height <= 0 || width * height > SInt32(d.block_rows) * d.block_columns) return false;
    if (state->clone_sample && b->clone_screen_update) b->clone_screen_update(where);
    // The touches follow the last test, so a skipped dab marks nothing as changed.
    p->TouchCanvas();
    const PFloaterRect touched{r.top, r.left, r.bottom, r.right};
    p->TouchRect(&touched, picture, 0);
    return true;
}

// Reads from the picture and writes to the block, so a filtered pixel does not feed into its
// neighbours' results.
void filter_block(store_dab& d, const row_buffers& rows, neighbourhood_row each_row) {
    const int width = d.rect.right - d.rect.left;
    UInt32 *a = rows.rows[0], *b = rows.rows[1], *c = rows.rows[2];
    if (!a || !b || !c || width + 2 > kRowCapacity) return;
    xget_picture(d.picture, d.rows, d.columns, d.rect.top - 1, d.rect.left - 1, width + 2, a);
    xget_picture(d.picture, d.rows, d.columns, d.rect.top, d.rect.left - 1, width + 2, b);
    for (int y = d.rect.top; y < d.rect.bottom; ++y) {
        xget_picture(d.picture, d.rows, d.columns, y + 1, d.rect.left - 1, width + 2, c);
        each_row(a, b, c, d.block + (y - d.rect.top) * width, width, y, d);
        // The buffers take turns: the oldest row is overwritten by the next one below, so each
        // step reads one picture row instead of three.
        UInt32* old = a;
        a = b;
        b = c;
        c = old;
    }
}

void soften_row(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, int, const store_dab&) {
    each_channel(a, b, c, out, width, soften);
}

// A weight of 32768 would move a pixel the whole way. In mode 1, coverage 255 with an
// opacity_16447 of 16447 gives 32766; in mode 2, mask and coverage 255 with an opacity_516 of 516
// give 32767. Mode 3 counts the mask the other way round, so a mask of 255 weighs nothing.
int blend_weight(int mode, int coverage, int mask, const BrushStateRec& s) {
    switch (mode) {
        case 1: return int((SInt64(coverage) * s.opacity_16447 + 64) >> 7);
        case 2: return int((SInt64(mask) * s.opacity_516 * coverage + 512) >> 10);
        case 3: return int((SInt64(255 - mask) * s.opacity_516 * coverage + 512) >> 10);
        default: return -1;
    }
}

const UInt32* selection_row(store_dab& d, SInt16 column, SInt16 count) {
    if (!d.state->masked_target || !d.composite || count > d.composite_columns) return nullptr;
    // blend_span has just read the picture into the first row, so the selection must go after it
    // or it would overwrite those pixels.
    UInt32* second = d.composite + d.composite_columns;
    if (pictures()->GetPictureRow(d.picture, kSelectionPlane, SInt16(d.picture_row), column, count, second))
        return nullptr;
    return second;
}

SInt32 direction_step(SInt32 fract, SInt32 r, double divisor) {
    // Shifting by 14 takes 2.30 to 16.16. For a fract of 1.0, a reach of 5.0 (327680) and a
    // divisor of 256, the step is 327680 / 256 × 65536 = 83886080. The arithmetic is in doubles
    // because the products can pass 32 bits.
    const double unit = double(fract >> 14);
    const double step = std::trunc(std::trunc(unit * double(r) / 65536.0) / divisor * 65536.0);
    // A reach beyond any picture is held to the 16.16 range rather than wrapped.
    return SInt32(std::clamp(step, double(INT32_MIN), double(INT32_MAX)));
}

void walk_spans(store_dab& d, PenSpanProc span) {
    // The clip is the whole picture, not the dab's rectangle; block_span turns away spans that
    // leave the rectangle.
    const Rect clip{0, 0, d.rows, d.columns};
    brush_suite->for_all_pen_spans(d.pen, d.where, &clip, &d, rect_proc, row_proc, span);
}

void blend_block(store_dab& d) { walk_spans(d, blend_span); }
void write_block(store_dab& d) { walk_spans(d, write_span); }

}  // namespace builtin_brush_frame
