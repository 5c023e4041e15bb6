#include "editing/fill/PaintBucket.h"

#include <algorithm>
#include <array>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/AreaFill.h"
#include "editing/fill/FillState.h"
#include "editing/fill/SeedFill.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/system/Sound.h"

SInt16 what_to_fill = kFillColourRegion;
SInt16 layer_to_fill = 0;
UInt32 fill_pix = 0;
bool do_lockout = false;
UInt32 lockout_pix = 0;
bool (*fill_preserve_transparency)() = nullptr;
void (*fill_followers)(picture* pict, const Rect& area, bool (*filled)(Point p)) = nullptr;
bool (*fill_commit_layer)(canvas* doc, bool ask) = nullptr;

namespace {

bool on_canvas() { return static_cast<picture*>(pb_buffer) == pb_picture; }
bool preserving() { return fill_preserve_transparency && fill_preserve_transparency(); }
const UInt8* bit_row(int y) { return fill_bitset + size_t(y) * size_t(fill_bitrowbytes); }

// The undo record of the click, taken before anything changes.
void save_bucket_undo(bool mask) {
    Rect r = fill_totrect;
    if (on_canvas()) {
        if (mask)
            save_for_undo_inner(pb_buffer, &r, true, kBucketUndoToken);
        else
            save_for_undo(pb_buffer, &r, kBucketUndoToken);
    } else {
        save_floating_for_undo(pb_buffer, pb_picture, &r, kBucketUndoToken);
    }
}

// Calls f(y, start, n) for every run of set bits of the bit set within fill_totrect.
template <class F>
void for_runs(F f) {
    const Rect r = clamped_limit(fill_totrect);
    for (int y = r.top; y < r.bottom; ++y) {
        const UInt8* row = bit_row(y);
        for (int x = r.left; x < r.right;) {
            if (!tbit(row, x)) {
                ++x;
                continue;
            }
            const int s = x;
            while (x < r.right && tbit(row, x)) ++x;
            f(y, s, x - s);
        }
    }
}

int luminance(UInt32 p) {
    return (30 * int((p >> 16) & 0xFF) + 59 * int((p >> 8) & 0xFF) + 11 * int(p & 0xFF) + 50) / 100;
}

UInt32 sample_as_search(UInt32 v) {
    if (on_canvas()) return v;
    if (fill_visible_layer) {
        short t, r, g, b;
        trans_mask_decode(v, t, r, g, b);
        return (UInt32(t & 0xFF) << 24) | (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) |
               UInt32(b & 0xFF);
    }
    if (search_visibility_mask) return vis_mask_xlate(int(v >> 24));
    return v;
}

// How the coverage conversion mixes the source into one pixel of the fill.
struct cover_rule {
    int T, F;                // tolerance and feather
    bool transparent_layer;  // a layer searched through its visibility mask
    // Pixel o, its difference D from the seed, with source s mixed in by its cover (edge: one
    // of its eight neighbours is not filled): what it becomes.
    UInt32 mixed(UInt32 o, UInt32 s, int D, bool edge) const {
        // Full cover (most of a region): the source's colour, as the mixes below give it.
        if (!edge && D <= T && D <= T + F)
            return transparent_layer ? s & 0xFFFFFF : (s & 0xFFFFFF) | (o & 0xFF000000u);
        int e;
        if (edge || D > T + F) {
            e = T < 256 ? 256 - (256 * (D - T)) / (256 - T) : 256;
            e = e >= 256 ? 256 : e < 0 ? 0 : e;
        } else {
            e = D <= T ? 256 : 256 - (256 * (D - T)) / F;
        }
        if (e <= 0) return o;
        UInt32 v = 0;
        if (transparent_layer) {
            if (e == 256) return s & 0xFFFFFF;
            const int k = int((o >> 24) * 257 / 2);
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = int((o >> shift) & 0xFF), b = int((s >> shift) & 0xFF);
                v |= UInt32(a + ((b - a) * k + 16383) / 32768) << shift;
            }
            return v;
        }
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = int((o >> shift) & 0xFF), b = int((s >> shift) & 0xFF);
            v |= UInt32((e * b + (256 - e) * a) / 256) << shift;
        }
        return v | (o & 0xFF000000u);
    }
};

#if RIP_BLEND_WIDE
// Eight inner pixels of a region fully covered: when all of them lie within bound (their summed
// channel difference from the seed), each takes the source's colour and keeps its own top byte,
// as the mixes give it at full cover, and the answer is true; otherwise nothing changes.
[[gnu::target("avx2")]] bool cover_8(UInt32* old, const UInt32* src, UInt32 seed, int bound) {
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old));
    const __m256i s = _mm256_set1_epi32(int(seed & 0xFFFFFF));
    const __m256i d = _mm256_or_si256(_mm256_subs_epu8(o, s), _mm256_subs_epu8(s, o));
    const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(d, _mm256_set1_epi32(0x00010101)),
                                          _mm256_set1_epi16(1));
    if (!_mm256_testz_si256(_mm256_cmpgt_epi32(sum, _mm256_set1_epi32(bound)),
                            _mm256_set1_epi32(-1)))
        return false;
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(old),
                        _mm256_or_si256(_mm256_andnot_si256(top, v), _mm256_and_si256(top, o)));
    return true;
}

// The bits of a byte in the other order: bit 7 - i of the bit set's byte is lane i's bit.
constexpr std::array<UInt8, 256> kLaneOrder = [] {
    std::array<UInt8, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i)) t[size_t(b)] = UInt8(t[size_t(b)] | (1 << i));
    return t;
}();

// Pixels x0 <= x < x1 of a tile row (line at column 0 of the picture) in place, filled[k] the
// bits of byte k of the bit set and inner[k] the filled ones no edge touches: inner ones
// within bound of the seed take the colour keeping their top byte, as the rule gives them;
// the rest of the filled ones go through the rule.
[[gnu::target("avx2")]] void cover_row(UInt32* line, const UInt8* filled, const UInt8* inner,
                                       int k0, int k1, UInt32 colour, int bound,
                                       const cover_rule& rule) {
    const __m256i seed = _mm256_set1_epi32(int(seed_pix & 0xFFFFFF));
    const __m256i ones = _mm256_set1_epi32(0x00010101), pairs = _mm256_set1_epi16(1);
    const __m256i lane = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1);
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u)), c = _mm256_set1_epi32(int(colour));
    const __m256i limit = _mm256_set1_epi32(bound);
    for (int k = k0; k <= k1; ++k) {
        const UInt8 bits = filled[k];
        if (!bits) continue;
        UInt32* p = line + 8 * k;
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i d = _mm256_or_si256(_mm256_subs_epu8(o, seed), _mm256_subs_epu8(seed, o));
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(d, ones), pairs);
        const __m256i in =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(inner[k]), lane), lane);
        const __m256i full = _mm256_andnot_si256(_mm256_cmpgt_epi32(sum, limit), in);
        const __m256i v = _mm256_or_si256(c, _mm256_and_si256(top, o));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(o, v, full));
        unsigned rest = kLaneOrder[bits] & ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(full)));
        for (; rest; rest &= rest - 1) {
            const int i = __builtin_ctz(rest);
            const bool edge = !((kLaneOrder[inner[k]] >> i) & 1);
            p[i] = rule.mixed(p[i], colour, weighted_rgb_diff(p[i], seed_pix), edge);
        }
    }
}

// The same row for a fill without cover: every filled pixel takes the colour and keeps its top
// byte, eight at a time.
[[gnu::target("avx2")]] void paint_row(UInt32* line, const UInt8* filled, const UInt8*, int k0,
                                       int k1, UInt32 colour, int, const cover_rule&) {
    const __m256i lane = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1);
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u)), c = _mm256_set1_epi32(int(colour));
    for (int k = k0; k <= k1; ++k) {
        const UInt8 bits = filled[k];
        if (!bits) continue;
        auto* p = reinterpret_cast<__m256i*>(line + 8 * k);
        const __m256i o = _mm256_loadu_si256(p);
        const __m256i v = _mm256_or_si256(c, _mm256_and_si256(top, o));
        if (bits == 0xFF) {
            _mm256_storeu_si256(p, v);
            continue;
        }
        const __m256i in =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), lane), lane);
        _mm256_storeu_si256(p, _mm256_blendv_epi8(o, v, in));
    }
}

using row_pass = void (*)(UInt32* line, const UInt8* filled, const UInt8* inner, int k0, int k1,
                          UInt32 colour, int bound, const cover_rule& rule);

// The coverage conversion of a canvas fill of one colour within rectangle r, straight in the
// tiles: each tile that holds filled pixels pinned once and its rows changed in place a byte of
// the bit set at a time by pass, each pixel as the rule gives it.
void cover_in_tiles(const Rect& r, UInt32 colour, int bound, const cover_rule& rule,
                    row_pass pass = cover_row) {
    IPictureDatabase* db = pb_picture->pd;
    const Rect tr = fill_totrect;
    const int h = pb_picture->height, w = pb_picture->width, n = fill_bitrowbytes;
    static_assert(kTileSize % 8 == 0, "a byte of the bit set lies in one tile");
    constexpr int kBytes = kTileSize / 8;
    // Per byte of a tile row, with a byte either side: the rows' and, the filled and inner bits,
    // and the columns that are edges whatever the bits (the limit's and the picture's sides).
    std::array<UInt8, kBytes + 2> both{};
    std::array<UInt8, kBytes> filled{}, inner{}, sides{};
    for (int ty = r.top / kTileSize; ty * kTileSize < r.bottom; ++ty) {
        const int y0 = std::max<int>(r.top, ty * kTileSize);
        const int y1 = std::min<int>(r.bottom, (ty + 1) * kTileSize);
        for (int tx = r.left / kTileSize; tx * kTileSize < r.right; ++tx) {
            const int x0 = std::max<int>(r.left, tx * kTileSize);
            const int x1 = std::min<int>(r.right, (tx + 1) * kTileSize);
            const int base = tx * kBytes, k0 = (x0 >> 3) - base, k1 = ((x1 - 1) >> 3) - base;
            const UInt8 first_mask = UInt8(0xFF >> (x0 & 7));
            const UInt8 last_mask = UInt8(0xFF << (7 - ((x1 - 1) & 7)));
            sides.fill(0xFF);
            for (const int px : {int(tr.left), tr.right - 1, 0, w - 1})
                if (px >= x0 && px < x1)
                    sides[size_t((px >> 3) - base)] &= UInt8(~(0x80 >> (px & 7)));
            ITile* t = nullptr;
            for (int y = y0; y < y1; ++y) {
                const UInt8* row = bit_row(y) + base;
                for (int k = k0; k <= k1; ++k) filled[size_t(k)] = row[k];
                filled[size_t(k0)] &= first_mask;
                filled[size_t(k1)] &= last_mask;
                UInt8 any = 0;
                for (int k = k0; k <= k1; ++k) any |= filled[size_t(k)];
                if (!any) continue;
                if (!t && !(t = db->HoldTile(tx, ty, true))) break;
                UInt32* line = t->RGetData() + (y - ty * kTileSize) * kTileSize - tx * kTileSize;
                if (!fill_antialias) {
                    inner = filled;
                } else if (y <= 0 || y >= h - 1 || y == tr.top || y == tr.bottom - 1) {
                    inner.fill(0);
                } else {
                    const UInt8 *above = bit_row(y - 1) + base, *below = bit_row(y + 1) + base;
                    for (int k = k0 - 1; k <= k1 + 1; ++k) {
                        const int j = base + k;  // the byte of the whole row
                        both[size_t(k + 1)] =
                            j < 0 || j >= n ? UInt8(0) : UInt8(above[k] & row[k] & below[k]);
                    }
                    for (int k = k0; k <= k1; ++k) {
                        const UInt8 a = both[size_t(k)], b = both[size_t(k + 1)],
                                    c = both[size_t(k + 2)];
                        inner[size_t(k)] = UInt8(filled[size_t(k)] & sides[size_t(k)] & b &
                                                 ((b << 1) | (c >> 7)) & ((b >> 1) | (a << 7)));
                    }
                }
                pass(line + 8 * base, filled.data(), inner.data(), k0, k1, colour, bound, rule);
            }
            if (t) t->Unpin();
        }
    }
}
#endif

}  // namespace

bool flat_fill_source(UInt32* colour) {
    if (fill_with == kFillWithGradient && fill_gradient.scan) return false;
    if (fill_with == kFillWithWeave && fill_weave_running()) return false;
    if ((fill_with == kFillWithPaperColour || fill_with == kFillWithPaperOnly) && pb_buffer) {
        *colour = pb_buffer->paper_color & 0xFFFFFF;
        return true;
    }
    if (fill_with == kFillWithClone && fill_clone_source && fill_clone_source() && pb_picture)
        return false;
    *colour = fill_pix & 0xFFFFFF;
    return true;
}

void fill_source_row(UInt32* out, int x, int y, int n) {
    if (UInt32 colour; flat_fill_source(&colour)) {
        std::fill(out, out + n, colour);
        return;
    }
    if (fill_with == kFillWithGradient && fill_gradient.scan) {
        fill_gradient.scan(out, SInt16(x), SInt16(y), SInt16(n));
        for (int i = 0; i < n; ++i) out[i] &= 0xFFFFFF;
        return;
    }
    if (fill_with == kFillWithWeave && fill_weave_running()) {
        fill_weave.get(SInt16(y), SInt16(x), SInt16(n), out);
        for (int i = 0; i < n; ++i) out[i] &= 0xFFFFFF;
        return;
    }
    std::fill(out, out + n, fill_pix & 0xFFFFFF);
    picture* clone = fill_clone_source();  // flat_fill_source found one
    const int row = y + (on_canvas() ? 0 : pb_picture->origin_v);
    const int col = x + (on_canvas() ? 0 : pb_picture->origin_h);
    if (fill_clone_get) {
        fill_clone_get(SInt16(row), SInt16(col), SInt16(n), out);
        for (int i = 0; i < n; ++i) out[i] &= 0xFFFFFF;
        return;
    }
    // The clone source's pixels at the same place of the document; where it does not reach,
    // the current colour.
    if (row < 0 || row >= clone->height) return;
    const int first = std::max(col, 0), last = std::min(col + n, int(clone->width));
    if (first >= last) return;
    RIP_pb_get(clone->pd, SInt16(row), SInt16(first), SInt16(last - first), out + (first - col));
    for (int i = first - col; i < last - col; ++i) out[i] &= 0xFFFFFF;
}

bool fillbitset() {
    if (!fill_bitset || !pb_picture) return false;
    std::vector<UInt32> buf(size_t(pb_picture->width) * 2);
    save_bucket_undo(fill_to_user_mask);
    fill_pix &= 0xFFFFFF;
#if RIP_BLEND_WIDE
    // One colour into the canvas: straight into the tiles, whole bytes of found bits at once.
    if (UInt32 colour; !fill_to_user_mask && on_canvas() && rip_blend::wide::gLevel >= 1 &&
                       flat_fill_source(&colour)) {
        cover_in_tiles(clamped_limit(fill_totrect), colour, 0, cover_rule{0, 0, false}, paint_row);
        return true;
    }
#endif
    for_runs([&](int y, int x, int n) {
        UInt32* run = buf.data();
        fill_source_row(run, x, y, n);
        if (fill_to_user_mask && fill_mds && fill_mds->mask) {
            for (int i = 0; i < n; ++i) run[i] = UInt32(luminance(run[i])) << 24;
            int mx = x, my = y;
            if (fill_mds->kind == kMaskLayerMask) {
                const Rect full = static_cast<layer_mask*>(fill_mds->mask)->GetFullRect();
                mx -= full.left;
                my -= full.top;
            }
            put_mask_span(fill_mds->mask, SInt16(my), SInt16(mx), SInt16(n), run, 3);
        } else if (!on_canvas() && search_visibility_mask) {
            RIP_pb_put(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), run);
        } else {
            RIP_pb_put_nomask(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), run);
        }
    });
    return true;
}

bool cel_fillbitset() {
    if (!fill_bitset || !pb_picture) return false;
    std::vector<UInt32> old(size_t(pb_picture->width)), src(size_t(pb_picture->width));
    save_bucket_undo(false);
    fill_pix &= 0xFFFFFF;
    const bool colour_only = on_canvas() || preserving();
    for_runs([&](int y, int x, int n) {
        RIP_pb_get(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), old.data());
        fill_source_row(src.data(), x, y, n);
        for (int i = 0; i < n; ++i) {
            const UInt32 w = old[size_t(i)] >> 24, c = src[size_t(i)];
            if (w == 255) {
                old[size_t(i)] = c & 0xFFFFFF;
                continue;
            }
            auto ch = [&](int shift) { return ((w * ((c >> shift) & 0xFF) * 257) >> 16) << shift; };
            old[size_t(i)] = ch(16) | ch(8) | ch(0);
        }
        if (colour_only)
            RIP_pb_put_nomask(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), old.data());
        else
            RIP_pb_put(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), old.data());
    });
    return true;
}

bool feather_fillbitset() {
    if (!fill_bitset || !pb_picture) return false;
    if (fill_antialias) grow_bitset_area();
    std::vector<UInt32> old(size_t(pb_picture->width)), src(size_t(pb_picture->width));
    save_bucket_undo(false);
    fill_pix &= 0xFFFFFF;
    const int T = fill_tolerance, F = fill_feather;
    const Rect tr = fill_totrect;
    const bool transparent_layer = !on_canvas() && search_visibility_mask;
    const bool as_searched = on_canvas();  // the search saw the colours as they are
    const int h = pb_picture->height, w = pb_picture->width;
    // A pixel is an edge when one of its eight neighbours is unset (outside the picture counts
    // as unset): the bits of this row and those above and below it, anded, must then be set at
    // x - 1, x and x + 1.
    std::vector<UInt8> column_and(size_t(fill_bitrowbytes) + 3, 0);  // room for 24-bit reads
    // Inner pixels within the tolerance are fully covered (D <= T, and D <= T + F): a summed
    // channel difference of at most 3 min(T, T + F) + 2.
    const int cover_bound = 3 * std::min(T, T + F) + 2;
    const cover_rule rule{T, F, transparent_layer};
#if RIP_BLEND_WIDE
    const bool wide = as_searched && !transparent_layer && rip_blend::wide::gLevel >= 1;
    if (UInt32 colour; wide && flat_fill_source(&colour)) {
        cover_in_tiles(clamped_limit(fill_totrect), colour, cover_bound, rule);
        return true;
    }
#endif
    for_runs([&](int y, int x, int n) {
        RIP_pb_get(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), old.data());
        fill_source_row(src.data(), x, y, n);
        if (fill_antialias) {
            const int first = std::max(x - 1, 0) / 8, last = std::min(x + n, w - 1) / 8;
            const bool inner_row = y > 0 && y < h - 1;
            const UInt8 *above = inner_row ? bit_row(y - 1) : nullptr, *row = bit_row(y),
                        *below = inner_row ? bit_row(y + 1) : nullptr;
            for (int j = first; j <= last; ++j)
                column_and[size_t(j)] = inner_row ? UInt8(above[j] & row[j] & below[j]) : 0;
        }
        const bool edge_row = fill_antialias && (y == tr.top || y == tr.bottom - 1);
        for (int i = 0; i < n; ++i) {
            const int px = x + i;
#if RIP_BLEND_WIDE
            // Eight at a time where all eight are inner: the and of the rows set at each one's
            // column and both beside it, away from the bounds and the picture's sides.
            if (wide && !edge_row && i + 8 <= n && px > tr.left && px + 8 < tr.right - 1 &&
                px >= 1 && px + 8 < w - 1) {
                bool inner = true;
                if (fill_antialias) {
                    const int k = (px - 1) >> 3;
                    const UInt32 w24 = UInt32(column_and[size_t(k)]) << 16 |
                                       UInt32(column_and[size_t(k) + 1]) << 8 |
                                       column_and[size_t(k) + 2];
                    const UInt32 ten = (w24 >> (14 - ((px - 1) & 7))) & 0x3FF;  // px - 1 on top
                    inner = ((ten & (ten >> 1) & (ten >> 2)) & 0xFF) == 0xFF;
                }
                if (inner && cover_8(old.data() + i, src.data() + i, seed_pix, cover_bound)) {
                    i += 7;
                    continue;
                }
            }
#endif
            const UInt32 o = old[size_t(i)];
            const int D = weighted_rgb_diff(as_searched ? o : sample_as_search(o), seed_pix);
            bool edge = false;
            if (fill_antialias) {
                edge = y == tr.top || y == tr.bottom - 1 || px == tr.left || px == tr.right - 1 ||
                       px == 0 || px == w - 1 || !tbit(column_and.data(), px - 1) ||
                       !tbit(column_and.data(), px) || !tbit(column_and.data(), px + 1);
            }
            old[size_t(i)] = rule.mixed(o, src[size_t(i)], D, edge);
        }
        if (transparent_layer)
            RIP_pb_put(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), old.data());
        else
            RIP_pb_put_nomask(pb_picture->pd, SInt16(y), SInt16(x), SInt16(n), old.data());
    });
    return true;
}

bool fill_targets_mask(const canvas* doc) {
    const mask_entry* e = doc ? doc->selected_mask : nullptr;
    return e && e->mask &&
           (e->kind == kMaskCanvasChannel || e->kind == kMaskLayerChannel ||
            e->kind == kMaskLayerMask);
}

bool choose_fill_mode(canvas* doc, bool immediate, bool* converted) {
    if (converted) *converted = false;
    if (!doc) return false;
    pb_buffer = doc;
    pb_picture = doc;
    bool rect = false;
    const bool selection = is_selection(doc, &rect);
    if (fill_targets_mask(doc)) {
        what_to_fill = selection ? (rect ? kFillMaskInRect : kFillMaskThroughSelection)
                                 : kFillColourRegion;
        return true;
    }
    if (is_floating(doc)) {
        if (doc->floating_picture->kind == kCruiserGroup) return false;
        if (doc->floating_picture->kind != kCruiserPicture) {
            if (!fill_commit_layer || !fill_commit_layer(doc, !immediate)) return false;
            if (!doc->floating_picture || doc->floating_picture->kind != kCruiserPicture)
                return false;
            if (converted) *converted = true;
        }
        auto* p = dynamic_cast<picture*>(doc->floating_picture);
        if (!p) return false;
        pb_picture = p;
    }
    if (layer_to_fill == 1)
        what_to_fill = kFillCel;
    else
        what_to_fill = selection ? (rect ? kFillRectSelection : kFillThroughSelection)
                                 : kFillColourRegion;
    return true;
}

namespace {

constexpr int kBusyCursor = 4, kNormalCursor = -1;

void alert_no_memory() {
    const auto& s = document_services();
    if (s.stop_message_alert) s.stop_message_alert(11);
}

// Closes the click's undo record and redraws area (pb_picture's coordinates).
// A point of pb_picture the fill reached: by the search's bits while they last, else the
// changed rectangle.
bool point_filled(Point p) {
    const Rect& r = fill_totrect;
    if (p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return false;
    if (!fill_bitset) return true;
    if (p.h < 0 || p.v < 0 || p.h >= pb_picture->width || p.v >= pb_picture->height) return false;
    return tbit(fill_bitset + long(p.v) * fill_bitrowbytes, p.h);
}

void tell_followers(const Rect& area) {
    if (fill_followers && pb_picture && !fill_to_user_mask) fill_followers(pb_picture, area, point_filled);
}

void complete(Rect area) {
    done_with_undo();
    pb_buffer->changed = true;
    if (!on_canvas()) {
        area.top = SInt16(area.top + pb_picture->origin_v);
        area.bottom = SInt16(area.bottom + pb_picture->origin_v);
        area.left = SInt16(area.left + pb_picture->origin_h);
        area.right = SInt16(area.right + pb_picture->origin_h);
        if (auto* l = dynamic_cast<layer*>(pb_picture); l && !preserving())
            recompute_mask_bounds(l, false);
    }
    const auto& s = document_services();
    if (s.inval_back) {
        s.inval_back(pb_buffer, on_canvas() ? nullptr : pb_picture, &area, true, true);
    } else if (s.invalidate_view) {
        const TKVRect r(area.left, area.top, area.right, area.bottom);
        s.invalidate_view(pb_buffer, &r);
    }
    // The fill is undoable now: Undo and what depends on the picture change with it.
    if (selection_services().menu_update) selection_services().menu_update();
}

bool gradient_source() { return fill_with == kFillWithGradient && fill_gradient.scan; }

// The gradient fitted to a fill of rectangle r of pb_picture: to r itself or, for a fill through
// the selection, to the selected part of it.
void fit_gradient(const Rect& r, bool to_selection) {
    if (!gradient_source()) return;
    totrect = r;
    fill_picture = pb_buffer;
    bitset = nullptr;
    if (to_selection && fill_gradient.fit_selection)
        fill_gradient.fit_selection();
    else if (!to_selection && fill_gradient.fit_rect)
        fill_gradient.fit_rect();
}

// The gradient fitted to the set bits of a seed fill: whole rows of the bit set, from column 0.
void fit_gradient_to_bits() {
    if (!gradient_source() || !fill_bitset) return;
    totrect = Rect{fill_totrect.top, 0, fill_totrect.bottom, pb_picture->width};
    bitset = fill_bitset + size_t(fill_totrect.top) * size_t(fill_bitrowbytes);
    bitrowbytes = fill_bitrowbytes;
    fill_picture = pb_picture;
    if (fill_gradient.fit_bitset) fill_gradient.fit_bitset();
    bitset = nullptr;
}

// A document rectangle in pb_picture's coordinates.
Rect in_picture(Rect r) {
    if (on_canvas()) return r;
    r.top = SInt16(r.top - pb_picture->origin_v), r.bottom = SInt16(r.bottom - pb_picture->origin_v);
    r.left = SInt16(r.left - pb_picture->origin_h), r.right = SInt16(r.right - pb_picture->origin_h);
    return r;
}

bool contains(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The fills of a whole area: the picture, through the selection, a rectangular selection's
// inside or outside, and the selected mask through the selection or inside its rectangle.
// The older decision by the selection's paths (document point dx, dy), for the fills through
// the selection: whether to fill, over the selection's bounds or the whole picture, inverted or
// not. A click on the wrong side of the paths, or with neither paths nor a pixel selection,
// fills nothing.
struct path_choice {
    bool fill = false;
    bool over_bounds = false;
    bool invert = false;
};
path_choice by_paths(canvas* doc, int dx, int dy) {
    const bool pixels = doc->selection_flags[kSelMaskWithoutPaths] != 0;
    const bool paths = doc->friskets.next && doc->friskets.next != &doc->friskets;
    const bool inside_mode = doc->selection_flags[kSelDrawModeInside] != 0;
    if (pixels) return {true, false, !inside_mode};
    if (!paths) return {};
    const long point[2] = {long(dx) * 65536, long(dy) * 65536};
    const bool in = pt_in_frisket_queue(point, &doc->friskets) != nullptr;
    if (inside_mode) return in ? path_choice{true, true, false} : path_choice{};
    return in ? path_choice{} : path_choice{true, false, true};
}

bool area_fill(SInt16 mode, int x, int y, bool use_mask_value) {
    canvas* doc = pb_buffer;
    const Rect whole{0, 0, doc->height, doc->width};
    const int dx = x + (on_canvas() ? 0 : pb_picture->origin_h);
    const int dy = y + (on_canvas() ? 0 : pb_picture->origin_v);
    UInt32 at = 0xFF000000u;
    if (contains(whole, dx, dy)) RIP_pb_get(doc->pd, SInt16(dy), SInt16(dx), 1, &at);
    const int m = int(at >> 24);
    bool rect = false;
    is_selection(doc, &rect);
    const Rect bounds = doc->mask_rect;  // the selection's bounds and, when rectangular, itself
    bool done = true;
    Rect area = in_picture(whole);
    switch (mode) {
        case kFillWholePicture:
            fit_gradient(area, false);
            done = fillselection(pb_picture, area, 1.0, kBucketUndoToken);
            break;
        case kFillThroughSelection:
            if (!use_mask_value) {
                const path_choice c = by_paths(doc, dx, dy);
                if (!c.fill) {
                    SysBeep(1);
                    return false;
                }
                if (c.over_bounds) area = in_picture(bounds);
                fit_gradient(area, c.over_bounds);
                done = fillfrisket(pb_picture, area, c.invert, 1.0, kBucketUndoToken);
                break;
            }
            if (m < 128) area = in_picture(bounds);
            fit_gradient(area, m < 128);
            done = fillfrisket(pb_picture, area, m >= 128, 1.0, kBucketUndoToken);
            break;
        case kFillRectSelection:
            if (!rect) {
                fit_gradient(area, false);
                done = fillselection(pb_picture, area, 1.0, kBucketUndoToken);
            } else if (contains(bounds, dx, dy)) {
                area = in_picture(bounds);
                fit_gradient(area, false);
                done = fillselection(pb_picture, area, 1.0, kBucketUndoToken);
            } else {
                fit_gradient(area, false);
                fill_totrect = area;
                done = filloutsideselection(in_picture(bounds));
            }
            break;
        case kFillMaskThroughSelection:
            if (!use_mask_value) {
                const path_choice c = by_paths(doc, dx, dy);
                if (!c.fill) {
                    SysBeep(1);
                    return false;
                }
                if (c.over_bounds) area = in_picture(bounds);
            } else if (m >= 128) {
                return false;
            } else {
                area = in_picture(bounds);
            }
            fit_gradient(area, true);
            done = fillmask(pb_picture, area, 1.0, kBucketUndoToken, true);
            area = in_picture(area);
            break;
        case kFillMaskInRect:
            if (!rect || !contains(bounds, dx, dy)) return false;
            area = in_picture(bounds);
            fit_gradient(area, false);
            done = fillmask(pb_picture, area, 1.0, kBucketUndoToken, false);
            area = in_picture(area);
            break;
        default: return false;
    }
    fill_totrect = area;
    if (!done) {
        alert_no_memory();
        return false;
    }
    tell_followers(area);
    complete(area);
    return true;
}

}  // namespace

bool fillmain(int x, int y, bool use_mask_value) {
    if (!pb_picture || !pb_buffer) return false;
    const bool to_mask = fill_targets_mask(pb_buffer);
    fill_to_user_mask = to_mask;
    fill_mds = to_mask ? pb_buffer->selected_mask : nullptr;
    gseedx = SInt16(x);
    gseedy = SInt16(y);
    // The busy cursor while the click works, the normal one however it ends.
    struct busy_cursor {
        busy_cursor() { set_cursor(kBusyCursor); }
        ~busy_cursor() { set_cursor(kNormalCursor); }
        static void set_cursor(int id) {
            if (document_services().set_cursor) document_services().set_cursor(id);
        }
    } const busy;
    fill_pix &= 0xFFFFFF;
    x = std::clamp(x, 0, pb_picture->width - 1);
    y = std::clamp(y, 0, pb_picture->height - 1);
    if (fill_with == kFillWithClone && !(fill_clone_source && fill_clone_source())) {
        const auto& s = document_services();
        if (s.stop_message_alert) s.stop_message_alert(kNoCloneSourceAlert);
        return false;
    }
    // The weave's pattern starts at the picture's corner.
    const FillWeaveScope weave(Rect{0, 0, SInt16(pb_picture->height), SInt16(pb_picture->width)});
    SInt16 mode = what_to_fill;
    // A mask mode without a mask fills the colour region under the click.
    if ((mode == kFillMaskThroughSelection || mode == kFillMaskInRect) && !to_mask)
        mode = kFillColourRegion;
    if (mode != kFillColourRegion && mode != kFillCel) return area_fill(mode, x, y, use_mask_value);
    match_type = mode == kFillCel ? kMatchLuminance
                 : (fill_tolerance || fill_feather || fill_antialias) ? kMatchTolerance
                                                                      : kMatchExact;
    if (!zerobitset()) {
        alert_no_memory();
        return false;
    }
    if (mode == kFillCel)
        seed_fill_search(x, y);
    else
        flood_search(x, y);
    fit_gradient_to_bits();
    bool done;
    if (fill_to_user_mask)
        done = fillbitset();
    else if (mode == kFillCel)
        done = cel_fillbitset();
    else if (fill_antialias || fill_feather)
        done = feather_fillbitset();
    else
        done = fillbitset();
    const Rect area = fill_totrect;
    if (done) tell_followers(area);
    disposebitset();
    // The search's stack ran out: the part found stands, and the user hears that it stopped.
    if (fill_incomplete) SysBeep(1);
    if (!done) {
        alert_no_memory();
        return false;
    }
    complete(area);
    return true;
}
