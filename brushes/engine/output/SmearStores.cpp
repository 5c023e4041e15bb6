#include "brushes/engine/output/SmearStores.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/PaperPaint.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabServices.h"
#include "core/CRandom.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"

namespace {

constexpr SInt32 kNoDirection = 0x640000;  // 100.0: the stroke has not moved yet
constexpr PictureLayerType kColourPlane = 0, kDepthPlane = 4, kSelectionPlane = 5;
// A round drop's positions are worked out in whole steps of this many pixels: the arrays hold
// that many past a run's end, whose values the next run writes over.
constexpr SInt32 kPositionStep = 8;

enum class Smear { Comb, CloneComb, Random, Drop, DropDepth };

// d × w / 65536 truncated toward zero: the product is exact in 64 bits as it was in a double.
SInt32 displace(SInt32 d, SInt32 w) { return SInt32(SInt64(d) * w / 65536); }

// The source rows a dab's nearest-pixel samples can reach, read once per dab through the row
// fetch; a sample outside them (or off the picture) is fetched by itself.
struct SourceBlock {
    picture* pic = nullptr;
    PictureLayerType plane = 0;
    SInt32 top = 0, left = 0, rows = 0, cols = 0;
    const UInt32* px = nullptr;
};

struct PendingSamples;

// Mask mode 1 weighs a pixel by its coverage alone, so its displacement and the whole-pixel
// offsets of its samples are figured once a dab for each coverage value: the sample behind the
// pixel and, for the combs, the one ahead. Whether a whole-pixel sample is taken from the pixel
// centre (the combs) or rounded from its corner (the hard drops), (x × 65536 + 32768 ∓ a) >> 16
// is x plus the floor of (32768 ∓ a) / 65536.
struct CoverageSteps {
    SInt32 a[256], b[256];
    SInt32 back_h[256], back_v[256], ahead_h[256], ahead_v[256];
    // The same offsets within a block of rows cols wide.
    ptrdiff_t back_at[256], ahead_at[256];
    // The least and greatest offsets of the samples taken: behind and, both_ways, ahead. The
    // displacement grows with the coverage, so they are those of coverage 0 and 255.
    SInt32 lo_h, hi_h, lo_v, hi_v;
    // What they were figured for: a stroke's dabs mostly share them.
    bool figured = false;
    SInt32 for_dx = 0, for_dy = 0, for_cols = 0;
    bool for_both_ways = false;
    void figure(SInt32 dx, SInt32 dy, bool both_ways, SInt32 cols) {
        if (figured && dx == for_dx && dy == for_dy && both_ways == for_both_ways && cols == for_cols) return;
        figured = true;
        for_dx = dx;
        for_dy = dy;
        for_both_ways = both_ways;
        for_cols = cols;
        for (SInt32 c = 0; c < 256; ++c) {
            a[c] = displace(dx, c * 256);
            b[c] = displace(dy, c * 256);
            back_h[c] = (32768 - a[c]) >> 16;
            back_v[c] = (32768 - b[c]) >> 16;
            ahead_h[c] = (32768 + a[c]) >> 16;
            ahead_v[c] = (32768 + b[c]) >> 16;
            back_at[c] = ptrdiff_t(back_v[c]) * cols + back_h[c];
            ahead_at[c] = ptrdiff_t(ahead_v[c]) * cols + ahead_h[c];
        }
        const SInt32 h2 = both_ways ? ahead_h[255] : 0, v2 = both_ways ? ahead_v[255] : 0;
        lo_h = std::min({SInt32(0), back_h[255], h2});
        hi_h = std::max({SInt32(0), back_h[255], h2});
        lo_v = std::min({SInt32(0), back_v[255], v2});
        hi_v = std::max({SInt32(0), back_v[255], v2});
    }
};

// What the rectangle, row and span callbacks of one dab share.
struct SmearDab {
    Smear kind;
    SInt16 pen_type;
    SInt8 mask_mode;
    SInt16 width;         // of the clipped rectangle
    Rect clip;            // the clipped rectangle relative to the dab
    SInt16 top, left;     // the dab's top-left picture position
    SInt16 row;           // picture row in hand
    SInt32 y16;           // its 16.16 y
    UInt32* work;         // the clipped rectangle, row after row
    UInt32* work_row;
    UInt32* selection;    // one selection row, or null
    UInt32* selection_buf;
    picture* pic;
    picture* source;      // the clone comb's samples
    SInt32 dx, dy;
    UInt16 opacity_257, opacity_258;  // a drop's tint, for the dab's share of the stroke
    UInt32 take;                      // of its samples, / 65536
    // A colour drop on a picture without transparency: the paper it moves holds no paint, so a
    // pixel takes a sample only as far as the sample holds paint (the paper's colour is this).
    bool paper_holds_none;
    UInt32 paper;
    UInt32 write_mask;
    BrushStateRec* state;
    Rect pen_rect;        // the dab's rectangle on the picture
    SourceBlock block;
    PendingSamples* pending;  // the interpolated samples, or null to sample by whole pixels
    const CoverageSteps* steps;  // mask mode 1's, or null
    SInt32 most_pixels;          // of the clipped rectangle
};

bool grain_drop(SInt16 pen_type) { return pen_type == 25 || pen_type == 27; }
bool centred_drop(SInt16 pen_type) { return pen_type == 17 || pen_type == 25; }

UInt32 pixel_at(picture* pic, PictureLayerType plane, SInt32 h, SInt32 v) {
    UInt32 out = 0;
    glbFunc.zvtGetPicturePixel(pic, plane, &out, SInt16(std::clamp<SInt32>(h, -32768, 32767)),
                               SInt16(std::clamp<SInt32>(v, -32768, 32767)));
    return out;
}

// A whole-pixel sample of a plane, from the dab's rows when it lies in them. The block's
// figures are copied so that the loop's stores into the work row need not reload them.
struct BlockSampler {
    picture* from;
    PictureLayerType plane;
    const UInt32* px;
    SInt32 top, left, rows, cols;
    BlockSampler(const SourceBlock& b, picture* pic, PictureLayerType p)
        : from(pic), plane(p), px(b.px && b.pic == pic && b.plane == p ? b.px : nullptr), top(b.top),
          left(b.left), rows(px ? b.rows : 0), cols(b.cols) {}
    UInt32 operator()(SInt32 h, SInt32 v) const {
        const SInt32 r = v - top, c = h - left;
        if (UInt32(r) < UInt32(rows) && UInt32(c) < UInt32(cols)) return px[size_t(r) * size_t(cols) + size_t(c)];
        return pixel_at(from, plane, h, v);
    }
    // The block's pixel at (h, v) of a run of count pixels when every sample the steps can take
    // for the run lies in the block, else null.
    const UInt32* holding(SInt32 h, SInt32 v, SInt32 count, const CoverageSteps& st) const {
        if (!px || h + st.lo_h < left || h + count - 1 + st.hi_h >= left + cols || v + st.lo_v < top ||
            v + st.hi_v >= top + rows)
            return nullptr;
        return px + (ptrdiff_t(v - top) * cols + (h - left));
    }
};

// The samples of a run's pixels behind and ahead by their coverage: from the block without a
// test when the run's samples all lie in it, else each tested.
struct HeldSamples {
    static constexpr bool kEveryReadable = true;
    const UInt32* base;
    const CoverageSteps& st;
    UInt32 back(SInt32 i, UInt32 c) const { return base[i + st.back_at[c]]; }
    UInt32 ahead(SInt32 i, UInt32 c) const { return base[i + st.ahead_at[c]]; }
};
struct TestedSamples {
    static constexpr bool kEveryReadable = false;
    const BlockSampler& sample;
    const CoverageSteps& st;
    SInt32 x0, row;
    UInt32 back(SInt32 i, UInt32 c) const { return sample(x0 + i + st.back_h[c], row + st.back_v[c]); }
    UInt32 ahead(SInt32 i, UInt32 c) const { return sample(x0 + i + st.ahead_h[c], row + st.ahead_v[c]); }
};

// The whole-pixel offsets from a pixel that its samples can reach: a weight moves a sample at
// most the full displacement d, behind the pixel and, both_ways, ahead of it too.
void sample_reach(SInt32 d, bool both_ways, SInt32* lo, SInt32* hi) {
    const SInt32 back = (32768 - d) >> 16, ahead = both_ways ? (32768 + d) >> 16 : 0;
    *lo = std::min({SInt32(0), back, ahead});
    *hi = std::max({SInt32(0), back, ahead});
}

// Reads the rows of from's plane that the dab's displaced samples can reach, within the
// picture; none for a pattern (its samples wrap) or a block too large to be worth it.
// Without reach, only the dab's own rows and columns: what its runs read of themselves.
// Into the dab's work buffer instead of store where into_work (the rows are then the work
// buffer's own).
void read_block(SmearDab& d, picture* from, PictureLayerType plane, bool both_ways, bool reach,
                std::vector<UInt32>& store, bool into_work) {
    d.block = SourceBlock{};
    if (!from || !glbFunc.zvtGetPictureSize) return;
    SInt16 mode = 0, shift = 0;
    if (glbFunc.get_pattern && glbFunc.get_pattern(from, &mode, &shift)) return;
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(from, &height, &width) != 0) return;
    // A sample outside the block is fetched by itself, so the reach decides only the speed.
    SInt32 left_reach = 0, right_reach = 0, up_reach = 0, down_reach = 0;
    if (reach) {
        sample_reach(d.dx, both_ways, &left_reach, &right_reach);
        sample_reach(d.dy, both_ways, &up_reach, &down_reach);
    }
    const SInt32 top = std::max<SInt32>(d.pen_rect.top + up_reach, 0);
    const SInt32 bottom = std::min<SInt32>(d.pen_rect.bottom + down_reach, height);
    const SInt32 left = std::max<SInt32>(d.pen_rect.left + left_reach, 0);
    const SInt32 right = std::min<SInt32>(d.pen_rect.right + right_reach, width);
    constexpr SInt32 kMostPixels = 1 << 20;
    if (bottom <= top || right <= left || (bottom - top) * (right - left) > kMostPixels) return;
    UInt32* to = d.work;
    if (!into_work || (bottom - top) * (right - left) > d.most_pixels) {
        store.resize(size_t(bottom - top) * size_t(right - left));
        to = store.data();
    }
    if (glbFunc.zvtGetPictureRows) {
        if (glbFunc.zvtGetPictureRows(from, plane, SInt16(top), SInt16(bottom - top), SInt16(left),
                                      SInt16(right - left), to) != 0)
            return;
    } else {
        for (SInt32 r = top; r < bottom; ++r)
            if (glbFunc.zvtGetPictureRow(from, plane, SInt16(r), SInt16(left), SInt16(right - left),
                                         to + size_t(r - top) * size_t(right - left)) != 0)
                return;
    }
    d.block = SourceBlock{from, plane, top, left, bottom - top, right - left, to};
}

// The run's own pixels of the plane into the work buffer: from the dab's rows when they hold
// them (read before anything is written, they are what the row fetch would give).
// Whether the dab's rows of the plane were read into its work buffer in the buffer's own layout.
bool rows_in_work(const SmearDab& d, PictureLayerType plane) {
    const SourceBlock& b = d.block;
    return b.px && b.px == d.work && b.pic == d.pic && b.plane == plane &&
           b.top == d.top + d.clip.top && b.left == d.left + d.clip.left && b.cols == d.width &&
           b.rows == d.clip.bottom - d.clip.top;
}

void read_run(const SmearDab& d, PictureLayerType plane, SInt16 x0, SInt16 count, UInt32* px) {
    const SourceBlock& b = d.block;
    // Rows read into the work buffer in its own layout already hold the run.
    if (rows_in_work(d, plane)) return;
    const SInt32 r = d.row - b.top, c = x0 - b.left;
    if (b.px && b.pic == d.pic && b.plane == plane && UInt32(r) < UInt32(b.rows) && c >= 0 && c + count <= b.cols) {
        std::copy_n(b.px + size_t(r) * size_t(b.cols) + size_t(c), count, px);
        return;
    }
    glbFunc.zvtGetPictureRow(d.pic, plane, d.row, x0, count, px);
}

// Interpolated samples at n positions: one request through the host's run entry, or one a
// position where it has none (or it declines).
void interp_run(picture* pic, PictureLayerType plane, SInt16 n, const SInt32* h, const SInt32* v, UInt32* out) {
    if (n <= 0) return;
    if (glbFunc.zvtGetPicturePixelsInterp && glbFunc.zvtGetPicturePixelsInterp(pic, plane, n, h, v, out) == 0)
        return;
    for (SInt16 i = 0; i < n; ++i) {
        out[i] = 0;
        glbFunc.zvtGetPicturePixelInterp(pic, plane, &out[i], h[i], v[i]);
    }
}

// The interpolated samples of a dab, gathered in its first pass and taken in one request
// before its second, so that the host reads what they reach once for the dab. Nothing is
// written to the picture before the second pass, so each is what it would have read at once.
struct PendingSamples {
    struct For {
        UInt32* px;  // the work buffer's pixel the sample is for
        SInt32 w;
        UInt32 c;
    };
    // Room for every pixel of the dab, made before its first pass; n of them in use.
    std::vector<For> to;
    std::vector<SInt32> x, y;
    std::vector<UInt32> s;
    size_t n = 0;
    // A hard-edged drop weighed by coverage alone keeps its samples by runs of neighbouring
    // pixels instead (in `runs`, with each sample's coverage), so that they are finished along
    // the work rows.
    struct Run {
        UInt32* px;
        size_t first;
        SInt32 count;
    };
    std::vector<Run> runs;
    std::vector<UInt8> coverage;
    void start(size_t most) {
        if (to.size() < most) {
            to.resize(most);
            // Room past the last run for the positions' whole steps.
            x.resize(most + kPositionStep);
            y.resize(most + kPositionStep);
            s.resize(most);
            coverage.resize(most + kPositionStep);
        }
        n = 0;
        runs.clear();
    }
    void add(UInt32* p, SInt32 X, SInt32 Y, SInt32 W, UInt32 C) {
        to[n] = {p, W, C};
        x[n] = X;
        y[n] = Y;
        ++n;
    }
    void fetch(picture* pic, PictureLayerType plane) {
        constexpr size_t kMostAtOnce = 16384;
        for (size_t k = 0; k < n; k += kMostAtOnce)
            interp_run(pic, plane, SInt16(std::min(kMostAtOnce, n - k)), &x[k], &y[k], &s[k]);
    }
};

void rectproc(Rect* r, Rect* pr, Point corner, SInt16, SInt16, void* data) {
    SmearDab& d = *static_cast<SmearDab*>(data);
    d.clip = *pr;
    d.top = corner.v;
    d.left = corner.h;
    d.width = SInt16(r->right - r->left);
}

void rowproc(SInt16 row, void* data) {
    SmearDab& d = *static_cast<SmearDab*>(data);
    d.row = SInt16(d.top + row);
    const bool drop = d.kind == Smear::Drop || d.kind == Smear::DropDepth;
    const bool centred = !drop || centred_drop(d.pen_type);
    d.y16 = SInt32(d.row) * 65536 + (centred ? 32768 : 0);
    d.work_row = d.work + SInt32(row - d.clip.top) * d.width;
    d.selection = nullptr;
    const bool reads_selection = d.kind == Smear::Drop ? d.state->masked_target != 0
                                 : d.kind == Smear::DropDepth ? d.mask_mode != 1
                                                               : false;
    // The selection of the columns the dab changes, from its first clipped column.
    if (reads_selection && d.selection_buf &&
        glbFunc.zvtGetPictureRow(d.pic, kSelectionPlane, d.row, SInt16(d.left + d.clip.left),
                                 d.width, d.selection_buf) == 0)
        d.selection = d.selection_buf;
}

// The second pass: the run written back from the work buffer.
void storespan(UInt8*, SInt16 count, SInt16 column, SInt16, void* data) {
    SmearDab& d = *static_cast<SmearDab*>(data);
    if (count <= 0) return;
    glbFunc.zvtPutPictureRow(d.pic, d.kind == Smear::DropDepth ? kDepthPlane : kColourPlane, d.row,
                             SInt16(d.left + column), count, d.work_row + (column - d.clip.left));
}

UInt8 channel(UInt32 p, int shift) { return UInt8((p >> shift) & 0xFF); }

// A run's pixels' samples and fractions, gathered a block at a time so that the arithmetic runs
// over plain arrays.
constexpr SInt32 kMixBlock = 256;
struct MixBlock {
    UInt32 a[kMixBlock], b[kMixBlock], f[kMixBlock];
};

// One channel of mix_colors_inline for the fraction's half d, written out so that the loops
// calling it run in vector lanes where they are compiled for them. With p and q bytes and d
// below 32768 the result lies between p and q, so it needs no mask to stay a byte.
[[gnu::always_inline]] inline UInt32 mixed_channel(SInt32 p, SInt32 q, UInt32 d) {
    return UInt32(p + (((q - p) * SInt32(d) + 16383) >> 15));
}

// Each pixel moved toward the comb of its two samples by its fraction.
[[gnu::always_inline]] inline void comb_mix_body(const MixBlock& m, SInt32 n, UInt32* px) {
    for (SInt32 i = 0; i < n; ++i) {
        const UInt32 P = px[i], d = m.f[i] >> 1;
        UInt32 out = P & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const SInt32 p = SInt32((P >> shift) & 0xFF);
            const SInt32 sum = SInt32((m.a[i] >> shift) & 0xFF) + SInt32((m.b[i] >> shift) & 0xFF) + p + 2;
            const SInt32 q = std::clamp<SInt32>(2 * ((sum * 43691) >> 17) - 128, 0, 255);  // sum / 3
            out |= mixed_channel(p, q, d) << shift;
        }
        px[i] = out;
    }
}
// A drop's sample tinted toward the colour by the fraction's half d (its alpha kept).
[[gnu::always_inline]] inline UInt32 tinted(UInt32 S, UInt32 d, UInt32 colour) {
    UInt32 result = S & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= mixed_channel(SInt32((S >> shift) & 0xFF), SInt32((colour >> shift) & 0xFF), d)
                  << shift;
    return result;
}
// A hard drop's samples, tinted by each fraction and written through take.
[[gnu::always_inline]] inline void drop_mix_body(const MixBlock& m, SInt32 n, UInt32 colour, UInt32 take, UInt32* px) {
    for (SInt32 i = 0; i < n; ++i)
        px[i] = (px[i] & ~take) | (tinted(m.a[i], m.f[i] >> 1, colour) & take);
}
// A round drop's samples tinted in place, each by its coverage's fraction, all in one loop.
[[gnu::always_inline]] inline void drop_tint_body(UInt32* s, const UInt8* coverage, size_t n,
                                                  UInt32 opacity, UInt32 colour) {
    for (size_t i = 0; i < n; ++i)
        s[i] = tinted(s[i], std::min<UInt32>(opacity * coverage[i], 0xFFFF) >> 1, colour);
}
void comb_mix_base(const MixBlock& m, SInt32 n, UInt32* px) { comb_mix_body(m, n, px); }
void drop_mix_base(const MixBlock& m, SInt32 n, UInt32 colour, UInt32 take, UInt32* px) {
    drop_mix_body(m, n, colour, take, px);
}
void drop_tint_base(UInt32* s, const UInt8* coverage, size_t n, UInt32 opacity, UInt32 colour) {
    drop_tint_body(s, coverage, n, opacity, colour);
}
// n pixels' bits of take from from (the two apart).
[[gnu::always_inline]] inline void take_into_body(UInt32* __restrict px,
                                                  const UInt32* __restrict from, SInt32 n,
                                                  UInt32 take) {
    for (SInt32 i = 0; i < n; ++i) px[i] = (px[i] & ~take) | (from[i] & take);
}
void take_into_base(UInt32* px, const UInt32* from, SInt32 n, UInt32 take) {
    take_into_body(px, from, n, take);
}
using TakeInto = void (*)(UInt32*, const UInt32*, SInt32, UInt32);
using CombMix = void (*)(const MixBlock&, SInt32, UInt32*);
using DropMix = void (*)(const MixBlock&, SInt32, UInt32, UInt32, UInt32*);
using DropTint = void (*)(UInt32*, const UInt8*, size_t, UInt32, UInt32);
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void comb_mix_wide(const MixBlock& m, SInt32 n, UInt32* px) { comb_mix_body(m, n, px); }
[[gnu::target("avx2")]] void drop_mix_wide(const MixBlock& m, SInt32 n, UInt32 colour, UInt32 take, UInt32* px) {
    drop_mix_body(m, n, colour, take, px);
}
[[gnu::target("avx2")]] void drop_tint_wide(UInt32* s, const UInt8* coverage, size_t n,
                                            UInt32 opacity, UInt32 colour) {
    drop_tint_body(s, coverage, n, opacity, colour);
}
bool has_wide_lanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
CombMix pick_comb_mix() { return has_wide_lanes() ? comb_mix_wide : comb_mix_base; }
DropMix pick_drop_mix() { return has_wide_lanes() ? drop_mix_wide : drop_mix_base; }
DropTint pick_drop_tint() { return has_wide_lanes() ? drop_tint_wide : drop_tint_base; }
[[gnu::target("avx2")]] void take_into_wide(UInt32* px, const UInt32* from, SInt32 n, UInt32 take) {
    take_into_body(px, from, n, take);
}
TakeInto pick_take_into() { return has_wide_lanes() ? take_into_wide : take_into_base; }
#else
CombMix pick_comb_mix() { return comb_mix_base; }
DropMix pick_drop_mix() { return drop_mix_base; }
DropTint pick_drop_tint() { return drop_tint_base; }
TakeInto pick_take_into() { return take_into_base; }
#endif

// A run in blocks: gather(m, i, j) fills the block's place j for the run's pixel i, then
// mix(m, n, k0) changes the block's n pixels from the run's pixel k0.
template <class Gather, class Mix>
void by_blocks(SInt32 count, const Gather& gather, const Mix& mix) {
    MixBlock m;
    for (SInt32 k0 = 0; k0 < count; k0 += kMixBlock) {
        const SInt32 n = std::min<SInt32>(kMixBlock, count - k0);
        for (SInt32 j = 0; j < n; ++j) gather(m, k0 + j, j);
        mix(m, n, k0);
    }
}

template <class Samples>
void comb_pixels(const UInt8* coverage, SInt16 count, UInt32 opacity, UInt32* px, const Samples& samples) {
    static const CombMix mix = pick_comb_mix();
    by_blocks(
        count,
        [&](MixBlock& m, SInt32 i, SInt32 j) {
            const UInt32 c = coverage[i];
            const UInt32 f = std::min<UInt32>(opacity * c, 0xFFFF);
            // The mix takes half the fraction: below 2 it leaves the pixel as it is, so samples
            // that can all be read are read without a branch, others not at all.
            if (Samples::kEveryReadable) {
                m.a[j] = samples.back(i, c);
                m.b[j] = samples.ahead(i, c);
                m.f[j] = f;
            } else if (f < 2) {
                m.a[j] = m.b[j] = px[i];
                m.f[j] = 0;
            } else {
                m.a[j] = samples.back(i, c);
                m.b[j] = samples.ahead(i, c);
                m.f[j] = f;
            }
        },
        [&](const MixBlock& m, SInt32 n, SInt32 k0) { mix(m, n, px + k0); });
}

// Mask mode 1: each pixel moves toward the comb of two whole-pixel samples either side of it.
void comb_mode1(const SmearDab& d, const UInt8* coverage, SInt16 count, SInt16 x0, UInt32* px) {
    const BlockSampler sample(d.block, d.kind == Smear::CloneComb ? d.source : d.pic, kColourPlane);
    const UInt32 opacity = UInt32(d.state->opacity_257);
    const CoverageSteps& st = *d.steps;
    if (const UInt32* base = sample.holding(x0, d.row, count, st))
        comb_pixels(coverage, count, opacity, px, HeldSamples{base, st});
    else
        comb_pixels(coverage, count, opacity, px, TestedSamples{sample, st, x0, d.row});
}

void comb_spanproc(UInt8* coverage, SInt16 count, SInt16 column, SInt16, void* data) {
    SmearDab& d = *static_cast<SmearDab*>(data);
    if (count <= 0) return;
    const SInt16 x0 = SInt16(d.left + column);
    UInt32* px = d.work_row + (column - d.clip.left);
    read_run(d, kColourPlane, x0, count, px);
    if (d.mask_mode == 1) return comb_mode1(d, coverage, count, x0, px);
    for (SInt16 i = 0; i < count; ++i) {
        const UInt32 m = px[i] >> 24;
        if (d.mask_mode == 2 ? m == 0 : m == 255) continue;
        const SInt32 w = SInt32((d.mask_mode == 2 ? m : 255 - m) * coverage[i]);
        const SInt32 x16 = SInt32(x0 + i) * 65536 + 32768;
        d.pending->add(px + i, x16 - displace(d.dx, w), d.y16 - displace(d.dy, w), w, coverage[i]);
    }
}

void comb_finish(const SmearDab&, UInt32& px, SInt32, UInt32, UInt32 s) { px = (px & 0xFF000000u) | (s & 0x00FFFFFFu); }

void random_spanproc(UInt8* coverage, SInt16 count, SInt16 column, SInt16, void* data) {
    SmearDab& d = *static_cast<SmearDab*>(data);
    if (count <= 0) return;
    const SInt16 x0 = SInt16(d.left + column);
    const UInt8* grain = brush_get_grain(x0, d.row, count);
    UInt32* px = d.work_row + (column - d.clip.left);
    glbFunc.zvtGetPictureRow(d.pic, kColourPlane, d.row, x0, count, px);
    for (SInt16 i = 0; i < count; ++i) {
        const SInt32 delta = random_store_delta(coverage[i], grain[i], rnd(), d.state->grain);
        UInt32 out = px[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= UInt32(std::clamp<SInt32>(channel(px[i], shift) + delta, 0, 255)) << shift;
        px[i] = out;
    }
}

// A drop's dabs lie closer than its reach: each replacing the pixels under it by those behind,
// the next reads what it wrote and what lay at the stroke's start rides on under the dab (the
// paper wiped through the paint). So a dab a stroke spaces takes of its sample the share of a
// radius the stroke moved since the last (the whole of it a radius or more apart): the paint
// under the dab moves no faster than the grain's share of the brush, mixed with the paint it
// passes, and is left behind.
UInt32 drop_take(SInt32 radius, SInt32 travel) {
    if (travel < 0 || radius <= 0 || travel >= radius) return 65536;
    return UInt32(SInt64(travel) * 65536 / radius);
}

// The pixel old taking the share take / 65536 of its sample s, every byte.
[[gnu::always_inline]] inline UInt32 drop_blend(UInt32 old, UInt32 s, UInt32 take) {
    if (take >= 65536) return s;
    UInt32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const SInt32 p = SInt32((old >> shift) & 0xFF), q = SInt32((s >> shift) & 0xFF);
        out |= UInt32(p + (((q - p) * SInt32(take) + 32768) >> 16)) << shift;
    }
    return out;
}

// The share of its sample s the pixel old takes: the dab's, less where s holds less paint than
// old (it shows the paper, or lies near it): dragged from the paper into paint, a drop moves the
// paint on and carries no paper through it, while paint moves over paper and paint alike.
[[gnu::always_inline]] inline UInt32 sample_take(UInt32 take, bool paper_holds_none, UInt32 paper,
                                                 UInt32 old, UInt32 s) {
    if (!paper_holds_none) return take;
    const UInt32 held = paper_coverage(s, paper), under = paper_coverage(old, paper);
    return held >= under ? take : UInt32(UInt64(take) * held / under);
}

// Likewise the tint: a pixel lies under (a diameter over the travel) of a stroke's dabs, which
// together tint it as far toward the colour as one dab of the brush's opacity (a light tint is
// not laid ten times over into grey). The tint's form is scaled at full weight, top / 65536 of
// the way; a dab that no stroke spaces keeps its own.
UInt16 drop_share(UInt16 opacity, UInt32 top, SInt32 radius, SInt32 travel) {
    if (travel < 0 || opacity == 0 || radius <= 0) return opacity;
    const double share = std::min(1.0, double(travel) / (2.0 * radius));
    const double f = std::min(1.0, double(opacity) * top / 65536.0);
    const double each = f >= 1.0 ? 1.0 : 1.0 - std::pow(1.0 - f, share);
    return UInt16(std::lround(each * 65536.0 / top));
}

// A drop pixel from its sample s: the depth plane takes it as it is, colour mixed toward the
// current colour by the opacity and written through the write mask.
void drop_finish(const SmearDab& d, UInt32& px, SInt32 w, UInt32 c, UInt32 s) {
    if (d.kind == Smear::DropDepth) {
        px = s;
        return;
    }
    const bool grains = grain_drop(d.pen_type);
    UInt32 result = drop_blend(px, s, sample_take(d.take, d.paper_holds_none, d.paper, px, s));
    if (grains ? d.opacity_258 != 0 : d.opacity_257 != 0) {
        const UInt32 f =
            grains ? (UInt32(d.opacity_258) * UInt32(w)) >> 8 : UInt32(d.opacity_257) * c;
        result = (result & 0xFF000000u) |
                 mix_colors_inline(result, d.state->cur_color, UInt16(std::min<UInt32>(f, 0xFFFF)));
    }
    px = (px & ~d.write_mask) | (result & d.write_mask);
}

// The hard drop of a dab weighed by coverage alone, drop_finish's result with the dab's figures
// held for the run: without a tint (no opacity) the fraction is 0 and the sample goes in as it
// is; a pixel without coverage has itself for its sample, so that it is written back as it was.
template <class Samples>
void hard_drop_pixels(const UInt8* coverage, SInt16 count, UInt32 opacity, UInt32 colour,
                      UInt32 take, UInt32* px, const Samples& samples, const SmearDab& d) {
    static const DropMix mix = pick_drop_mix();
    const UInt32 share = d.take, paper = d.paper;
    const bool paper_holds_none = d.paper_holds_none;
    by_blocks(
        count,
        [&](MixBlock& m, SInt32 i, SInt32 j) {
            const UInt32 c = coverage[i];
            if (!c) {
                m.a[j] = px[i];
            } else {
                const UInt32 s = samples.back(i, c);
                m.a[j] = drop_blend(px[i], s, sample_take(share, paper_holds_none, paper, px[i], s));
            }
            m.f[j] = std::min<UInt32>(opacity * c, 0xFFFF);
        },
        [&](const MixBlock& m, SInt32 n, SInt32 k0) { mix(m, n, colour, take, px + k0); });
}

void hard_drop_mode1(const SmearDab& d, const CoverageSteps& st, const UInt8* coverage, SInt16 count, SInt16 x0,
                     UInt32* px, const BlockSampler& sample) {
    const bool depth = d.kind == Smear::DropDepth;
    const UInt32 opacity = depth ? 0 : UInt32(d.opacity_257), colour = d.state->cur_color;
    const UInt32 take = depth ? 0xFFFFFFFFu : d.write_mask;
    if (const UInt32* base = sample.holding(x0, d.row, count, st))
        hard_drop_pixels(coverage, count, opacity, colour, take, px, HeldSamples{base, st}, d);
    else
        hard_drop_pixels(coverage, count, opacity, colour, take, px,
                         TestedSamples{sample, st, x0, d.row}, d);
}

// The interpolated positions of a run's k pixels from x (16.16, the first pixel's centre) and
// y16: each pixel less its coverage's share of the displacement, a[c] and b[c] of the coverage
// steps. Where the products dx × c fit in 32 bits the shares are worked out in the loop (c × 256
// / 65536 is c / 256, truncated toward zero as displace does), so that it runs in vector lanes.
template <bool kTables>
[[gnu::always_inline]] inline void drop_positions_body(const UInt8* cov, SInt32 k, SInt32 x,
                                                       SInt32 y16, SInt32 dx, SInt32 dy,
                                                       const SInt32* A, const SInt32* B,
                                                       SInt32* __restrict X, SInt32* __restrict Y) {
    for (SInt32 j = 0; j < k; ++j) {
        const SInt32 c = cov[j];
        SInt32 a, b;
        if (kTables) {
            a = A[c];
            b = B[c];
        } else {
            const SInt32 t = dx * c, u = dy * c;
            a = (t + ((t >> 31) & 255)) >> 8;
            b = (u + ((u >> 31) & 255)) >> 8;
        }
        X[j] = x + j * 65536 - a;
        Y[j] = y16 - b;
    }
}
void drop_positions_tables(const UInt8* cov, SInt32 k, SInt32 x, SInt32 y16, const SInt32* A,
                           const SInt32* B, SInt32* X, SInt32* Y) {
    drop_positions_body<true>(cov, k, x, y16, 0, 0, A, B, X, Y);
}
using DropPositions = void (*)(const UInt8*, SInt32, SInt32, SInt32, SInt32, SInt32, SInt32*,
                               SInt32*);
void drop_positions_base(const UInt8* cov, SInt32 k, SInt32 x, SInt32 y16, SInt32 dx, SInt32 dy,
                         SInt32* X, SInt32* Y) {
    drop_positions_body<false>(cov, k, x, y16, dx, dy, nullptr, nullptr, X, Y);
}
#if defined(__x86_64__) && defined(__GNUC__)
// t / 256 truncated toward zero: a negative t is raised by 255 before the shift.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i share_of(__m256i t, __m256i low) {
    return _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_and_si256(_mm256_srai_epi32(t, 31), low)),
                             8);
}
// Eight pixels a step, the last step running past the run's end (the arrays hold a step more).
[[gnu::target("avx2")]] void drop_positions_wide(const UInt8* cov, SInt32 k, SInt32 x, SInt32 y16,
                                                 SInt32 dx, SInt32 dy, SInt32* X, SInt32* Y) {
    static_assert(kPositionStep == 8);
    const __m256i DX = _mm256_set1_epi32(dx), DY = _mm256_set1_epi32(dy),
                  low = _mm256_set1_epi32(255);
    const __m256i step = _mm256_set1_epi32(8 * 65536), row = _mm256_set1_epi32(y16);
    __m256i centre = _mm256_add_epi32(_mm256_set1_epi32(x),
                                      _mm256_setr_epi32(0, 65536, 2 * 65536, 3 * 65536, 4 * 65536,
                                                        5 * 65536, 6 * 65536, 7 * 65536));
    for (SInt32 j = 0; j < k; j += 8) {
        const __m256i c =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov + j)));
        const __m256i a = share_of(_mm256_mullo_epi32(DX, c), low),
                      b = share_of(_mm256_mullo_epi32(DY, c), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(X + j), _mm256_sub_epi32(centre, a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Y + j), _mm256_sub_epi32(row, b));
        centre = _mm256_add_epi32(centre, step);
    }
}
DropPositions pick_drop_positions() {
    return has_wide_lanes() ? drop_positions_wide : drop_positions_base;
}
#else
DropPositions pick_drop_positions() { return drop_positions_base; }
#endif
void drop_positions(const UInt8* cov, SInt32 k, SInt32 x, SInt32 y16, SInt32 dx, SInt32 dy,
                    const SInt32* A, const SInt32* B, SInt32* X, SInt32* Y) {
    static const DropPositions worked = pick_drop_positions();
    constexpr SInt32 kMostShare = INT32_MAX / 255;
    if (std::abs(SInt64(dx)) <= kMostShare && std::abs(SInt64(dy)) <= kMostShare)
        return worked(cov, k, x, y16, dx, dy, X, Y);
    drop_positions_tables(cov, k, x, y16, A, B, X, Y);
}

// Narrows [first, last) of a span's coverage to its first and last covered pixels, eight bytes a
// step over the uncovered ends (a round dab's rows near its top and bottom are mostly ends).
void covered_ends(const UInt8* coverage, SInt16* first, SInt16* last) {
    auto eight = [coverage](SInt32 at) {
        UInt64 v;
        std::memcpy(&v, coverage + at, 8);
        return v;
    };
    SInt32 a = *first, b = *last;
    while (a + 8 <= b && eight(a) == 0) a += 8;
    while (a < b && !coverage[a]) ++a;
    while (b - 8 >= a && eight(b - 8) == 0) b -= 8;
    while (b > a && !coverage[b - 1]) --b;
    *first = SInt16(a);
    *last = SInt16(b);
}

void drop_spanproc(UInt8* coverage, SInt16 count, SInt16 column, SInt16, void* data) {
    SmearDab& d = *static_cast<SmearDab*>(data);
    if (count <= 0) return;
    const bool grains = grain_drop(d.pen_type), centred = centred_drop(d.pen_type);
    const PictureLayerType plane = d.kind == Smear::DropDepth ? kDepthPlane : kColourPlane;
    const SInt16 x0 = SInt16(d.left + column);
    const UInt8* grain = grains ? brush_get_grain(x0, d.row, count) : nullptr;
    UInt32* px = d.work_row + (column - d.clip.left);
    const UInt32* sel = d.selection ? d.selection + (column - d.clip.left) : nullptr;
    read_run(d, plane, x0, count, px);
    const BlockSampler sample(d.block, d.pic, plane);
    if (d.mask_mode == 1 && !grains) {
        const CoverageSteps& st = *d.steps;
        if (!centred) return hard_drop_mode1(d, st, coverage, count, x0, px, sample);
        const SInt32 x16 = SInt32(x0) * 65536 + 32768, y16 = d.y16;
        PendingSamples& q = *d.pending;
        // Held in locals: the byte stores would otherwise make the compiler reload them.
        SInt32* __restrict X = q.x.data();
        SInt32* __restrict Y = q.y.data();
        UInt8* __restrict C = q.coverage.data();
        const SInt32 *A = st.a, *B = st.b;
        size_t n = q.n;
        // A round dab's span has no coverage only at its ends: the run between them is worked
        // out whole, or pixel by pixel should it hold a gap.
        SInt16 first = 0, last = count;
        covered_ends(coverage, &first, &last);
        if (std::memchr(coverage + first, 0, size_t(last - first)) == nullptr) {
            if (last > first) {
                std::memcpy(C + n, coverage + first, size_t(last - first));
                drop_positions(C + n, last - first, x16 + SInt32(first) * 65536, y16, d.dx, d.dy, A,
                               B, X + n, Y + n);
                q.runs.push_back({px + first, n, SInt32(last - first)});
            }
            q.n = n + size_t(last - first);
            return;
        }
        for (SInt16 i = first; i < last;) {
            if (!coverage[i]) {
                ++i;
                continue;
            }
            const size_t begin = n;
            SInt16 end = i;
            for (; end < last && coverage[end]; ++end, ++n) {
                const UInt32 c = coverage[end];
                X[n] = x16 + SInt32(end) * 65536 - A[c];
                Y[n] = y16 - B[c];
                C[n] = UInt8(c);
            }
            q.runs.push_back({px + i, begin, SInt32(end - i)});
            i = end;
        }
        q.n = n;
        return;
    }
    for (SInt16 i = 0; i < count; ++i) {
        const UInt32 c = coverage[i];
        const UInt32 m = (sel ? sel[i] : px[i]) >> 24;
        if (c == 0) continue;
        if (d.mask_mode == 2 ? m == 0 : d.mask_mode != 1 && m == 255) continue;
        const UInt32 mask = d.mask_mode == 1 ? 255 : d.mask_mode == 2 ? m : 255 - m;
        SInt32 w;
        if (grains)
            w = d.mask_mode == 1 ? SInt32(grain[i] * c) : SInt32((grain[i] * c * mask) >> 8);
        else
            w = d.mask_mode == 1 ? SInt32(c * 256) : SInt32(c * mask);
        const SInt32 x16 = SInt32(x0 + i) * 65536 + (centred ? 32768 : 0);
        const SInt32 a = displace(d.dx, w), b = displace(d.dy, w);
        if (centred)
            d.pending->add(px + i, x16 - a, d.y16 - b, w, c);
        else
            drop_finish(d, px[i], w, c, sample((x16 - a + 32768) >> 16, (d.y16 - b + 32768) >> 16));
    }
}

// drop_finish over a dab's interpolated samples, gathered a block at a time with the pixels
// they are for: without a tint the fraction is 0 and the sample goes in as it is, and the depth
// plane takes it whole.
void finish_drops(const SmearDab& d, PendingSamples& q) {
    static const DropMix mix = pick_drop_mix();
    const bool depth = d.kind == Smear::DropDepth, grains = grain_drop(d.pen_type);
    const UInt32 opacity = depth ? 0 : UInt32(grains ? d.opacity_258 : d.opacity_257);
    const UInt32 take = depth ? 0xFFFFFFFFu : d.write_mask, colour = d.state->cur_color;
    if (!q.runs.empty()) {
        // The samples are tinted where they lie, in one loop, then written into their runs.
        static const DropTint tint = pick_drop_tint();
        UInt32* s = q.s.data();
        if (d.take < 65536 || d.paper_holds_none)
            for (const PendingSamples::Run& r : q.runs)
                for (SInt32 j = 0; j < r.count; ++j) {
                    UInt32& sample = s[r.first + j];
                    sample = drop_blend(r.px[j], sample, sample_take(d.take, d.paper_holds_none, d.paper, r.px[j], sample));
                }
        if (opacity) tint(s, q.coverage.data(), q.n, opacity, colour);
        static const TakeInto into = pick_take_into();
        for (const PendingSamples::Run& r : q.runs) into(r.px, s + r.first, r.count, take);
        return;
    }
    UInt32 px[kMixBlock];
    by_blocks(
        SInt32(q.n),
        [&](MixBlock& m, SInt32 i, SInt32 j) {
            const PendingSamples::For& t = q.to[size_t(i)];
            const UInt32 sample = q.s[size_t(i)];
            m.a[j] = drop_blend(*t.px, sample, sample_take(d.take, d.paper_holds_none, d.paper, *t.px, sample));
            m.f[j] = std::min<UInt32>(grains ? (opacity * UInt32(t.w)) >> 8 : opacity * t.c, 0xFFFF);
            px[j] = *t.px;
        },
        [&](const MixBlock& m, SInt32 n, SInt32 k0) {
            mix(m, n, colour, take, px);
            for (SInt32 j = 0; j < n; ++j) *q.to[size_t(k0 + j)].px = px[j];
        });
}

// Everything a smearing dab does before its passes; false when it is skipped.
bool begin_smear(SmearDab& d, pen_header* pen, Point p, picture* pic, SInt16 touch_kind) {
    const bool directed = d.kind != Smear::Random;
    const SInt32 direction = get_stroke_direction();
    if (!pen || !pic || !d.state || (directed && direction == kNoDirection)) return false;
    if (!glbFunc.zvtGetPicturePixel || !glbFunc.zvtPutPictureRow || !glbFunc.zvtGetPictureRow)
        return false;
    update_clone_offsets(p, false);
    update_grain_offsets();
    Rect R;
    get_pen_rect(pen, p, &R);
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return false;
    UInt32 *buf = nullptr, *composite = nullptr;
    SInt16 buf_h = 0, buf_w = 0, composite_w = 0;
    get_brush_buffers(&buf, &buf_h, &buf_w, &composite, &composite_w);
    if (!buf) return false;
    if (d.kind == Smear::CloneComb) {
        void* source = nullptr;
        SInt16 dh = 0, dv = 0;
        bool wraps = false;
        get_clone_info(&source, &dh, &dv, &wraps);
        d.source = static_cast<picture*>(source);
        if (!d.source) return false;
    }
    if (R.top >= height || R.bottom < 0 || R.left >= width || R.right < 0) return false;
    // The clipped rectangle must fit the work buffer.
    const SInt32 rows = std::min<SInt32>(R.bottom, height) - std::max<SInt32>(R.top, 0);
    const SInt32 cols = std::min<SInt32>(R.right, width) - std::max<SInt32>(R.left, 0);
    if (rows <= 0 || cols <= 0 || rows * cols > SInt32(buf_h) * buf_w) return false;
    d.selection_buf = composite && cols <= composite_w ? composite : nullptr;
    if ((d.kind == Smear::CloneComb || d.state->clone_sample) && glbFunc.clone_screen_update)
        glbFunc.clone_screen_update(p);
    glbFunc.zvtTouchCanvas();
    if (glbFunc.zvtTouchRect) glbFunc.zvtTouchRect(&R, pic, touch_kind);
    d.mask_mode = d.state->mask_mode;
    d.pic = pic;
    d.work = buf;
    d.pen_rect = R;
    d.most_pixels = rows * cols;
    if (directed) {
        double N;
        if (grain_drop(d.pen_type) && (d.kind == Smear::Drop || d.kind == Smear::DropDepth))
            N = d.mask_mode == 1 ? 65025.0 : 64770.0;
        else
            N = d.mask_mode == 1 ? 65280.0 : 65025.0;
        const SInt32 radius = get_brush_radius();
        const bool drop = d.kind == Smear::Drop || d.kind == Smear::DropDepth;
        smear_offsets(d.state->grain, radius, direction, N, &d.dx, &d.dy);
        d.opacity_257 = d.state->opacity_257;
        d.opacity_258 = d.state->opacity_258;
        if (drop && d.kind == Smear::Drop) {
            d.take = drop_take(radius, get_dab_travel());
            d.opacity_257 = drop_share(d.opacity_257, 255, radius, get_dab_travel());
            d.opacity_258 = drop_share(d.opacity_258, 254, radius, get_dab_travel());
        }
    }
    return true;
}

void run_passes(SmearDab& d, pen_header* pen, Point p, SInt16 height, SInt16 width, PenSpanProc first) {
    const Rect clip{0, 0, height, width};
    if (d.pending) d.pending->start(size_t(d.most_pixels));
    for_all_pen_spans(pen, p, &clip, &d, rectproc, rowproc, first);
    if (PendingSamples* q = d.pending; q && q->n > 0) {
        const bool drop = d.kind == Smear::Drop || d.kind == Smear::DropDepth;
        q->fetch(d.pic, d.kind == Smear::DropDepth ? kDepthPlane : kColourPlane);
        if (drop)
            finish_drops(d, *q);
        else
            for (size_t k = 0; k < q->n; ++k) comb_finish(d, *q->to[k].px, q->to[k].w, q->to[k].c, q->s[k]);
    }
    // Rows read into the work buffer hold the picture's own pixels wherever the spans did not
    // change them, so the whole rectangle goes back at once.
    if (rows_in_work(d, d.kind == Smear::DropDepth ? kDepthPlane : kColourPlane)) {
        const SourceBlock& b = d.block;
        const PictureLayerType plane = d.kind == Smear::DropDepth ? kDepthPlane : kColourPlane;
        if (glbFunc.zvtPutPictureRows &&
            glbFunc.zvtPutPictureRows(d.pic, plane, SInt16(b.top), SInt16(b.rows), SInt16(b.left),
                                      SInt16(b.cols), d.work) == 0)
            return;
        for (SInt32 r = 0; r < b.rows; ++r)
            glbFunc.zvtPutPictureRow(d.pic, plane, SInt16(b.top + r), SInt16(b.left),
                                     SInt16(b.cols), d.work + size_t(r) * size_t(b.cols));
        return;
    }
    for_all_pen_spans(pen, p, &clip, &d, rectproc, rowproc, storespan);
}

void smear(Smear kind, pen_header* pen, Point p, picture* pic, BrushStateRec* state, SInt16 touch_kind,
           PenSpanProc first) {
    SmearDab d{};
    d.take = 65536;
    d.kind = kind;
    d.state = state;
    d.pen_type = engine_bdef().pen_type;
    if (!begin_smear(d, pen, p, pic, touch_kind)) return;
    if (kind == Smear::Drop) {
        d.write_mask = state->write_transparency ? 0xFFFFFFFFu : 0x00FFFFFFu;
        d.paper_holds_none = !state->write_transparency;
        d.paper = state->paper_color;
    }
    if (kind == Smear::Random) set_rnd_seed(SInt32(TickCount()));
    // The nearest-pixel samples come from rows read once for the dab (pass 1 reads the picture
    // before pass 2 writes it, so the rows read first are what each sample would have read).
    static std::vector<UInt32> block;
    static PendingSamples pending;
    static CoverageSteps steps;
    d.pending = &pending;
    const bool drop = kind == Smear::Drop || kind == Smear::DropDepth;
    // The interpolated drops sample through the host, so their rows hold only the dab's own.
    const bool own_rows = drop && centred_drop(d.pen_type);
    if (drop || (kind != Smear::Random && d.mask_mode == 1))
        read_block(d, kind == Smear::CloneComb ? d.source : pic,
                   kind == Smear::DropDepth ? kDepthPlane : kColourPlane, !drop, !own_rows, block,
                   own_rows);
    if (kind != Smear::Random && d.mask_mode == 1) {
        steps.figure(d.dx, d.dy, !drop, d.block.cols);
        d.steps = &steps;
    }
    SInt16 height = 0, width = 0;
    glbFunc.zvtGetPictureSize(pic, &height, &width);
    run_passes(d, pen, p, height, width, first);
}

}  // namespace

void smear_offsets(SInt32 grain, SInt32 radius, SInt32 direction, double normaliser, SInt32* dx,
                   SInt32* dy) {
    const double k = std::trunc(double(grain) * radius / 65536.0);
    const double S = FracSin(direction) >> 14, C = FracCos(direction) >> 14;
    *dy = SInt32(std::trunc(std::trunc(k * S / 65536.0) / normaliser * 65536.0));
    *dx = SInt32(std::trunc(std::trunc(k * C / 65536.0) / normaliser * 65536.0));
}

SInt32 random_store_delta(UInt8 c, UInt8 g, SInt32 s, SInt32 G) {
    const SInt32 t = (SInt32(c) * (SInt32(g) - 128) + (s & 511) - 256) >> 8;
    return SInt32((SInt64(t) * G + ((s >> 12) & 0xFFFF) - 32768) >> 16);
}

void comb_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    smear(Smear::Comb, pen, p, pic, state, kTileKindColour, comb_spanproc);
}
void clone_comb_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    smear(Smear::CloneComb, pen, p, pic, state, kTileKindColour, comb_spanproc);
}
void random_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    smear(Smear::Random, pen, p, pic, state, kTileKindColour, random_spanproc);
}
void drop_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    smear(Smear::Drop, pen, p, pic, state, kTileKindColour, drop_spanproc);
}
void drop_depth_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    smear(Smear::DropDepth, pen, p, pic, state, kTileKindDepth, drop_spanproc);
}
