/*
 * Paints one dab of an image hose: picks a cell of the nozzle picture and composites it onto a
 * layer, or as grey values into the selected mask. structured_clone_store checks the input,
 * chooses the cell and fills gDab, which the row functions read instead of taking arguments. An
 * unturned, full-size dab is copied row by row; a turned or scaled one goes through theAfro, where
 * Prepare must run before RotatePictureClip. Both roads save the undo tiles first and meet in
 * output_row, except that straight mask rows go directly to grey_mask_row. The state is global, so
 * one dab must finish before the next begins.
 */
#include "brushes/engine/output/StructuredClone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "document/layers/Cruiser.h"

namespace {

constexpr SInt16 kCellOutsideNozzleAlert = 388;
// Tile sizes for save_rt_for_undo: both kinds of tile are 240 rows high, but a mask's tile spans
// 960 one-byte columns where a colour tile spans 240 pixels.
constexpr SInt16 kTileSide = 240, kMaskTileColumns = 960;
constexpr SInt16 kSelectionPlane = 5;
constexpr double kTwoPi = 6.283185307179586;

// The transform of the current dab: Prepare overwrites all that RotatePictureClip reads, so
// nothing carries over between dabs.
Afro theAfro;

// Nearest whole pixel of a 16.16 value, halves going up: 0x18000 (1.5) gives 2 and -0x8000 (-0.5)
// gives 0.
SInt64 round16(SInt64 x) { return (x + 0x8000) >> 16; }
// 16.16 arithmetic as the maps' 32-bit words hold it: far from the cell a tiny scale's terms
// leave the word and come back when the map is applied, so they wrap rather than saturate.
SInt32 wrap(SInt64 x) { return SInt32(UInt32(UInt64(x))); }
// Product of two 16.16 values, cut toward zero: 0x20000 * 0x8000 (2 * 0.5) gives 0x10000. The
// clamp keeps the double within what SInt64 can hold, since converting a larger one is undefined;
// wrap then takes the low 32 bits.
SInt32 mul16(double a, double b) {
    return wrap(SInt64(std::clamp(std::trunc(a * b / 65536.0), -0x1p62, 0x1p62)));
}

// Whether the nozzle's pyramid can be sampled.
bool usable_pyramid(picture* nozzle) { return nozzle->mip && nozzle->mip->LevelCount() > 0; }

// The switches of one dab: what it paints and how its colours are weighed.
struct HoseDab {
    picture* layer;
    IPictureDatabase* colour;
    IPictureDatabase* mask;  // the selected channel or layer mask, when that is the target
    bool grain, opacity;
};
// Set by structured_clone_store before the first row is painted; the layer and database pointers
// are borrowed for that dab.
HoseDab gDab;

// The cell a turned dab samples, read once for the dab.
struct CellPixels {
    std::vector<UInt32> px;
    SInt32 left = 0, top = 0, width = 0, height = 0;

    // Copies the whole cell, given in nozzle coordinates, row by row. False for a missing database
    // or an empty cell, in which case px must not be sampled.
    bool read(picture* nozzle, const Rect& cell) {
        IPictureDatabase* db = glbFunc.get_picture_database(nozzle, 0);
        width = cell.right - cell.left;
        height = cell.bottom - cell.top;
        left = cell.left;
        top = cell.top;
        if (!db || width <= 0 || height <= 0) return false;
        px.resize(size_t(width) * size_t(height));
        for (SInt32 r = 0; r < height; ++r)
            RIP_pb_get(db, SInt16(top + r), SInt16(left), SInt16(width), &px[size_t(r) * size_t(width)]);
        return true;
    }
    // The bilinear sample with transparency at a 16.16 nozzle position inside the cell (half a
    // pixel in from its edges), by the rule of the program's picture sampling, from the cell's
    // own pixels instead of a tile fetch for each sample.
    UInt32 sample(SInt32 h, SInt32 v) const {
        // Pixel values sit at pixel centres, so half a pixel is taken off: h = (left << 16) +
        // 0x8000 gives ix 0 and fraction 0, exactly the first pixel. Nothing here guards against a
        // negative ix or iy; the caller's clamp to half a pixel inside the cell does.
        const SInt32 x = h - 0x8000 - (left << 16), y = v - 0x8000 - (top << 16);
        const SInt32 ix = x >> 16, iy = y >> 16;
        const SInt32 fx = (x & 0xFFFF) >> 1, fy = (y & 0xFFFF) >> 1;
        // On the last column or row the neighbour would lie outside the cell, so the pixel serves
        // as its own neighbour.
        const SInt32 ix1 = std::min(ix + 1, width - 1), iy1 = std::min(iy + 1, height - 1);
        const UInt32* r0 = &px[size_t(iy) * size_t(width)];
        const UInt32* r1 = &px[size_t(iy1) * size_t(width)];
        const UInt32 a = r0[ix], b = r0[ix1], c = r1[ix], d = r1[ix1];
        // Equal corners would interpolate to themselves, so flat areas skip the arithmetic.
        if (a == b && a == c && a == d) return a;
        UInt32 out = 0;
        // The top byte, the transparency, is interpolated like the colours, down the columns first
        // and then across. With 0 on the left, 100 on the right and fx = 0x4000 the result is 50.
        for (int s = 0; s < 32; s += 8) {
            const SInt32 pa = (a >> s) & 0xFF, pb = (b >> s) & 0xFF, pc = (c >> s) & 0xFF,
                         pd = (d >> s) & 0xFF;
            const SInt32 l = pa + (((pc - pa) * fy) >> 15), rt = pb + (((pd - pb) * fy) >> 15);
            out |= UInt32((l + (((rt - l) * fx) >> 15)) & 0xFF) << s;
        }
        return out;
    }
};
CellPixels gCell;

// Rows the dab composites through besides the hose's own: the destination and selection rows
// of a resampled run, and the bytes of a mask row.
std::vector<UInt32> gSpanDest, gSpanMask;
std::vector<UInt8> gMaskBytes;

// Grows v but never shrinks it; old contents are not cleared. The pointer holds until v grows
// again, which is why rows in use together have vectors of their own.
UInt32* grown(std::vector<UInt32>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// The hose's row buffers at least count pixels long: when shorter all three are freed and
// allocated anew. False (buffers gone) when one cannot be had.
bool hose_buffers(StructuredCloneParams& hose, SInt32 count) {
    // With count 0 this merely checks that the buffers exist.
    if (!hose.structured_clone_buffer_width || !hose.structured_clone_buf ||
        !hose.structured_clone_buf_2 || !hose.structured_clone_buf_3)
        return false;
    UInt32** bufs[3] = {hose.structured_clone_buf, hose.structured_clone_buf_2,
                        hose.structured_clone_buf_3};
    if (count > *hose.structured_clone_buffer_width) {
        // The width is kept in an SInt16, so a longer row is refused before anything is freed.
        if (count > 0x7FFF) return false;
        for (UInt32** b : bufs) {
            std::free(*b);
            *b = nullptr;
        }
        *hose.structured_clone_buffer_width = 0;
        // The width already stands at 0 here, so a failed allocation leaves no stale length
        // behind, and the pointers not yet refilled stay null.
        for (UInt32** b : bufs) {
            *b = static_cast<UInt32*>(std::malloc(size_t(count) * sizeof(UInt32)));
            if (!*b) return false;
        }
        *hose.structured_clone_buffer_width = SInt16(count);
    }
    return *bufs[0] && *bufs[1] && *bufs[2];
}

// The cell index of one rank: its value's share of n, or without a value its sequence
// position, moved on first when advance is set.
SInt64 rank_index(SInt32 value, SInt16 n, SInt16* position, bool advance) {
    // value is a 16-bit fraction of the rank: with n = 8, 0x8000 gives cell 4 and 0xFFFF gives 7.
    // Values below 0x10000 never reach n.
    if (value != kHoseRankUnset) return (SInt64(n) * value) >> 16;
    if (n <= 0 || !position) return 0;
    SInt32 p = *position;
    // A stored position outside the rank, as after a change to a shorter nozzle, restarts at 0.
    // Advancing wraps: with n = 3, position 2 goes to 0.
    if (p < 0 || p >= n) p = 0;
    if (advance) {
        p = p + 1 >= n ? 0 : p + 1;
        *position = SInt16(p);
    }
    return p;
}

// Rank 1 runs fastest, then rank 2, then rank 3: with 4 and 3 items in the first two ranks,
// indices 1, 2, 1 give 1 + 4 * (2 + 1 * 3) = 21. All three are worked out before the switch, so
// with advance set the sequence of a rank that index_rank leaves out moves on too.
SInt64 cell_index(const StructuredCloneParams& h, SInt32 r1, SInt32 r2, SInt32 r3, bool advance) {
    const SInt64 i1 = rank_index(r1, h.rank_1_items, h.last_rank1, advance);
    const SInt64 i2 = rank_index(r2, h.rank_2_items, h.last_rank2, advance);
    const SInt64 i3 = rank_index(r3, h.rank_3_items, h.last_rank3, advance);
    switch (h.index_rank) {
        case 1:
            return i1;
        case 2:
            return i1 + i2 * h.rank_1_items;
        case 3:
            return i1 + h.rank_1_items * (i2 + i3 * h.rank_2_items);
        default:
            return 0;
    }
}

// Mixes the colours with the background by the grain and puts the nozzle's top byte back, because
// the composite still needs the transparency held there.
void grain_pixels(UInt32* p, SInt32 count) {
    for (SInt32 i = 0; i < count; ++i)
        p[i] = (mix_colors(pBSR->bkg_color, p[i], pBSR->grain_16) & 0x00FFFFFF) | (p[i] & 0xFF000000);
}

// Weighted grey, rounded, in 0 to 255: the weights sum to 100, so white stays 255, and pure red
// gives (7650 + 50) / 100 = 77.
SInt32 grey_of(UInt32 p) {
    const SInt32 r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (30 * r + 59 * g + 11 * b + 50) / 100;
}

// The selected mask's row under the nozzle pixels, painted with their grey values.
void grey_mask_row(SInt16 row, SInt16 column, SInt32 count, const UInt32* n) {
    UInt8* k = gMaskBytes.size() < size_t(count) ? (gMaskBytes.resize(size_t(count)), gMaskBytes.data())
                                                   : gMaskBytes.data();
    RIP_pb_get_mask_packed(gDab.mask, row, column, SInt16(count), k, false);
    // Halving the 16-bit grain gives a 15-bit weight to match the shift by 15 below. Grain is
    // applied to the grey here, so callers must not run grain_pixels on a mask's row as well.
    const SInt32 bg = grey_of(pBSR->bkg_color), grain = pBSR->grain_16 >> 1;
    const SInt32 fco = pBSR->opacity_16;
    for (SInt32 i = 0; i < count; ++i) {
        SInt32 grey = grey_of(n[i]);
        if (gDab.grain) grey = bg + ((grain * (grey - bg) + 0x4000) >> 15);
        const SInt32 t = SInt32(n[i] >> 24), m = k[i];
        if (gDab.opacity) {
            // Cover (255 - t) times opacity, widened from a byte to 16 bits by 257 and halved to a
            // 15-bit weight. With t = 0 and opacity 0x8000 it is 127, then 32639, then 16319,
            // which takes a mask byte of 0 under grey 200 to 100.
            const SInt32 w = (((((255 - t) * fco) >> 16) * 257) & 0xFFFF) >> 1;
            k[i] = UInt8(m - ((w * (m - grey) + 0x3FFF) >> 15));
        } else if (t == 0) {
            // An opaque nozzle pixel replaces the byte. The weighted form below would give the
            // same value at w = 0x7FFF.
            k[i] = UInt8(grey);
        } else {
            const SInt32 w = (((255 - t) * 257) & 0xFFFF) >> 1;
            k[i] = UInt8(m + ((w * (grey - m) + 0x4000) >> 15));
        }
    }
    RIP_pb_put_mask_packed(gDab.mask, row, column, SInt16(count), k);
}

// The plain composite: by opacity or by maximum, in the form that weighs the destination's
// top byte as what it holds there. The document keeps its selection in that byte (flat when
// painting is not limited by it); a layer whose transparency is kept holds its transparency,
// and its clear pixels stay clear.
void CombineBuffers(picture* layer, UInt32* dest, UInt32* src, SInt16 count, bool opacity) {
    // Layers other than the main drawing buffer keep form 2, since their top byte holds
    // transparency, where 0 is opaque. For the main buffer the form follows the selection mode.
    int form = 2;  // 0 flat, 1 norm, 2 inv
    if (layer == *glbLumivar.main_drawing_buffer)
        form = pBSR->mask_mode == 2 ? 1 : pBSR->mask_mode == 3 ? 2 : 0;
    using Proc = void (*)(UInt32*, UInt32*, SInt16);
    const Proc procs[2][3] = {
        {glbFunc.fc_max_mask_flat, glbFunc.fc_max_mask_norm, glbFunc.fc_max_mask_inv},
        {glbFunc.fc_opacity_mask_flat, glbFunc.fc_opacity_mask_norm, glbFunc.fc_opacity_mask_inv}};
    // The procs take no opacity argument: structured_clone_store hands it to
    // IRIP::SetFloatCombineOpacity beforehand. A null proc leaves the row as it was.
    if (Proc p = procs[opacity ? 1 : 0][form]) p(dest, src, count);
}

// The row composite of both roads: nozzle pixels n over destination pixels d. mask holds the
// selection row while the target is limited by it and is not the buffer itself; otherwise the
// destination's own top byte is the mask.
void composite_row(UInt32* d, UInt32* n, const UInt32* mask, SInt32 count) {
    const int mode = pBSR->mask_mode;
    const SInt32 op = pBSR->opacity_257;
    // Cover the selection grants at pixel i; mode 3 paints outside the selection, so the byte is
    // turned round.
    auto mask_byte = [&](SInt32 i) {
        const SInt32 m = SInt32((mask ? mask[i] : d[i]) >> 24);
        return mode == 3 ? 255 - m : m;
    };
    // This road comes first because colour and transparency must change together through the
    // coding, whether or not the target is masked.
    if (pBSR->write_transparency && gTransparencyCoding) {
        for (SInt32 i = 0; i < count; ++i) {
            const SInt32 t = SInt32(n[i] >> 24);
            SInt32 A, w, amount;
            if (mode == 1) {
                A = (255 - t) * op;
                w = A >> 1;
                amount = A >> 8;
            } else {
                // Opacity, selection and cover in one product; w is a 15-bit weight and amount a
                // byte. At op 257 with both bytes 255 the product is 16711425; the added 256 lifts
                // it to 16711681, so amount comes out as 255 rather than 254.
                A = op * mask_byte(i) * (255 - t) + 256;
                w = A >> 9;
                amount = A >> 16;
            }
            short tt, r, g, b;
            // A pixel with no weight, or one load declines, is left exactly as it was.
            if (w == 0 || !gTransparencyCoding->load(d[i], amount, tt, r, g, b)) continue;
            // The loaded colour, not the stored word's bytes, is moved toward the nozzle's by w /
            // 32768, and store writes it back with tt.
            r = short(r + (((SInt32((n[i] >> 16) & 0xFF) - r) * w) >> 15));
            g = short(g + (((SInt32((n[i] >> 8) & 0xFF) - g) * w) >> 15));
            b = short(b + (((SInt32(n[i] & 0xFF) - b) * w) >> 15));
            gTransparencyCoding->store(&d[i], tt, r, g, b);
        }
        return;
    }
    if (pBSR->masked_target && mode != 1) {
        for (SInt32 i = 0; i < count; ++i) {
            const SInt32 t = SInt32(n[i] >> 24);
            const SInt32 w = (op * mask_byte(i) * (255 - t) + 256) >> 9;
            if (w == 0) continue;
            // The destination's top byte is carried over untouched: it may be the very selection
            // or transparency the weight came from.
            UInt32 out = d[i] & 0xFF000000;
            for (int s = 0; s < 24; s += 8) {
                const SInt32 c = SInt32((d[i] >> s) & 0xFF), nc = SInt32((n[i] >> s) & 0xFF);
                out |= UInt32(c + (((nc - c) * w) >> 15)) << s;
            }
            d[i] = out;
        }
        return;
    }
    CombineBuffers(gDab.layer, d, n, SInt16(count), gDab.opacity);
}

// One row of nozzle pixels onto the layer at (row, column), given as the target pixels
// there: dest receives the destination row.
void output_row(SInt16 row, SInt16 column, SInt32 count, UInt32* n, UInt32* dest) {
    // A mask target is read, painted and written by grey_mask_row; the layer's colour and dest are
    // not touched.
    if (gDab.mask) {
        grey_mask_row(row, column, count, n);
        return;
    }
    RIP_pb_get(gDab.colour, row, column, SInt16(count), dest);
    const UInt32* mask = nullptr;
    // The selection row is fetched when painting is limited by it. If the call reports failure
    // mask stays null, and composite_row falls back on the destination's top byte.
    if (pBSR->masked_target && pBSR->mask_mode != 1 && glbFunc.zvtGetPictureRow) {
        UInt32* m = grown(gSpanMask, size_t(count));
        if (glbFunc.zvtGetPictureRow(gDab.layer, kSelectionPlane, row, column, SInt16(count), m) == 0)
            mask = m;
    }
    composite_row(dest, n, mask, count);
    RIP_pb_put(gDab.colour, row, column, SInt16(count), dest);
}

// One resampled run of the transformed road, clipped to the layer.
void output_image_hose_span(UInt32* pixels, SInt32 h, SInt32 v, SInt32 count) {
    const picture* layer = gDab.layer;
    if (v < 0 || v >= layer->height || count <= 0) return;
    // The run is cut to the layer's columns, and n skips the pixels cut off on the left: h = -3
    // starts at pixels + 3.
    SInt32 first = std::max<SInt32>(h, 0), end = std::min<SInt32>(h + count, layer->width);
    if (end <= first) return;
    UInt32* n = pixels + (first - h);
    if (gDab.grain && !gDab.mask) grain_pixels(n, end - first);
    output_row(SInt16(v), SInt16(first), end - first, n, grown(gSpanDest, size_t(end - first)));
}

}  // namespace

// Each sum is wrapped to 32 bits, so terms that overflowed separately still cancel. in and out
// must be different arrays: out[0] is written before in[0] is read for the second time.
void Affine::TransformPoint(const SInt32 in[2], SInt32 out[2]) const {
    out[0] = wrap(SInt64(mul16(in[0], a)) + mul16(in[1], b) + tx);
    out[1] = wrap(SInt64(mul16(in[0], c)) + mul16(in[1], d) + ty);
}

// Turns a 16.16 point about a centre; 0x10000 is a full turn. With v running down, 0x4000 moves a
// point one pixel right of the centre to one pixel above it, a quarter turn anticlockwise on
// screen.
void fix_rotate(SInt32* h, SInt32* v, SInt32 angle, SInt32 centre_h, SInt32 centre_v) {
    const double theta = (angle & 0xFFFF) / 65536.0 * kTwoPi;
    const double dx = (*h - double(centre_h)) / 65536.0, dy = (*v - double(centre_v)) / 65536.0;
    const double co = std::cos(theta), si = std::sin(theta);
    *h = SInt32(std::floor(centre_h + (dx * co + dy * si) * 65536.0 + 0.5));
    *v = SInt32(std::floor(centre_v + (-dx * si + dy * co) * 65536.0 + 0.5));
}

// forward takes nozzle positions to the layer and inverse takes layer positions back. Scales must
// be nonzero; Prepare's floor of 256 keeps the reciprocal at or below 256.0, which fits 16.16. A
// scale of 0x8000 gives ih = 0x20000, two nozzle pixels a step.
void Afro::ComputeAffineMatrices() {
    const double theta = (angle & 0xFFFF) / 65536.0 * kTwoPi;
    const SInt32 C = SInt32(std::cos(theta) * 65536.0 + 0.5);
    const SInt32 S = SInt32(std::sin(theta) * 65536.0 + 0.5);
    const SInt32 ih = SInt32(65536.0 / scale_h * 65536.0), iv = SInt32(65536.0 / scale_v * 65536.0);
    inverse.a = mul16(ih, C);
    inverse.b = mul16(iv, -S);
    inverse.c = mul16(ih, S);
    inverse.d = mul16(iv, C);
    // The translations are chosen so that the dab's centre (dst_h, dst_v) maps to the cell's
    // centre (src_h, src_v), and the reverse in forward.
    inverse.tx = wrap(SInt64(mul16(inverse.a, -double(dst_h))) + mul16(inverse.b, -double(dst_v)) + src_h);
    inverse.ty = wrap(SInt64(mul16(inverse.c, -double(dst_h))) + mul16(inverse.d, -double(dst_v)) + src_v);
    forward.a = mul16(scale_h, C);
    forward.b = mul16(scale_v, S);
    forward.c = mul16(scale_h, -S);
    forward.d = mul16(scale_v, C);
    forward.tx = wrap(SInt64(mul16(forward.a, -double(src_h))) + mul16(forward.b, -double(src_v)) + dst_h);
    forward.ty = wrap(SInt64(mul16(forward.c, -double(src_h))) + mul16(forward.d, -double(src_v)) + dst_v);
}

// Lays out the scaled cell unturned about the dab's centre, then turns its corners. At scale
// 0x8000, a 100-pixel cell whose centre is 50.5 pixels in starts 25.25 pixels left of dst_h and is
// 50 wide.
void Afro::SetDabcd(const Rect* cell) {
    const SInt64 left = dst_h - ((SInt64(scale_h) * (src_h - (SInt64(cell->left) << 16))) >> 16);
    const SInt64 top = dst_v - ((SInt64(scale_v) * (src_v - (SInt64(cell->top) << 16))) >> 16);
    const SInt64 right = left + SInt64(scale_h) * (cell->right - cell->left);
    const SInt64 bottom = top + SInt64(scale_v) * (cell->bottom - cell->top);
    const SInt64 lt[2] = {left, top}, rt[2] = {right, top}, rb[2] = {right, bottom},
                 lb[2] = {left, bottom};
    // The corners are stored by where they land: 0 top, 1 right, 2 bottom, 3 left. An eighth of a
    // turn (0x2000) lifts the cell's right top corner to the top, so rt comes first. Exact quarter
    // turns belong to the range below them, which makes corner 0 the upper left one, as at angle
    // 0. Prepare and the scan in RotatePictureClip rely on this order.
    const SInt64* order[4];
    const SInt32 u = angle & 0xFFFF;
    if (u == 0 || u >= 49153) {
        order[0] = lt, order[1] = rt, order[2] = rb, order[3] = lb;
    } else if (u <= 16384) {
        order[0] = rt, order[1] = rb, order[2] = lb, order[3] = lt;
    } else if (u <= 32768) {
        order[0] = rb, order[1] = lb, order[2] = lt, order[3] = rt;
    } else {
        order[0] = lb, order[1] = lt, order[2] = rt, order[3] = rb;
    }
    for (int k = 0; k < 4; ++k) {
        // Clamped before narrowing, as a large scale can push the 64-bit edges past 32 bits.
        corners[k][0] = SInt32(std::clamp<SInt64>(order[k][0], -0x7FFF0000LL, 0x7FFF0000LL));
        corners[k][1] = SInt32(std::clamp<SInt64>(order[k][1], -0x7FFF0000LL, 0x7FFF0000LL));
        fix_rotate(&corners[k][0], &corners[k][1], angle, dst_h, dst_v);
    }
}

// Sets up the whole transform and returns the dab's bounds on the layer, not yet clipped. The
// members must be set before the two calls, which read them, and SetDabcd must precede the return,
// which reads the corners.
Rect Afro::Prepare(const Rect* cell, SInt32 dh, SInt32 dv, SInt32 sh, SInt32 sv, SInt32 scale,
                   SInt32 a) {
    dst_h = dh;
    dst_v = dv;
    src_h = sh;
    src_v = sv;
    scale_h = scale_v = std::max<SInt32>(scale, 256);
    angle = a;
    ComputeAffineMatrices();
    SetDabcd(cell);
    auto r = [](SInt32 x) { return SInt16(std::clamp<SInt64>(round16(x), -32767, 32767)); };
    return Rect{r(corners[0][1]), r(corners[3][0]), r(corners[2][1]), r(corners[1][0])};
}

// The layer, the target and the switches are those of the dab being stored.
void Afro::RotatePictureClip(picture*, picture* nozzle, const Rect* cell, bool, bool, bool,
                             int index, StructuredCloneParams& hose) {
    Mip* mip = usable_pyramid(nozzle) ? nozzle->mip : nullptr;
    SInt32 level = 0;
    // Pyramid level in 16.16, one level for each halving: scale 0x8000 gives 0x10000, level 1.
    if (mip) level = SInt32(std::log2(65536.0 / scale_h) * 65536.0 + 0.5);
    // Samples stay inside the cell, so that no neighbouring cell bleeds into its edges.
    const SInt32 min_h = (SInt32(cell->left) << 16) + 0x8000, max_h = (SInt32(cell->right) << 16) - 0x8000;
    const SInt32 min_v = (SInt32(cell->top) << 16) + 0x8000, max_v = (SInt32(cell->bottom) << 16) - 0x8000;
    UInt32* row = *hose.structured_clone_buf;
    if (!mip && !gCell.read(nozzle, *cell)) return;

    const SInt32* T = corners[0];
    const SInt32* R = corners[1];
    const SInt32* B = corners[2];
    const SInt32* L = corners[3];
    const SInt64 y_top = round16(T[1]), y_bottom = round16(B[1]), y_left = round16(L[1]),
                 y_right = round16(R[1]);
    // Horizontal change of an edge per row; an edge that spans no rows gets 0 instead of a
    // division by zero.
    auto slope = [](const SInt32* from, const SInt32* to, SInt64 rows) -> SInt64 {
        return rows > 0 ? (SInt64(to[0]) - from[0]) / rows : 0;
    };
    // Distance from the top corner to the middle of the pixel row it lies in, by which both edges
    // are moved along their slopes: a corner at 10.25 gives 0x4000, a quarter of a row.
    const SInt64 lead = 0x8000 - (T[1] & 0xFFFF);
    SInt64 l_slope = slope(T, L, y_left - y_top), r_slope = slope(T, R, y_right - y_top);
    SInt64 lh = T[0] + ((l_slope * lead) >> 16), rh = T[0] + ((r_slope * lead) >> 16);
    SInt32 start[2] = {0, 0};
    bool first_row = true;
    SInt64 last_column = 0;
    const SInt64 width = *hose.structured_clone_buffer_width;
    for (SInt64 y = y_top; y < y_bottom; ++y) {
        // At its corner an edge turns toward the bottom one, restarting from the exact corner,
        // which also drops rounding gathered so far. In an upright rectangle the right corner lies
        // on the top row, so that side switches before its first use.
        if (y == y_left) {
            lh = L[0];
            l_slope = slope(L, B, y_bottom - y_left);
        }
        if (y == y_right) {
            rh = R[0];
            r_slope = slope(R, B, y_bottom - y_right);
        }
        const SInt64 c0 = round16(lh), c1 = round16(rh);
        if (first_row) {
            // The first row is mapped in full, at the same height lead moved the edges to; later
            // rows are reached by steps.
            const SInt32 p[2] = {wrap(lh), wrap((SInt64(T[1]) & ~0xFFFFLL) + 0x8000)};
            inverse.TransformPoint(p, start);
            first_row = false;
        } else {
            // One row down adds b and d; the shift of the left edge adds a and c for each column,
            // so dc = -2 steps back two columns. This and last_column are kept up even for rows
            // with an empty run, or the following rows would start at the wrong place.
            const SInt64 dc = c0 - last_column;
            start[0] = wrap(start[0] + SInt64(inverse.b) + SInt64(inverse.a) * dc);
            start[1] = wrap(start[1] + SInt64(inverse.d) + SInt64(inverse.c) * dc);
        }
        last_column = c0;
        // The run ends before the column of the right edge: that column lies outside the
        // rectangle whose tiles were saved.
        const SInt64 count = std::min<SInt64>(c1 - c0, width - 3);
        // The limit of width - 3 bounds the writes to row, and pairs with the 3 that
        // structured_clone_store adds when sizing the buffers.
        if (count > 0) {
            SInt64 sh = start[0], sv = start[1];
            for (SInt64 i = 0; i < count; ++i) {
                if (mip) {
                    row[i] = mip->MipSample(long(sh), long(sv), level, index);
                } else {
                    const SInt32 x = SInt32(std::clamp<SInt64>(sh, min_h, max_h));
                    const SInt32 yv = SInt32(std::clamp<SInt64>(sv, min_v, max_v));
                    row[i] = gCell.sample(x, yv);
                }
                sh += inverse.a;
                sv += inverse.c;
            }
            output_image_hose_span(row, SInt32(c0), SInt32(y), SInt32(count));
        }
        lh += l_slope;
        rh += r_slope;
    }
}

// Touches each tile the rectangle overlaps, with an undo copy when one is wanted and available. It
// must run before the pixels change. r must be clipped to nonnegative coordinates; its bottom and
// right are exclusive, so bottom = 240 ends in tile row 0.
void save_rt_for_undo(IPictureDatabase* db, const Rect* r, bool skip_undo, bool mask_columns) {
    if (!db || !r || r->bottom <= r->top || r->right <= r->left || !glbFunc.touch_tile) return;
    IPictureDatabase* copy = nullptr;
    const bool undo = !skip_undo && *glbLumivar.main_drawing_undo && glbFunc.get_undo_database &&
                      glbFunc.get_undo_database(*glbLumivar.main_drawing_buffer, &copy) && copy;
    const SInt32 columns = mask_columns ? kMaskTileColumns : kTileSide;
    for (SInt32 row = r->top / kTileSide; row <= (r->bottom - 1) / kTileSide; ++row)
        for (SInt32 col = r->left / columns; col <= (r->right - 1) / columns; ++col)
            glbFunc.touch_tile(db, SInt16(col), SInt16(row), undo, undo ? copy : nullptr);
}

// pos is the dab's centre in 16.16, horizontal first. Returns 0 when the dab is skipped, with
// changed left unwritten, and 1 once the painting road has been run.
int structured_clone_store(picture* layer, SInt32 pos[2], SInt32 rank1, SInt32 rank2, SInt32 rank3,
                           SInt32 angle, SInt32 scale, Rect* changed, bool advance,
                           StructuredCloneParams& hose) {
    picture* nozzle = hose.structured_clone_source;
    if (!nozzle || !layer || !pos) return 0;
    // A grid without cells has nothing to place.
    const SInt32 iw = hose.item_width, ih = hose.item_height;
    if (hose.cols <= 0 || iw <= 0 || ih <= 0) return 0;
    // A missing row buffer skips the dab, touching nothing.
    if (!hose_buffers(hose, 0)) return 0;
    SInt16 height = 0, width = 0, n_height = 0, n_width = 0;
    if (glbFunc.zvtGetPictureSize(layer, &height, &width) != 0 ||
        glbFunc.zvtGetPictureSize(nozzle, &n_height, &n_width) != 0)
        return 0;
    IPictureDatabase* colour = glbFunc.get_picture_database(layer, 0);
    IPictureDatabase* source = glbFunc.get_picture_database(nozzle, 0);
    if (!colour || !source) return 0;

    IPictureDatabase* mask = nullptr;
    if (glbFunc.get_selected_mask && glbFunc.get_mask_kind && *glbLumivar.main_buffer) {
        mask_entry* m = glbFunc.get_selected_mask(*glbLumivar.main_buffer);
        const SInt16 kind = m ? glbFunc.get_mask_kind(m) : 0;
        // When such a mask is selected but its database cannot be had, the dab is dropped rather
        // than painted into the colours.
        if (kind == 2 || kind == 3 || kind == 4) {
            mask = glbFunc.get_mask_database ? glbFunc.get_mask_database(m) : nullptr;
            if (!mask) return 0;
        }
    }
    const BrushDefinition& b = engine_bdef();
    // Unweighted painting needs full opacity and no animator. The value goes to the combine procs
    // now, before any row is composited.
    const bool opacity = !(b.opacity_animator == kAnimatorNone && pBSR->opacity_16 == 0xFFFF);
    if (opacity) IRIP::SetFloatCombineOpacity(pBSR->opacity_16);
    const bool grain = !(b.grain_animator == kAnimatorNone && pBSR->grain_16 == 0xFFFF);
    gDab = {layer, colour, mask, grain, opacity};

    // The sequences advance here, before the dab is tested against the layer, so a dab that falls
    // outside it still uses up its cell.
    const SInt64 index = cell_index(hose, rank1, rank2, rank3, advance);
    // Cells are numbered along the rows: with 5 columns, index 7 is row 1, column 2. The bounds
    // are checked in 64 bits before src narrows them to SInt16.
    const SInt64 cell_row = index / hose.cols, cell_col = index % hose.cols;
    const SInt64 s_top = cell_row * ih, s_left = cell_col * iw;
    if (s_top < 0 || s_left < 0 || s_top + ih > n_height || s_left + iw > n_width) {
        if (glbFunc.stop_alert) glbFunc.stop_alert(kCellOutsideNozzleAlert);
        return 0;
    }
    Rect src{SInt16(s_top), SInt16(s_left), SInt16(s_top + ih), SInt16(s_left + iw)};
    SInt64 d_top = round16(pos[1]) - ih / 2, d_left = round16(pos[0]) - iw / 2;
    // With the grid on, the dab takes the grid square its centre is in: for a 100-pixel cell, a
    // centre at 250 gives d_left = 200.
    if (hose.grid) {
        d_top = ih * ((d_top + ih / 2) / ih);
        d_left = iw * ((d_left + iw / 2) / iw);
    }

    Rect painted;
    if (angle != 0 || scale != 0x10000) {
        SInt32 at[2] = {pos[0], pos[1]};
        // The pyramid is told the cell by index, so its coordinates start at the cell's own
        // corner; without one, src stays in nozzle coordinates for gCell.
        if (usable_pyramid(nozzle)) src = Rect{0, 0, SInt16(ih), SInt16(iw)};
        // The centre moves to the nearest multiple of the scaled cell: with W = 50, 130 becomes
        // floor(0.5 + 2.6) * 50 = 150. The test on scale keeps zero out of the divisions.
        if (hose.grid && scale >= 2) {
            const double W = iw * (scale / 65536.0), H = ih * (scale / 65536.0);
            at[0] = SInt32(std::floor(std::floor((0.5 * W + at[0] / 65536.0) / W) * W * 65536.0 + 0.5));
            at[1] = SInt32(std::floor(std::floor((0.5 * H + at[1] / 65536.0) / H) * H * 65536.0 + 0.5));
        }
        const SInt32 centre_h = ((SInt32(src.left) + iw / 2) << 16) + 0x8000;
        const SInt32 centre_v = ((SInt32(src.top) + ih / 2) << 16) + 0x8000;
        Rect B = theAfro.Prepare(&src, at[0], at[1], centre_h, centre_v, scale, angle);
        if (B.bottom < 1 || B.right < 1 || B.top >= height || B.left >= width) return 0;
        B.top = std::max<SInt16>(B.top, 0);
        B.left = std::max<SInt16>(B.left, 0);
        B.bottom = std::min(B.bottom, height);
        B.right = std::min(B.right, width);
        if (B.bottom <= B.top || B.right <= B.left) return 0;
        // Runs are sampled at full width and clipped afterwards, so the buffers are sized by the
        // unclipped corners, not just by B.
        const SInt32 span = SInt32(round16(theAfro.corners[1][0]) - round16(theAfro.corners[3][0])) + 3;
        if (!hose_buffers(hose, std::max<SInt32>(B.right - B.left + 3, span))) return 0;
        save_rt_for_undo(mask ? mask : colour, &B, false, mask != nullptr);
        theAfro.RotatePictureClip(layer, nozzle, &src, mask != nullptr, grain, opacity,
                                  int(index), hose);
        painted = B;
    } else {
        if (d_top + ih < 1 || d_left + iw < 1 || d_top >= height || d_left >= width) return 0;
        const SInt64 top = std::max<SInt64>(d_top, 0), left = std::max<SInt64>(d_left, 0);
        const SInt64 bottom = std::min<SInt64>(d_top + ih, height), right = std::min<SInt64>(d_left + iw, width);
        painted = Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
        const SInt32 count = SInt32(right - left);
        if (!hose_buffers(hose, count)) return 0;
        // Rows and columns cut off at the layer's edge are skipped in the cell too: d_top = -10
        // starts ten rows into it.
        const SInt16 from_row = SInt16(src.top + (top - d_top)), from_col = SInt16(src.left + (left - d_left));
        save_rt_for_undo(mask ? mask : colour, &painted, false, mask != nullptr);
        // Fetched after hose_buffers, which may have replaced the buffers.
        UInt32* n = *hose.structured_clone_buf;
        UInt32* d = *hose.structured_clone_buf_2;
        for (SInt64 y = top; y < bottom; ++y) {
            RIP_pb_get(source, SInt16(from_row + (y - top)), from_col, SInt16(count), n);
            if (mask) {
                grey_mask_row(SInt16(y), SInt16(left), count, n);
                continue;
            }
            if (grain) grain_pixels(n, count);
            output_row(SInt16(y), SInt16(left), count, n, d);
        }
    }
    if (changed) *changed = painted;
    if (glbFunc.zvtTouchCanvas) glbFunc.zvtTouchCanvas();
    return 1;
}
