/*
 * Moves existing colours about under a dab, in two ways. Confusion filters the block through the
 * row buffers and mixes each pixel towards the neighbour whose luminance is farthest from the
 * local mean. The scratch remover walks the dab's spans and mixes each covered pixel towards the
 * average of two samples taken on opposite sides of it, at a random distance set by the stroke
 * direction and brush radius. Both apply opacity and mask while computing the block, then write it
 * back directly; confusion needs its row buffers allocated beforehand.
 */
#include "plugins/builtin/TransLayerBrush/TransLayerStores.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "core/CRandom.h"
#include "editing/fill/TransparencyMask.h"
#include "platform/core/FixMath.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace trans_layer_brush {

using namespace builtin_brush_frame;

row_buffers rows;

namespace {

constexpr UInt32 kClearBlack = 0xFF000000u, kClearWhite = 0xFFFFFFFFu;

int byte_of(UInt32 p, int shift) { return int((p >> shift) & 0xFF); }
// The weights sum to 100 and the result is not divided, so it runs from 0 to 25500; nine of them
// still fit easily in an int.
int luminance(int r, int g, int b) { return 30 * r + 59 * g + 11 * b; }
int luminance(UInt32 p) { return luminance(byte_of(p, 16), byte_of(p, 8), byte_of(p, 0)); }
// A layer pixel's luminance as it looks over white.
int seen_luminance(UInt32 p) {
    short t = 0, r = 0, g = 0, b = 0;
    trans_mask_decode(p, t, r, g, b);
    return luminance(r, g, b);
}

void confusion_row(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, int y,
                   const store_dab& dab) {
    // The cast is needed because selection_row takes the dab as non-const and picture_row has to
    // be set to this row before the call.
    store_dab& d = const_cast<store_dab&>(dab);
    const BrushStateRec& s = *d.state;
    d.picture_row = y;
    const UInt32* selection = selection_row(d, d.rect.left, SInt16(width));
    const bool layer = s.write_transparency != 0;
    for (int x = 0; x < width; ++x) {
        // The input rows start one column left of the output, so b[x + 1] is the pixel itself and
        // n[4] the centre.
        const UInt32 n[9] = {a[x], a[x + 1], a[x + 2], b[x], b[x + 1], b[x + 2], c[x], c[x + 1], c[x + 2]};
        const int m = byte_of(selection ? selection[x] : b[x + 1], 24);
        int factor;
        switch (s.mask_mode) {
            case 1: factor = 255; break;
            case 2: factor = m; break;
            case 3: factor = 255 - m; break;
            default: out[x] = b[x + 1]; continue;
        }
        // The weight is 16-bit: an opacity_257 of 257 with factor 255 gives exactly 65535. Larger
        // products are capped rather than wrapping to a small weight.
        const UInt16 w = UInt16(std::min<UInt32>(UInt32(s.opacity_257) * UInt32(factor), 0xFFFF));
        int l[9];
        for (int i = 0; i < 9; ++i) l[i] = layer ? seen_luminance(n[i]) : luminance(n[i]);
        UInt32 chosen = n[confusion_choice(l)];
        if (layer) {
            // Clear black is replaced by clear white so that mixing does not drag black into the
            // layer's colours.
            if (chosen == kClearBlack) chosen = kClearWhite;
            out[x] = mix_colors_mask(b[x + 1], chosen, w);
        } else {
            out[x] = (b[x + 1] & 0xFF000000u) | (mix_colors(b[x + 1], chosen, w) & 0x00FFFFFFu);
        }
    }
}

struct scratch_offsets {
    double sy, cx;
};

void scratch_span(UInt8* coverage, SInt16 count, SInt16 column, SInt16, void* data) {
    auto* d = static_cast<store_dab*>(data);
    const ZVTPictureSuite* p = g.picture;
    const auto* o = static_cast<const scratch_offsets*>(d->extra);
    const int x0 = d->corner.h + column;
    UInt32* row = count > 0 ? block_span(*d, column, count) : nullptr;
    if (!row) return;
    // The span is filled with the picture's own pixels first, so those skipped below are written
    // back unchanged. A failed read abandons the span.
    if (p->GetPictureRow(d->picture, 0, SInt16(d->picture_row), SInt16(x0), count, row)) return;
    const UInt32* selection = selection_row(*d, SInt16(x0), count);
    const BrushStateRec& s = *d->state;
    for (int i = 0; i < count; ++i) {
        const UInt32 cov = coverage[i];
        if (!cov) continue;
        const UInt32 m = UInt32(byte_of(selection ? selection[i] : row[i], 24));
        UInt32 w;
        switch (s.mask_mode) {
            case 1: w = cov * s.opacity_257; break;
            case 2:
                if (m == 0) continue;
                w = (cov * s.opacity_257 * m + 128) >> 8;
                // The mask byte scales the weight with rounding by 128. Coverage 255, opacity_257
                // of 257 and mask 255 give 65279, slightly under the 65535 of mode 1.
                break;
            case 3:
                if (m == 255) continue;
                w = (cov * s.opacity_257 * (255 - m) + 128) >> 8;
                break;
            default: continue;
        }
        // One random number scales both offsets, so the samples vary in distance but stay on one
        // line through the pixel.
        const double t = FixRand();
        const SInt32 ox = SInt32(std::trunc(o->sy * t / 65536.0)), oy = SInt32(std::trunc(o->cx * t / 65536.0));
        // Half a pixel, 0x8000 in 16.16, is added to aim at the pixel's centre.
        const SInt32 X = SInt32(UInt32(x0 + i) << 16) + 0x8000, Y = d->row_centre;
        UInt32 p1 = 0, p2 = 0;
        p->GetPicturePixelInterp(d->picture, 0, &p1, X - ox, Y + oy);
        p->GetPicturePixelInterp(d->picture, 0, &p2, X + ox, Y - oy);
        // Averages all four bytes at once. The masks drop the bit each shift pushes into the byte
        // below, so no channel leaks into another; the lost low bits make 255 and 255 average to
        // 254.
        const UInt32 avg = ((p1 >> 1) & 0x7F7F7F7Fu) + ((p2 >> 1) & 0x7F7F7F7Fu);
        UInt32 base = row[i];
        if (s.write_transparency && base == kClearBlack) base = kClearWhite;
        row[i] = (base & 0xFF000000u) |
                 (mix_colors(base, avg, UInt16(std::min<UInt32>(w, 0xFFFF))) & 0x00FFFFFFu);
    }
}

}  // namespace

// Picks the outlier of nine luminances. Starting the sum at 5 rounds the mean; the strict
// comparison lets the first of equals win, and nine equal values leave the centre, 4. Eight of
// 1000 and one of 10000 give a mean of 2000, so the 10000 is chosen.
int confusion_choice(const int l[9]) {
    int sum = 5;
    for (int i = 0; i < 9; ++i) sum += l[i];
    const int mean = sum / 9;
    int chosen = 4, best = 0;
    for (int i = 0; i < 9; ++i) {
        const int diff = std::abs(l[i] - mean);
        if (diff > best) {
            best = diff;
            chosen = i;
        }
    }
    return chosen;
}

void confusion_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    store_dab d;
    if (!begin_store(d, pen, where, fixed, pic, state, true)) return;
    filter_block(d, rows, confusion_row);
    write_block(d);
}

void scratch_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    if (!brush_suite || !g.picture || !g.picture->GetPicturePixelInterp) return;
    brush_suite->get_brush_radius();
    const SInt32 direction = brush_suite->get_stroke_direction();
    // Without a stroke direction there is no line to sample along, so the dab leaves the picture
    // alone.
    if (direction == kNoStrokeDirection) return;
    store_dab d;
    if (!begin_store(d, pen, where, fixed, pic, state, false, false)) return;
    const SInt32 r = brush_suite->get_brush_radius();
    // The sine sets the horizontal offset and the cosine the vertical one, both for the current
    // radius. The struct is a local that d.extra points to, so it must outlive walk_spans.
    scratch_offsets o{double(direction_step(FracSin(direction), r, 65280.0)),
                      double(direction_step(FracCos(direction), r, 65280.0))};
    d.extra = &o;
    walk_spans(d, scratch_span);
    write_block(d);
}

}  // namespace trans_layer_brush
