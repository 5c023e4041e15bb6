#include "effects/elements/DropShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/elements/ElementStrings.h"
#include "effects/frame/EffectFrame.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

#if LUMIVAR_SHADOW_WIDE
#include <immintrin.h>
#endif

namespace {

DropShadowServices gServices;
DropShadowSettings gSettings;

constexpr SInt32 kTokenLength = 28;
constexpr double kPi = 3.141592653589793;

short floor_short(double v) { return short(std::clamp(std::floor(v), -32768.0, 32767.0)); }

// sums[x] = the sum over spans of last[x] - first[x] (ends holds each span's first and last
// running sums, kept modulo 2^16: a span's sum, at most 255 × its count, fits, so the
// difference is exact). The spans of a group (group_ends: one past each group's last span, at
// most four spans whose counts sum to at most 257) add in 16 bits without wrapping and widen
// into the 32-bit sums once, so the sums are read and written once a group. Inlined into a
// form for each vector unit below: integer sums, the same on each.
[[gnu::always_inline]] inline void add_span_sums_in(const UInt16* const* ends,
                                                    const size_t* group_ends, size_t groups, int W,
                                                    UInt32* sums) {
    std::fill(sums, sums + W, 0u);
    size_t i = 0;
    for (size_t g = 0; g < groups; i = group_ends[g++]) {
        const UInt16* const* e = ends + 2 * i;
        switch (group_ends[g] - i) {
            case 4:
                for (int x = 0; x < W; ++x)
                    sums[x] += UInt16(UInt16(e[1][x] - e[0][x]) + UInt16(e[3][x] - e[2][x]) +
                                      UInt16(e[5][x] - e[4][x]) + UInt16(e[7][x] - e[6][x]));
                break;
            case 3:
                for (int x = 0; x < W; ++x)
                    sums[x] += UInt16(UInt16(e[1][x] - e[0][x]) + UInt16(e[3][x] - e[2][x]) +
                                      UInt16(e[5][x] - e[4][x]));
                break;
            case 2:
                for (int x = 0; x < W; ++x)
                    sums[x] += UInt16(UInt16(e[1][x] - e[0][x]) + UInt16(e[3][x] - e[2][x]));
                break;
            default:
                for (int x = 0; x < W; ++x) sums[x] += UInt16(e[1][x] - e[0][x]);
                break;
        }
    }
}

void add_span_sums_plain(const UInt16* const* ends, const size_t* group_ends, size_t groups, int W,
                         UInt32* sums) {
    add_span_sums_in(ends, group_ends, groups, W, sums);
}

#if LUMIVAR_SHADOW_WIDE
[[gnu::target("avx2")]] void add_span_sums_16(const UInt16* const* ends, const size_t* group_ends,
                                              size_t groups, int W, UInt32* sums) {
    add_span_sums_in(ends, group_ends, groups, W, sums);
}

// 32 lanes in 512-bit registers, asked for by name: the compiler keeps to 256 bits otherwise. The
// groups stay outside the pixels here too: each group reads its eight ring lines front to back.
[[gnu::target("avx512f,avx512bw,prefer-vector-width=512")]] void add_span_sums_32(
    const UInt16* const* ends, const size_t* group_ends, size_t groups, int W, UInt32* sums) {
    add_span_sums_in(ends, group_ends, groups, W, sums);
}
#endif

void add_span_sums(const UInt16* const* ends, const size_t* group_ends, size_t groups, int W,
                   UInt32* sums) {
#if LUMIVAR_SHADOW_WIDE
    if (gShadowLanes >= 32) return add_span_sums_32(ends, group_ends, groups, W, sums);
    if (gShadowLanes >= 16) return add_span_sums_16(ends, group_ends, groups, W, sums);
#endif
    add_span_sums_plain(ends, group_ends, groups, W, sums);
}

// out[x] = centre[x]'s colour bytes under the rounded mean ((acc[x] + half) × reciprocal) >>
// shift as its mask byte; 32 × 32-bit products (both factors fit 32 bits), vector lanes.
LUMIVAR_AVX2_CLONES void put_means(const UInt32* centre, const UInt32* acc, int W, UInt32 half,
                                   UInt32 reciprocal, int shift, UInt32* out) {
    for (int x = 0; x < W; ++x)
        out[x] = (centre[x] & 0x00FFFFFFu) |
                 UInt32((UInt64(UInt32(acc[x] + half)) * UInt64(reciprocal)) >> shift) << 24;
}

// to[i + 1] = to[i] + the mask byte of from[i] modulo 2^16, to[0] = 0.
void running_sums_plain(const UInt32* from, int n, UInt16* to) {
    UInt16 sum = 0;
    to[0] = 0;
    for (int i = 0; i < n; ++i) to[i + 1] = sum = UInt16(sum + (from[i] >> 24));
}

#if LUMIVAR_SHADOW_WIDE
// g++ 12's 512-bit intrinsics start their results from a register left unset on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same sums 32 at a time: each block's own running sums in five shifted adds (sums modulo
// 2^16 in any order are the same), then the blocks before it added, so only that last add waits
// on the block before; the pixels left one at a time.
[[gnu::target("avx512f,avx512bw")]] void running_sums_32(const UInt32* from, int n, UInt16* to) {
    to[0] = 0;
    __m512i carry = _mm512_setzero_si512();
    const __m512i lane =
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                         12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i last = _mm512_set1_epi16(31);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a =
            _mm512_cvtepi32_epi16(_mm512_srli_epi32(_mm512_loadu_si512(from + i), 24));
        const __m256i b =
            _mm512_cvtepi32_epi16(_mm512_srli_epi32(_mm512_loadu_si512(from + i + 16), 24));
        __m512i v = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
        for (int k = 1; k < 32; k *= 2) {
            const __mmask32 from_k = ~__mmask32(0) << k;
            v = _mm512_add_epi16(
                v, _mm512_maskz_permutexvar_epi16(
                       from_k, _mm512_sub_epi16(lane, _mm512_set1_epi16(short(k))), v));
        }
        v = _mm512_add_epi16(v, carry);
        _mm512_storeu_si512(to + i + 1, v);
        carry = _mm512_permutexvar_epi16(last, v);
    }
    UInt16 sum = to[i];
    for (; i < n; ++i) to[i + 1] = sum = UInt16(sum + (from[i] >> 24));
}
#pragma GCC diagnostic pop
#endif

void running_sums(const UInt32* from, int n, UInt16* to) {
#if LUMIVAR_SHADOW_WIDE
    if (gShadowLanes >= 32) return running_sums_32(from, n, to);
#endif
    running_sums_plain(from, n, to);
}

}  // namespace

#if LUMIVAR_SHADOW_WIDE
int gShadowLanes = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 32;
    return __builtin_cpu_supports("avx2") ? 16 : 0;
}();
#else
int gShadowLanes = 0;
#endif

DropShadowSettings& drop_shadow_settings() { return gSettings; }

void install_drop_shadow_services(const DropShadowServices* s) { gServices = s ? *s : DropShadowServices{}; }

std::vector<ShadowSpan> shadow_kernel(float radius, float angle, float thinness, long* total) {
    std::vector<ShadowSpan> rows;
    *total = 0;
    const double R = std::clamp<double>(radius, 0.0, kMostShadowRadius);
    const double t = std::clamp<double>(thinness, 0.01, 1.0);
    const double s = std::sin(double(angle)), c = std::cos(double(angle));
    const double A = c * c + (s / t) * (s / t);
    if (!(A > 0)) return rows;
    const double m = c * s * (1.0 - 1.0 / (t * t)) / A;
    const int n = int(std::floor(R));
    for (int u = -n; u <= n; ++u) {
        const double v = R * R / A - double(u) * u / (t * t * A * A);
        if (v < 0) continue;
        const double r = std::sqrt(v);
        const short lo = floor_short(m * u - r), hi = floor_short(m * u + r);
        rows.push_back({short(u), lo, short(hi - lo + 1)});
        *total += hi - lo + 1;
    }
    return rows;
}

SInt16 compute_shadow_sidebearing(float radius, float angle, float thinness, Rect* out) {
    long total = 0;
    const std::vector<ShadowSpan> rows = shadow_kernel(radius, angle, thinness, &total);
    if (rows.empty()) return 0;
    Rect r{rows.front().u, rows.front().lo, short(rows.back().u + 1), short(rows.front().lo + rows.front().count)};
    for (const ShadowSpan& k : rows) {
        r.left = std::min(r.left, k.lo);
        r.right = std::max(r.right, short(k.lo + k.count));
    }
    *out = r;
    return SInt16(std::min<long>(total, 32767));
}

void xpb_get(picture* p, short row, short column, short count, UInt32* out, UInt32 clear) {
    if (count <= 0) return;
    std::fill(out, out + count, clear);
    if (!p || p->height <= 0 || p->width <= 0) return;
    row = std::clamp<short>(row, 0, short(p->height - 1));
    const int first = std::max<int>(column, 0), last = std::min<int>(column + count, p->width);
    if (last > first) RIP_pb_get(p->pd, row, short(first), short(last - first), out + (first - column));
}

bool motion_blur_mask(picture* p, const Rect& rect, float radius, float angle, float thinness, UInt32 clear) {
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    if (!p || W <= 0 || H <= 0) return true;
    long total = 0;
    const std::vector<ShadowSpan> spans = shadow_kernel(radius, angle, thinness, &total);
    if (spans.empty() || total <= 0) return true;
    const short F = spans.front().u, G = spans.back().u;
    short lmin = spans.front().lo, hmax = short(spans.front().lo + spans.front().count - 1);
    for (const ShadowSpan& k : spans) {
        lmin = std::min(lmin, k.lo);
        hmax = std::max(hmax, short(k.lo + k.count - 1));
    }
    // The rounded mean (sum + total / 2) / total as a multiply and shift, exact for every
    // numerator below 2^bits (sums are at most 255 × total): with 2^(shift - bits) ≥ total
    // and reciprocal = ⌈2^shift / total⌉ the product's error stays below one step.
    const UInt32 half = UInt32(total / 2);
    int bits = 1, log_total = 0;
    while ((UInt64(1) << bits) <= UInt64(255) * UInt64(total) + half) ++bits;
    while ((UInt64(1) << log_total) < UInt64(total)) ++log_total;
    const int shift = bits + log_total;
    // Below 2^26 for the largest kernel, so the product is a 32 × 32-bit one, in vector lanes.
    const UInt32 reciprocal = UInt32(((UInt64(1) << shift) + UInt64(total) - 1) / UInt64(total));
    const int K = G - F + 1;
    const int N = W + hmax - lmin + 1;
    // The ring of source rows, one per kernel row, each with the running sums of its mask bytes
    // modulo 2^16 (made once, used by every output row the line reaches): a span's sum, below
    // 2^16, is the difference of two of them, so each output row costs a few operations per
    // kernel row and pixel, on half the memory 32-bit sums would take.
    std::vector<std::vector<UInt32>> ring;
    std::vector<std::vector<UInt16>> prefix;
    std::vector<UInt32> out;
    std::vector<UInt32> sums;
    std::vector<const UInt16*> ends;
    std::vector<size_t> group_ends;
    try {
        ends.resize(2 * spans.size());
        for (size_t i = 0, first = 0, counted = 0; i < spans.size(); ++i) {
            counted += size_t(spans[i].count);
            if (counted > 257 || i - first == 4) {
                group_ends.push_back(i);
                first = i;
                counted = size_t(spans[i].count);
            }
        }
        group_ends.push_back(spans.size());
        ring.assign(size_t(K), std::vector<UInt32>(size_t(N)));
        prefix.assign(size_t(K), std::vector<UInt16>(size_t(N) + 1));
        out.resize(size_t(W));
        sums.resize(size_t(W));
    } catch (const std::bad_alloc&) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
        return false;
    }
    auto fill = [&](int k, int row) {
        xpb_get(p, short(row), short(rect.left + lmin), short(N), ring[size_t(k)].data(), clear);
        running_sums(ring[size_t(k)].data(), N, prefix[size_t(k)].data());
    };
    const DocumentServices& ds = document_services();
    if (ds.wk_start) {
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, 1, 188);
        ds.wk_start(title);
    }
    for (int k = 0; k < K; ++k) fill(k, rect.top + F + k);
    int s = 0;
    bool stopped = false;
    for (int y = rect.top; y < rect.bottom && !stopped; ++y) {
        // The span's row is the ring line of its offset; its window starts at lo.
        for (size_t i = 0; i < spans.size(); ++i) {
            const ShadowSpan& k = spans[i];
            ends[2 * i] = prefix[size_t((s + k.u - F) % K)].data() + (k.lo - lmin);
            ends[2 * i + 1] = ends[2 * i] + k.count;
        }
        add_span_sums(ends.data(), group_ends.data(), group_ends.size(), W, sums.data());
        put_means(ring[size_t((s - F) % K)].data() - lmin, sums.data(), W, half, reciprocal, shift,
                  out.data());
        RIP_pb_put(p->pd, short(y), rect.left, short(W), out.data());
        // Every row read from now on lies below the rows written so far.
        fill(s, y + G + 1);
        s = (s + 1) % K;
        stopped = ds.wk_fraction && ds.wk_fraction(float(y - rect.top + 1) / float(H));
    }
    if (ds.wk_done) ds.wk_done();
    return !stopped;
}

namespace {

TKVStringUTF8 element_string(short index) {
    Str255 s;
    s[0] = 0;
    GetIndString(s, kElementStrings, index);
    return TKVStringUTF8(ConstStringPtr(s));
}

void alert(short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(kElementStrings, index);
}

}  // namespace

layer* make_shadow_layer(layer* l, const DropShadowSettings& set) {
    if (!l) return nullptr;
    Rect S{0, 0, 0, 0};
    if (compute_shadow_sidebearing(set.radius, set.angle, set.thinness, &S) == 0) S = {0, 0, 1, 1};
    const Rect& b = l->bounds;
    const int lh = b.bottom - b.top, lw = b.right - b.left;
    const int h = lh + S.bottom - S.top, w = lw + S.right - S.left;
    if (lh <= 0 || lw <= 0 || h > kMaxPictureSide || w > kMaxPictureSide) return nullptr;
    const bool inverted = l->layer_flags[kLayerOwnMaskInverted] != 0;
    // The clear value of the layer's own sense of its mask byte.
    const UInt32 clear = inverted ? 0x00000000u : 0xFF000000u;
    layer* sh = make_picture_scrap(short(h), short(w), clear);
    if (!sh) return nullptr;
    std::vector<UInt32> row;
    try {
        row.resize(size_t(lw));
    } catch (const std::bad_alloc&) {
        dispose_picture_scrap(sh);
        return nullptr;
    }
    const bool own_mask = l->layer_flags[kLayerOwnMaskUsed] != 0;
    const UInt32 covered = inverted ? 0xFF000000u : 0x00000000u;
    for (int i = 0; i < lh; ++i) {
        xpb_get(l, short(b.top + i - l->origin_v), short(b.left - l->origin_h), short(lw), row.data(), clear);
        for (UInt32& px : row) px = own_mask ? px & 0xFF000000u : covered;
        RIP_pb_put(sh->pd, short(i - S.top), short(-S.left), short(lw), row.data());
    }
    if (!motion_blur_mask(sh, Rect{0, 0, short(h), short(w)}, set.radius, set.angle, set.thinness, clear)) {
        aborted = false;
        dispose_picture_scrap(sh);
        return nullptr;
    }
    // Offsets from a script may be as large as the numbers go: the bounds keep within them,
    // the shadow's size kept.
    const int top = std::clamp(b.top + S.top + set.dy, -32768, 32767 - h);
    const int left = std::clamp(b.left + S.left + set.dx, -32768, 32767 - w);
    sh->bounds = {short(top), short(left), short(top + h), short(left + w)};
    sh->origin_h = short(sh->bounds.left - sh->data_left);
    sh->origin_v = short(sh->bounds.top - sh->data_top);
    sh->selected = 0;
    sh->layer_flags[kLayerOwnMaskUsed] = 1;
    sh->layer_flags[kLayerOwnMaskInverted] = inverted ? 1 : 0;
    sh->opacity = set.opacity;
    sh->mask_rect = sh->bounds;
    sh->name = element_string(kShadowLayerName);
    return sh;
}

namespace {

Rect joined(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

// l replaced in its list by a group holding its shadow beneath it, each step recorded in the
// open record; with collapse the group is then merged into one layer in its place.
bool create_drop_shadow(canvas* doc, layer* l) {
    layer* sh = make_shadow_layer(l, gSettings);
    if (!sh) return false;
    inval_picture_rect(doc, &sh->bounds);
    // The group's name: the format's %s filled with the layer's.
    std::string cut(element_string(kShadowGroupName).StrGet());
    const size_t at = cut.find("%s");
    if (at != std::string::npos) cut.replace(at, 2, l->name.StrGet());
    if (cut.size() > 32) cut.resize(32);
    const Rect none{0, 0, 0, 0};
    cruiser_group* g = make_empty_cruiser_group(&none, TKVStringUTF8(cut.c_str()));
    if (!g) {
        alert(kShadowNotRecorded);
        dispose_picture_scrap(sh);
        return false;
    }
    const bool current = doc->floating_picture == l;
    g->selected = l->selected;
    l->selected = 0;
    if (current) inval_floating_selection(doc, l);
    g->nest_level = l->nest_level;
    insqueue(&l->link, &g->link);
    add_undo_insert(g, nullptr, doc);
    add_undo_move(l);
    remqueue(&l->link);
    l->link = {nullptr, nullptr};
    g->AppendChild(l);
    l->nest_level = sh->nest_level = short(g->nest_level + 1);
    insqueue(&g->children, &sh->link);
    add_undo_insert(sh, nullptr, doc);
    g->bounds = joined(l->bounds, sh->bounds);
    g->origin_h = g->bounds.left, g->origin_v = g->bounds.top;
    compute_group_rect(g);
    if (current) set_floating_picture(doc, g);
    inval_picture_rect(doc, &g->bounds);
    inval_floating_selection(doc, g);
    doc->changed = true;
    mask_list_reset();
    redo_flo_list();
    if (!gSettings.collapse) return true;
    layer* merged = flatten_group(g);
    if (!merged) {
        alert(kShadowNotRecorded);
        return true;  // the group stays, as recorded
    }
    merged->name = l->name;
    merged->selected = g->selected;
    merged->nest_level = g->nest_level;
    insqueue(&g->link, &merged->link);
    add_undo_insert(merged, nullptr, doc);
    if (current) set_floating_picture(doc, nullptr);
    g->selected = 0;
    add_undo_delete(g, nullptr);
    redo_flo_list();
    return true;
}

bool needs_commit(cruiser* c) {
    const auto* image = dynamic_cast<layer*>(c);
    return c->kind != kCruiserGroup && (c->kind != kCruiserPicture || !image || image->ref_kind != 0);
}

// The members of a group in list order, taken before any of them is replaced.
std::vector<cruiser*> members(cruiser_group* g) {
    std::vector<cruiser*> out;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

// Commits a layer that is not plain pixels (asking first when ask); its replacement, or null
// when it stays as it was.
cruiser* commit_one(canvas* doc, cruiser* item, bool ask) {
    if (!needs_commit(item)) return item;
    const bool current = doc->floating_picture == item;
    queue* before = item->link.previous;
    if (!effect_services().commit_layer || !effect_services().commit_layer(item, ask)) return nullptr;
    cruiser* now = current ? doc->floating_picture : (before ? cruiser::FromLink(before->next) : nullptr);
    return now && !needs_commit(now) ? now : nullptr;
}

// Commits every member of a group in list order, unasked, noting each layer ready for its
// shadow; false at the first that stays as it was (those after it are left alone).
bool commit_members(canvas* doc, cruiser_group* g, std::vector<cruiser*>* ready) {
    for (cruiser* c : members(g)) {
        if (c->kind == kCruiserGroup) {
            if (!commit_members(doc, static_cast<cruiser_group*>(c), ready)) return false;
            continue;
        }
        cruiser* now = commit_one(doc, c, false);
        if (!now) return false;
        ready->push_back(now);
    }
    return true;
}

// Shadows the members of a group in list order; false at the first layer that is not ready or
// whose shadow fails, the shadows made before it staying.
bool shadow_members(canvas* doc, cruiser_group* g, const std::vector<cruiser*>& ready) {
    bool made = true;
    for (cruiser* c : members(g)) {
        if (c->kind == kCruiserGroup) made = shadow_members(doc, static_cast<cruiser_group*>(c), ready);
        else
            made = std::find(ready.begin(), ready.end(), c) != ready.end() &&
                   create_drop_shadow(doc, static_cast<layer*>(c));
        if (!made) break;
    }
    // The bounds follow the shadows made, also when the run stopped.
    compute_group_rect(g);
    if (doc->floating_picture == g) inval_floating_selection(doc, g);
    return made;
}

}  // namespace

bool drop_shadow_proc(canvas* doc, cruiser* item, bool ask) {
    if (!doc || !item || !item->link.next) return false;
    // Commits are undo steps of their own, made before the shadows' record opens. A group is
    // asked about once, its members then committed unasked; a member that stays as it was ends
    // the run there.
    std::vector<cruiser*> ready;
    bool committed = true;
    if (item->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(item);
        if (ask && group_needs_commit(g) && !(effect_services().commit_all && effect_services().commit_all(g)))
            return false;
        committed = commit_members(doc, g, &ready);
    } else {
        item = commit_one(doc, item, ask);
        if (!item) return false;
    }
    if (!init_operations_undo(kDropShadowToken, doc)) {
        alert(kShadowNotRecorded);
        return false;
    }
    const bool made = item->kind == kCruiserGroup
                          ? shadow_members(doc, static_cast<cruiser_group*>(item), ready)
                          : create_drop_shadow(doc, static_cast<layer*>(item));
    done_with_undo();
    if (effect_services().menu_update) effect_services().menu_update();
    return made && committed;
}

void do_create_drop_shadow() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area || !doc->floating_picture) return;
    if (!gServices.dialog || !gServices.dialog(&gSettings)) return;
    if (drop_shadow_proc(doc, doc->floating_picture, true)) rec_create_drop_shadow();
}

namespace {

void write_token(session_channel* c, const DropShadowSettings& s) {
    const token_writer w{c};
    w.header(kDropShadowToken, kTokenLength);
    w.s16(s.dx);
    w.s16(s.dy);
    w.s16(s.collapse ? 1 : 0);
    w.s16(SInt16(s.opacity));
    for (float v : {s.radius, s.angle, s.thinness}) w.put(&v, 4, kElementFraction);
}

bool read_token(session_channel* c, token_header* h, DropShadowSettings* s) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    SInt16 v[4];
    for (SInt16& x : v)
        if (session_get_bytes(c, reinterpret_cast<char*>(&x), 2, kElementShorts) != 0) return false;
    float f[3];
    for (float& x : f)
        if (session_get_bytes(c, reinterpret_cast<char*>(&x), 4, kElementFraction) != 0) return false;
    s->dx = v[0], s->dy = v[1], s->collapse = v[2] != 0, s->opacity = UInt16(v[3]);
    s->radius = f[0], s->angle = f[1], s->thinness = f[2];
    return true;
}

}  // namespace

void rec_create_drop_shadow() { write_token(nullptr, gSettings); }

bool proc_create_drop_shadow(short mode, session_channel* c, token_header* h, char** text, bool) {
    DropShadowSettings s;
    switch (mode) {
        case kScriptRegister:
            register_keyword("create_drop_shadow", proc_create_drop_shadow);
            register_token(kDropShadowToken, proc_create_drop_shadow, kTokenNeedsDocument | kTokenNeedsLayer);
            return true;
        case kScriptTextToToken: {
            short dx = 0, dy = 0, collapse = 0;
            double opacity = 0;
            if (!text || !kw_short(text, "dx", &dx, -32767, 32767) || !kw_short(text, "dy", &dy, -32767, 32767) ||
                !kw_short(text, "collapse", &collapse, 0, 1) || !kw_double(text, "opacity", &opacity, 0, 1) ||
                !kw_float(text, "radius", &s.radius, 0, 1000) ||
                !kw_float(text, "angle", &s.angle, 0, float(2 * kPi)) ||
                !kw_float(text, "thinness", &s.thinness, 0.01f, 1.0f) || !assure_eol(text))
                return false;
            s.dx = dx, s.dy = dy, s.collapse = collapse != 0;
            s.opacity = UInt16(std::min(65535L, long(opacity * 65536 + 0.5)));
            write_token(c, s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(c, h, &s)) return false;
            char line[200];
            std::snprintf(line, sizeof line,
                          "create_drop_shadow dx %d dy %d collapse %d opacity %5.3f radius %6.3f angle %7.2f "
                          "thinness %5.3f\n",
                          s.dx, s.dy, s.collapse ? 1 : 0, s.opacity / 65536.0, double(s.radius), double(s.angle),
                          double(s.thinness));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_token(c, h, &s)) return false;
            // A played radius keeps to the dialog's range, for which the blur's ring is sized.
            s.radius = std::isfinite(s.radius) ? std::clamp(s.radius, 0.0f, kMostShadowRadius) : 0.0f;
            s.angle = std::isfinite(s.angle) ? s.angle : 0.0f;
            s.thinness = std::isfinite(s.thinness) ? std::clamp(s.thinness, 0.01f, 1.0f) : 1.0f;
            gSettings = s;
            canvas* doc = canvas::main_buffer;
            if (doc && doc->floating_picture && drop_shadow_proc(doc, doc->floating_picture, false))
                rec_create_drop_shadow();
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // The offsets unbounded (minimum above maximum), then the switch, the opacity and
            // the blur's three reals.
            add_sl_short(259, get_session_offset(c), 1, 0);
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            add_sl_short(260, get_session_offset(c), 1, 0);
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            add_sl_check_box(261, get_session_offset(c));
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            add_sl_slider_ushort(262, get_session_offset(c), 0, 65535, 16, 1);
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            add_sl_slider_float(263, get_session_offset(c), 0, 1000, 0.5f, 0);
            if (session_get_bytes(c, nullptr, 4, kElementFraction) != 0) return false;
            add_sl_slider_float(264, get_session_offset(c), 0, float(2 * kPi), float(kPi / 180), 5);
            if (session_get_bytes(c, nullptr, 4, kElementFraction) != 0) return false;
            add_sl_slider_float(265, get_session_offset(c), 0.01f, 1, 0.01f, 0);
            return session_get_bytes(c, nullptr, 4, kElementFraction) == 0;
        }
        default: return true;
    }
}

void install_drop_shadow() { install_effect_script(proc_create_drop_shadow); }
