/*
 * Computes the pixels of five brushes along two paths. Grain changes a run of destination pixels
 * in place, while the four filters go through filter_store, which sets up a dab, filters its block
 * row by row through the shared row buffers and blends the result back. The 3 × 3 filters differ
 * only in the function given to filter_row, except that the blur has its own row function for the
 * mask byte and the comb also needs the stroke's sector. The row buffers must be allocated before
 * a filter store runs.
 */
#include "plugins/builtin/ReliefBrush/ReliefStores.h"

#include <algorithm>
#include <cmath>

#include "core/CRandom.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace relief_brush {

using namespace builtin_brush_frame;

row_buffers rows;

namespace {

int channel(UInt32 p, int shift) { return int((p >> shift) & 0xFF); }
int clamp255(int v) { return std::clamp(v, 0, 255); }

// Each output channel of a 3 × 3 filter from the nine neighbours' channel values, a[0] the row
// above's left neighbour ... c[2] the row below's right one.
typedef int (*channel_filter)(const int a[3], const int b[3], const int c[3], int sector);

// Adapts a per-channel filter to the row signature that filter_block calls. The sector travels
// through d.extra and is 0 when none was set, as for sharpen and relief, which ignore it.
template <channel_filter f>
void filter_row(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, int, const store_dab& d) {
    const int sector = d.extra ? *static_cast<const int*>(d.extra) : 0;
    each_channel(a, b, c, out, width,
                 [sector](const int* na, const int* nb, const int* nc) { return f(na, nb, nc, sector); });
}

// The weights sum to 4 and the result is divided by 4, with 2 added for rounding, so flat areas
// stay as they are. A 110 among 100s gives (1760 - 1200 + 2) >> 2 = 140.
int sharpen(const int a[3], const int b[3], const int c[3], int) {
    return clamp255((16 * b[1] - a[0] - 2 * a[1] - a[2] - 2 * b[0] - 2 * b[2] - c[0] - 2 * c[1] - c[2] + 2) >> 2);
}
// Pushes the pixel away from its lower right neighbour: 120 beside 100 gives 140, and equal values
// are unchanged.
int relief(const int*, const int b[3], const int c[3], int) { return clamp255(2 * b[1] - c[2]); }

// The neighbours the comb adds and subtracts for each sector (opposite sectors alike): the row
// (0 above, 1 the pixel's, 2 below) and the column offset of each.
struct comb_rule {
    int added, subtracted;
    int add[4][2], sub[4][2];
};
// Each rule adds as many neighbours as it subtracts, so a flat area comes out unchanged; an edited
// rule must keep that balance and its two counts.
constexpr comb_rule kComb[8] = {
    {2, 2, {{1, -1}, {1, 1}}, {{0, 0}, {2, 0}}},
    {4, 4, {{1, -1}, {1, 1}, {0, -1}, {2, 1}}, {{0, 0}, {0, 1}, {2, 0}, {2, -1}}},
    {2, 2, {{0, -1}, {2, 1}}, {{0, 1}, {2, -1}}},
    {4, 4, {{0, 0}, {0, -1}, {2, 0}, {2, 1}}, {{1, -1}, {1, 1}, {0, 1}, {2, -1}}},
    {2, 2, {{0, 0}, {2, 0}}, {{1, -1}, {1, 1}}},
    {4, 4, {{0, 0}, {0, 1}, {2, 0}, {2, -1}}, {{1, -1}, {1, 1}, {0, -1}, {2, 1}}},
    {2, 2, {{0, 1}, {2, -1}}, {{0, -1}, {2, 1}}},
    {4, 4, {{1, -1}, {1, 1}, {0, 1}, {2, -1}}, {{0, 0}, {0, -1}, {2, 0}, {2, 1}}},
};
int comb(const int a[3], const int b[3], const int c[3], int sector) {
    const int* rowsv[3] = {a, b, c};
    // Masking folds sectors 8 to 15 onto 0 to 7, so 11 uses rule 3. The 1 added to each column
    // offset below turns -1, 0, 1 into indices 0, 1, 2.
    const comb_rule& r = kComb[sector & 7];
    int v = b[1];
    for (int i = 0; i < r.added; ++i) v += rowsv[r.add[i][0]][1 + r.add[i][1]];
    for (int i = 0; i < r.subtracted; ++i) v -= rowsv[r.sub[i][0]][1 + r.sub[i][1]];
    return clamp255(v);
}

// The blur also blurs the mask byte when the dab changes the layer's transparency.
void blur_row(const UInt32* a, const UInt32* b, const UInt32* c, UInt32* out, int width, int y, const store_dab& d) {
    // Runs first because the loop below replaces only the top byte of what it has written to out.
    soften_row(a, b, c, out, width, y, d);
    if (!d.state->write_transparency) return;
    for (int x = 0; x < width; ++x) {
        int na[3], nb[3], nc[3];
        byte_triple(a, x, 24, na);
        byte_triple(b, x, 24, nb);
        byte_triple(c, x, 24, nc);
        out[x] = (out[x] & 0x00FFFFFFu) | UInt32(soften(na, nb, nc)) << 24;
    }
}

void filter_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state,
                  neighbourhood_row each_row, bool directed) {
    store_dab d;
    if (!begin_store(d, pen, where, fixed, pic, state, true)) return;
    // Declared outside the condition because d.extra keeps its address until filter_block has
    // finished.
    int sector = 0;
    if (directed) {
        sector = comb_sector(brush_suite->get_stroke_direction());
        d.extra = &sector;
    }
    filter_block(d, rows, each_row);
    d.blend_mask = state->write_transparency != 0;
    blend_block(d);
}

}  // namespace

int comb_sector(SInt32 direction) {
    // The direction becomes a 16.16 fraction of a full turn. Sixteen times that plus a half rounds
    // to the nearest sector, and the mask wraps 16 to 0 and negative angles into range. A quarter
    // turn, 102944, gives 16384, then 0x48000, hence sector 4; minus a quarter gives 12.
    const SInt64 turns = SInt64(std::trunc(double(direction) / 411776.0 * 65536.0));
    return int(((turns * 16 + 0x8000) & 0xF0000) >> 16);
}

void grain_noise_vector(VectorBrushMessage* m, BrushStateRec* s) {
    if (m->count <= 0 || !m->grain) return;
    const int mode = m->flags & kVectorMaskModeBits;
    if (mode < 1 || mode > 3) return;
    for (int i = 0; i < m->count; ++i) {
        const int cov = m->coverage[i];
        // Skipped before rnd(), so uncovered pixels do not advance the random sequence.
        if (!cov) continue;
        rnd();
        const UInt32 r = UInt32(seed);
        // Grain 128 is neutral. The low nine random bits add -256 to 255 before the shift,
        // dithering the rounding: grain 192 at coverage 255 with a dither of 0 gives 16320 >> 8 =
        // 63.
        const int b = ((int(m->grain[i]) - 128) * cov + int(r & 511) - 256) >> 8;
        // Opacity is applied in 16.16 with a second dither from higher bits of the same random
        // number. The product is 64-bit so that it cannot overflow.
        int change = int((SInt64(b) * s->opacity + SInt64((r >> 12) & 0xFFFF) - 32768) >> 16);
        // Without a mask the value is 0, so mode 2 changes nothing and mode 3 applies nearly the
        // full change.
        const int mask = m->mask ? channel(m->mask[i], 24) : 0;
        if (mode == 2) change = (mask * change) >> 8;
        if (mode == 3) change = ((255 - mask) * change) >> 8;
        const UInt32 p = m->dest[i];
        UInt32 out = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) out |= UInt32(clamp255(channel(p, shift) + change)) << shift;
        m->dest[i] = out;
    }
}

void blur_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    filter_store(pen, where, fixed, pic, state, blur_row, false);
}
void sharpen_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    filter_store(pen, where, fixed, pic, state, filter_row<sharpen>, false);
}
void relief_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    filter_store(pen, where, fixed, pic, state, filter_row<relief>, false);
}
void comb_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state) {
    filter_store(pen, where, fixed, pic, state, filter_row<comb>, true);
}

}  // namespace relief_brush
