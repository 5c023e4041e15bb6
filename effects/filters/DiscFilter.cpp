#include "effects/filters/DiscFilter.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/HeldTileRow.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

enum class Target { Colour, MaskByte, Channel };
// What a kernel row sums: the three colour bytes, one byte, or the colour bytes weighted by
// the transparency (255 - byte 3) or by byte 3 itself.
enum class Sums { Colours, OneByte, Weighted, WeightedInverted };

struct Span {
    short start = 0, length = 0;
    const UInt32* cursor = nullptr;
    SInt64 weight = 0, s2 = 0, s1 = 0, s0 = 0;
};

struct Filter {
    short kind = 0;
    Target target = Target::Colour;
    Sums sums = Sums::Colours;
    int byte = 0;  // of OneByte and of the high-pass and sharpen rules
    bool hsl = false;  // colour high-pass and sharpen act on lightness
    bool keep_alpha = false;
    SInt64 n = 1;      // kernel pixels
    SInt32 h_amount = 0, s_amount = 0;
    bool changed = true;
    UInt32 last = 0;
};

// The sums of one kind, chosen once per row so that the per-pixel loop has no choice to make.
template <Sums kind>
inline void add(Span& s, UInt32 w, int byte, int sign) {
    if constexpr (kind == Sums::Colours) {
        s.s2 += sign * SInt64(w >> 16 & 0xFF);
        s.s1 += sign * SInt64(w >> 8 & 0xFF);
        s.s0 += sign * SInt64(w & 0xFF);
    } else if constexpr (kind == Sums::OneByte) {
        s.s2 += sign * SInt64(w >> (8 * byte) & 0xFF);
    } else {
        const SInt64 t = SInt64(w >> 24);
        const SInt64 wt = kind == Sums::Weighted ? 255 - t : t;
        s.weight += sign * wt;
        s.s2 += sign * wt * SInt64(w >> 16 & 0xFF);
        s.s1 += sign * wt * SInt64(w >> 8 & 0xFF);
        s.s0 += sign * wt * SInt64(w & 0xFF);
    }
}

template <Sums kind>
inline UInt32 relevant(UInt32 w, int byte) {
    if constexpr (kind == Sums::OneByte) return w >> (8 * byte) & 0xFF;
    else if constexpr (kind == Sums::Colours) return w & 0xFFFFFF;
    else return w;
}

template <Sums kind>
void set_up(Span& s, int byte) {
    s.weight = s.s2 = s.s1 = s.s0 = 0;
    for (short i = 0; i < s.length; ++i) add<kind>(s, s.cursor[i], byte, 1);
}

SInt64 average(SInt64 sum, SInt64 n) { return (sum + n / 2) / n; }
UInt32 clamp_byte(SInt64 v) { return UInt32(std::clamp<SInt64>(v, 0, 255)); }

// The output word for the centre word from the spans' sums; then every span slides one word.
template <Sums kind>
UInt32 span_output(std::vector<Span>& spans, UInt32 centre, Filter& f) {
    UInt32 out = 0;
    if constexpr (kind == Sums::Weighted || kind == Sums::WeightedInverted) {
        SInt64 W = 0, s2 = 0, s1 = 0, s0 = 0;
        for (const Span& s : spans) W += s.weight, s2 += s.s2, s1 += s.s1, s0 += s.s0;
        if (W == 0) out = f.sums == Sums::Weighted ? 0xFF000000u : 0u;
        else {
            const UInt32 t = f.sums == Sums::Weighted ? UInt32(255 - average(W, f.n)) : UInt32(average(W, f.n));
            out = clamp_byte(t) << 24 | clamp_byte(average(s2, W)) << 16 | clamp_byte(average(s1, W)) << 8 |
                  clamp_byte(average(s0, W));
        }
        if (f.keep_alpha) out = (out & 0xFFFFFFu) | (centre & 0xFF000000u);
        f.changed = true;
    } else {
        if (f.changed) {
            SInt64 s2 = 0, s1 = 0, s0 = 0;
            for (const Span& s : spans) s2 += s.s2, s1 += s.s1, s0 += s.s0;
            f.last = f.sums == Sums::Colours
                         ? clamp_byte(average(s2, f.n)) << 16 | clamp_byte(average(s1, f.n)) << 8 | clamp_byte(average(s0, f.n))
                         : clamp_byte(average(s2, f.n));
        }
        if (f.kind == kDiscSoften || f.kind == kDiscMotionBlur) {
            out = f.sums == Sums::Colours ? (centre & 0xFF000000u) | f.last
                                          : (centre & ~(0xFFu << (8 * f.byte))) | f.last << (8 * f.byte);
        } else {
            const int shift = 8 * f.byte;
            const SInt64 c = SInt64(centre >> shift & 0xFF), d = c - SInt64(f.last);
            const SInt64 v = f.kind == kDiscHighpass ? d + 128
                                                     : c + ((d > 0 ? f.h_amount : f.s_amount) * d >> 8);
            out = (centre & ~(0xFFu << shift)) | clamp_byte(v) << shift;
        }
    }
    bool moved = false;
    for (Span& s : spans) {
        const UInt32 leaving = s.cursor[0], entering = s.cursor[s.length];
        if (relevant<kind>(leaving, f.byte) != relevant<kind>(entering, f.byte)) {
            moved = true;
            add<kind>(s, entering, f.byte, 1);
            add<kind>(s, leaving, f.byte, -1);
        }
        ++s.cursor;
    }
    if constexpr (kind == Sums::Colours || kind == Sums::OneByte) f.changed = moved;
    return out;
}

// One output row from the spans set up at its first pixel.
template <Sums kind>
void output_row(std::vector<Span>& spans, const UInt32* centre, UInt32* dst, short w, Filter& f) {
    for (Span& s : spans) set_up<kind>(s, f.byte);
    f.changed = true;
    for (short x = 0; x < w; ++x) dst[x] = span_output<kind>(spans, centre[x], f);
}

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
}

// Mask values of the plane into byte 0, rows and columns clamped to the picture.
void xpb_get_mask(user_mask* m, picture* p, long row, long column, long count, UInt32* buffer) {
    const long H = p->height, W = p->width;
    if (H <= 0 || W <= 0 || count <= 0) return;
    row = std::clamp(row, 0L, H - 1);
    const long from = std::max(column, 0L), to = std::min(column + count, W);
    if (to <= from) {
        UInt32 edge = 0;
        get_mask_span(m, short(row), short(column < 0 ? 0 : W - 1), 1, &edge, 0);
        for (long i = 0; i < count; ++i) buffer[i] = (buffer[i] & ~0xFFu) | (edge & 0xFF);
        return;
    }
    get_mask_span(m, short(row), short(from), short(to - from), buffer + (from - column), 0);
    for (long i = 0; i < from - column; ++i) buffer[i] = (buffer[i] & ~0xFFu) | (buffer[from - column] & 0xFF);
    for (long i = to - column; i < count; ++i) buffer[i] = (buffer[i] & ~0xFFu) | (buffer[to - column - 1] & 0xFF);
}

// --- The colour soften on a team

// A colour average of a picture's own pixels, written in place (no preview, no selection): the
// rectangle goes a tile's part at a time on a team, each part from a copy of the pixels as they
// were. Every kernel row's sum is the difference of two of its image row's running sums, so one
// output row is a sum over the kernel rows of differences of whole runs, which the vector units
// take many columns at a time; the sums are the sliding sums' own, exact integers (modulo 2^32,
// which holds every kernel's sum of bytes), averaged by the same rounding.
struct TeamSoften {
    picture* target = nullptr;
    Rect rect{0, 0, 0, 0};
    const std::vector<Span>* spans = nullptr;
    short first = 0, count = 0, min_start = 0, max_end = 0;
    UInt32 n = 1;
    // The rows and columns of the picture any kernel reaches, the edges repeated past them:
    // rows low ... high - 1 and columns copy_left ... copy_left + copy_w - 1.
    long low = 0, high = 0, copy_left = 0, copy_w = 0;
    // The copy of a band's rows: image rows copy_top ... as they were, copy_w words each.
    UInt32* copy = nullptr;
    long copy_top = 0;
    // The copy's row of image row `row` (the edge rows repeated), from its first column.
    const UInt32* row_of(long row) const {
        return copy + size_t(std::clamp(row, low, high - 1) - copy_top) * size_t(copy_w);
    }
    // Words of image row `row` from column `from` into out, the edge columns repeated.
    void get(long row, long from, long count, UInt32* out) const {
        const UInt32* r = row_of(row);
        long i = 0;
        for (; i < count && from + i < copy_left; ++i) out[i] = r[0];
        const long inside = std::min(count, copy_left + copy_w - from);
        if (inside > i) std::copy(r + (from + i - copy_left), r + (from + inside - copy_left), out + i);
        for (i = std::max(i, inside); i < count; ++i) out[i] = r[copy_w - 1];
    }
};

// A worker's running sums: a ring of count image rows, each three channels of length + 1 sums.
struct SoftenRing {
    std::vector<UInt32> sums, words;
    long length = 0, stride = 0;
    std::vector<UInt32> acc;  // three channels of the output row's sums
    UInt32* row_of(const TeamSoften& t, long image_row) {
        const long index = ((image_row % t.count) + t.count) % t.count;
        return sums.data() + size_t(index) * size_t(3 * stride);
    }
};

// The running sums of image row `row` over columns from..from + ring.length - 1.
void running_sums(const TeamSoften& t, SoftenRing& ring, long row, long from) {
    UInt32* s = ring.row_of(t, row);
    UInt32 *r = s, *g = s + ring.stride, *b = s + 2 * ring.stride;
    UInt32 sr = 0, sg = 0, sb = 0;
    r[0] = g[0] = b[0] = 0;
    t.get(row, from, ring.length, ring.words.data());
    for (long i = 0; i < ring.length; ++i) {
        const UInt32 w = ring.words[size_t(i)];
        sr += w >> 16 & 0xFF;
        sg += w >> 8 & 0xFF;
        sb += w & 0xFF;
        r[i + 1] = sr;
        g[i + 1] = sg;
        b[i + 1] = sb;
    }
}

// acc[x] += sums[x + end] - sums[x + start] for x below n: a kernel row's part of the output row.
LUMIVAR_AVX2_CLONES void add_span_sums(UInt32* acc, const UInt32* sums, long start, long end, long n) {
    const UInt32 *a = sums + start, *b = sums + end;
    for (long x = 0; x < n; ++x) acc[x] += b[x] - a[x];
}

// (sum + n / 2) / n of each channel, the centre's fourth byte kept: quotients to 255 are exact
// in a double.
LUMIVAR_AVX2_CLONES void averages(const UInt32* acc, long stride, UInt32 n, const UInt32* centre,
                                  UInt32* out, long count) {
    const double dn = double(n);
    const UInt32 half = n / 2;
    for (long x = 0; x < count; ++x) {
        const UInt32 r = UInt32(double(acc[x] + half) / dn);
        const UInt32 g = UInt32(double(acc[stride + x] + half) / dn);
        const UInt32 b = UInt32(double(acc[2 * stride + x] + half) / dn);
        out[x] = (centre[x] & 0xFF000000u) | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 |
                 std::min(b, 255u);
    }
}

// One tile's part: its rows' averages, handed to put(row, words) top to bottom while it answers
// true.
template <class Put>
void soften_piece(const TeamSoften& t, const TilePiece& p, SoftenRing& ring, std::vector<UInt32>& out,
                  std::vector<UInt32>& centre, Put&& put) {
    const long pw = p.right - p.left;
    ring.length = pw + (t.max_end - t.min_start);
    ring.stride = ring.length + 1;
    ring.sums.resize(size_t(t.count) * size_t(3 * ring.stride));
    ring.acc.resize(size_t(3 * pw));
    ring.words.resize(size_t(ring.length));
    out.resize(size_t(pw));
    centre.resize(size_t(pw));
    const long from = p.left + t.min_start;
    const short last = short(t.first + t.count - 1);
    for (long row = p.top + t.first; row < p.top + last; ++row) running_sums(t, ring, row, from);
    for (short r = p.top; r < p.bottom; ++r) {
        running_sums(t, ring, r + last, from);
        std::fill(ring.acc.begin(), ring.acc.end(), 0u);
        for (short k = 0; k < t.count; ++k) {
            const Span& sp = (*t.spans)[size_t(k)];
            if (!sp.length) continue;
            const UInt32* sums = ring.row_of(t, r + t.first + k);
            const long start = sp.start - t.min_start;
            for (int c = 0; c < 3; ++c)
                add_span_sums(ring.acc.data() + c * pw, sums + c * ring.stride, start,
                              start + sp.length, pw);
        }
        t.get(r, p.left, pw, centre.data());
        averages(ring.acc.data(), pw, t.n, centre.data(), out.data(), pw);
        if (!put(r, out.data())) break;
    }
}

// The rows of a band of whole tile rows go on a team at a time: the band's rows and the rows its
// kernels reach are copied first (those the band above also read kept from its copy, since that
// band has written them), then every tile's part of the band is averaged from the copy and
// written in the tile where it lies, one worker a part, or through the picture's rows. The
// calling thread reports the rows done of all the run's and takes a stop.
constexpr int kBandTiles = 2;

// The copy's rows for the band of rows top ... bottom - 1: rows the copy holds are moved up,
// the others read from the picture.
void copy_band(TeamSoften& t, long top, long bottom, long* held_top, long* held_end, int workers) {
    const long from = std::clamp(top + t.first, t.low, t.high), to = std::clamp(bottom + t.first + t.count - 1, t.low, t.high);
    const long kept_from = std::max(from, *held_top), kept_to = std::min(to, *held_end);
    if (kept_to > kept_from)
        std::memmove(t.copy, t.copy + size_t(kept_from - *held_top) * size_t(t.copy_w),
                     size_t(kept_to - kept_from) * size_t(t.copy_w) * 4);
    const long fresh = std::max(kept_to, from);
    t.copy_top = from;
#pragma omp parallel for num_threads(workers) schedule(static)
    for (long y = fresh; y < to; ++y)
        RIP_pb_get(t.target->pd, short(y), short(t.copy_left), short(t.copy_w),
                   t.copy + size_t(y - from) * size_t(t.copy_w));
    *held_top = from;
    *held_end = to;
}

// The team's run; false when it was stopped (the rows written then put back by the caller).
bool soften_on_team(TeamSoften& t) {
    const Rect& rect = t.rect;
    const long across = (rect.right - 1) / kTileSize - rect.left / kTileSize + 1;
    const long rows = long(rect.bottom - rect.top) * across;
    const int team = effect_rows_workers(rect.right - rect.left, rect.bottom - rect.top);
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
    long held_top = 0, held_end = 0;
    const WorkerTeamHold team_hold(team);
    for (long top = rect.top; top < rect.bottom && !stop;) {
        const long bottom = std::min<long>(rect.bottom, (top / kTileSize + kBandTiles) * kTileSize);
        copy_band(t, top, bottom, &held_top, &held_end, team);
        const Rect band{short(top), rect.left, short(bottom), rect.right};
        const int pieces = tile_pieces(band);
        std::atomic<int> next{1};
#pragma omp parallel num_threads(std::min(team, pieces))
        {
            SoftenRing ring;
            std::vector<UInt32> out, centre;
            const bool reports = omp_get_thread_num() == 0;
            for (int i = first_piece(next); i < pieces; i = next.fetch_add(1)) {
                if (stop.load(std::memory_order_relaxed)) continue;
                const TilePiece p = tile_piece(band, i);
                const short n = short(p.right - p.left);
                long local = 0;
                auto counted = [&] {
                    ++local;
                    if (reports &&
                        wk_fraction(int((done.load(std::memory_order_relaxed) + local - 1) * 65536L / rows),
                                    true))
                        stop = true;
                    return !stop.load(std::memory_order_relaxed);
                };
                ITile* tile = t.target->pd->HoldTile(p.col, p.row, true);
                if (tile) {
                    UInt32* d = tile->RGetData() + (p.left - p.col * kTileSize);
                    soften_piece(t, p, ring, out, centre, [&](short r, const UInt32* words) {
                        std::copy(words, words + n, d + (r - p.row * kTileSize) * kTileSize);
                        return counted();
                    });
                    tile->Unpin();
                } else {
                    soften_piece(t, p, ring, out, centre, [&](short r, const UInt32* words) {
                        RIP_pb_put(t.target->pd, r, p.left, n, words);
                        return counted();
                    });
                }
                done.fetch_add(local, std::memory_order_relaxed);
            }
        }
        top = bottom;
    }
    return !stop;
}

}  // namespace

void xpb_get(picture* p, long row, long column, long count, UInt32* buffer) {
    if (!p || !p->pd.valid() || count <= 0) return;
    const long H = p->height, W = p->width;
    if (H <= 0 || W <= 0) return;
    row = std::clamp(row, 0L, H - 1);
    const long from = std::max(column, 0L), to = std::min(column + count, W);
    if (to <= from) {
        UInt32 edge = 0;
        RIP_pb_get(p->pd, short(row), short(column < 0 ? 0 : W - 1), 1, &edge);
        std::fill(buffer, buffer + count, edge);
        return;
    }
    RIP_pb_get(p->pd, short(row), short(from), short(to - from), buffer + (from - column));
    std::fill(buffer, buffer + (from - column), buffer[from - column]);
    std::fill(buffer + (to - column), buffer + count, buffer[to - column - 1]);
}

bool disc_kernel(float radius, float angle, float ratio, short* first, DiscSpan* spans, short* count, short room) {
    if (!(radius >= 0.0f) || !std::isfinite(radius) || !std::isfinite(angle) || !(ratio > 0.0f) ||
        !std::isfinite(ratio))
        return false;
    const long J = long(std::floor(radius));
    const float s = std::sin(angle), c = std::cos(angle);
    const float D = c * c + (s / ratio) * (s / ratio);
    // A NaN or infinite ellipse passes a test for 0 and gives spans out of every range.
    if (!(D > 0.0f) || !std::isfinite(D)) return false;
    const float P = (c * s - c * s / (ratio * ratio)) / D;
    const float Q = 1.0f / (ratio * ratio * D * D);
    const float E = radius * radius / D;
    if (!std::isfinite(P) || !std::isfinite(Q) || !std::isfinite(E)) return false;
    *count = 0;
    *first = 0;
    long first_y = 0, last_y = -1;
    for (long y = -J; y <= J; ++y) {
        const float S = E - Q * float(y * y);
        if (S < 0.0f) continue;
        if (last_y < first_y) first_y = y;
        last_y = y;
    }
    if (last_y < first_y || last_y - first_y + 1 > room) return false;
    for (long y = first_y; y <= last_y; ++y) {
        const float S = E - Q * float(y * y);
        DiscSpan& sp = spans[y - first_y];
        if (S < 0.0f) {
            sp = DiscSpan{0, 0};
            continue;
        }
        const float r = std::sqrt(S);
        const double x0 = std::floor(double(P * float(y) - r)), x1 = std::floor(double(P * float(y) + r));
        if (x0 < -16000 || x1 > 16000) return false;
        sp.start = short(x0);
        sp.length = short(x1 - x0 + 1);
    }
    *first = short(first_y);
    *count = short(last_y - first_y + 1);
    return true;
}

bool apply_disc_filter(short kind, picture* target, const Rect* rect, float radius, float b, float c,
                       bool selection, bool preview) {
    if (!target || !rect || kind < 0 || kind > 3) return false;
    const short w = short(rect->right - rect->left), h = short(rect->bottom - rect->top);
    if (w <= 0 || h <= 0) return true;
    Filter f;
    f.kind = kind;
    float angle = 0.0f, ratio = 1.0f;
    if (kind == kDiscSharpen) {
        f.h_amount = SInt32(std::clamp(double(b) * 256.0, -1e6, 1e6));
        f.s_amount = SInt32(std::clamp(double(c) * 256.0, -1e6, 1e6));
    } else if (kind == kDiscMotionBlur) {
        angle = b;
        ratio = c;
    }
    canvas* doc = canvas::main_buffer;
    const mask_entry* m = doc ? doc->selected_mask : nullptr;
    user_mask* plane = nullptr;
    if (m && m->mask && (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask)) {
        f.target = Target::Channel;
        plane = m->mask;
    } else if (m && m->kind == kMaskFloaterTransparency) {
        f.target = Target::MaskByte;
    }
    const bool averaging = kind == kDiscSoften || kind == kDiscMotionBlur;
    const layer* l = dynamic_cast<const layer*>(target);
    // A layer's transparent pixels carry no colour: its paint is averaged by how opaque each
    // pixel is, so that it spreads as the square kernels spread it, its colour kept.
    const bool weighted = f.target == Target::Colour && averaging && l && !target->is_document &&
                          l->layer_flags[kLayerOwnMaskUsed];
    if (f.target == Target::Channel) f.sums = Sums::OneByte, f.byte = 0;
    else if (f.target == Target::MaskByte) f.sums = Sums::OneByte, f.byte = 3;
    else if (weighted) f.sums = l->layer_flags[kLayerOwnMaskInverted] ? Sums::WeightedInverted : Sums::Weighted;
    else if (averaging) f.sums = Sums::Colours;
    else f.sums = Sums::OneByte, f.byte = 1, f.hsl = true;
    f.keep_alpha = weighted && effect_services().preserve_transparency && effect_services().preserve_transparency();

    // The kernel grows its window to fit a played-back radius beyond the dialog's.
    const long J = std::isfinite(radius) && radius >= 0 ? long(std::floor(radius)) : -1;
    if (J < 0 || J > 2000) return false;
    std::vector<DiscSpan> shape(size_t(2 * J + 1));
    short first = 0, count = 0;
    if (!disc_kernel(radius, angle, ratio, &first, shape.data(), &count, short(shape.size()))) return false;
    short min_start = 0, max_end = 0;
    f.n = 0;
    for (short k = 0; k < count; ++k) {
        if (!shape[k].length) continue;
        min_start = std::min(min_start, shape[k].start);
        max_end = std::max<short>(max_end, short(shape[k].start + shape[k].length - 1));
        f.n += shape[k].length;
    }
    if (f.n <= 0) return false;
    const long L = long(w) + (max_end - min_start) + 1;
    const UInt64 want = UInt64(4) * UInt64(2 * J + 1) * UInt64(2 * J + 1) + 8ull * UInt64(w) +
                        UInt64(2 * J + 1) * sizeof(Span) + 129024ull;
    std::vector<Span> spans;
    std::vector<UInt32> out, centre_copy, ring;
    if (!RIP_memory_prep(want)) {
        memory_alert();
        return false;
    }
    try {
        spans.resize(size_t(count));
        out.resize(size_t(w) + 16);
        centre_copy.resize(size_t(L) + 16);
        ring.resize(size_t(count) * size_t(L + 16));
    } catch (const std::bad_alloc&) {
        memory_alert();
        return false;
    }
    for (short k = 0; k < count; ++k) spans[k].start = shape[k].start, spans[k].length = shape[k].length;
    // The colour average of a picture's own pixels goes on the team, from a copy of them.
    if (!preview && !selection && f.sums == Sums::Colours && target->pd.valid() &&
        effect_rect_inside(target, *rect) && UInt64(f.n) * 256 < (UInt64(1) << 32)) {
        TeamSoften t;
        t.target = target;
        t.rect = *rect;
        t.spans = &spans;
        t.first = first;
        t.count = count;
        t.min_start = min_start;
        t.max_end = max_end;
        t.n = UInt32(f.n);
        t.low = std::max<long>(0, rect->top + first);
        t.high = std::min<long>(target->height, rect->bottom + first + count - 1);
        t.copy_left = std::max<long>(0, rect->left + min_start);
        t.copy_w = std::min<long>(target->width, rect->right + max_end) - t.copy_left;
        std::unique_ptr<UInt32[]> copy =
            effect_row_buffer(std::min<long>(t.high - t.low, kBandTiles * kTileSize + count) * t.copy_w);
        if (copy) {
            t.copy = copy.get();
            const DocumentServices& ds = document_services();
            if (ds.set_cursor) ds.set_cursor(4);
            static const short titles[4] = {170, 173, 171, 188};
            unsigned char name[256] = {0};
            if (ds.get_index_string) ds.get_index_string(name, 1, titles[kind]);
            if (ds.wk_start) ds.wk_start(name);
            const bool whole = soften_on_team(t);
            if (ds.wk_done) ds.wk_done();
            if (!whole) {
                undo(true);
                aborted = false;
            }
            return whole;
        }
    }
    const short last = short(first + count - 1);
    auto buffer_of = [&](long row) {  // the ring buffer of image row `row`
        const long index = ((row - (rect->top + first)) % count + count) % count;
        return ring.data() + size_t(index) * size_t(L + 16);
    };
    auto read_row = [&](long row) {
        UInt32* buf = buffer_of(row);
        const long column = rect->left + min_start;
        if (f.target == Target::Channel) {
            if (selection) xpb_get(target, row, column, L, buf);
            xpb_get_mask(plane, target, row, column, L, buf);
        } else {
            xpb_get(target, row, column, L, buf);
        }
        if (f.hsl)
            for (long i = 0; i < L; ++i) buf[i] = rgb2hsv(buf[i]);
    };
    const DocumentServices& ds = document_services();
    UInt32* pp = nullptr;
    if (ds.set_cursor) ds.set_cursor(4);
    if (preview) {
        pp = preview_write_start();
        if (!pp) return true;
    } else {
        static const short titles[4] = {170, 173, 171, 188};
        unsigned char name[256] = {0};
        if (ds.get_index_string) ds.get_index_string(name, 1, titles[kind]);
        if (ds.wk_start) ds.wk_start(name);
    }
    for (long row = rect->top + first; row <= rect->top + last; ++row) read_row(row);
    const bool alpha_blend = weighted || f.target == Target::MaskByte;
    for (short r = rect->top; r < rect->bottom; ++r) {
        UInt32* dst = preview ? pp : out.data();
        for (short k = 0; k < count; ++k) spans[k].cursor = buffer_of(r + first + k) + (spans[k].start - min_start);
        const UInt32* centre = buffer_of(r) - min_start;
        switch (f.sums) {
            case Sums::Colours: output_row<Sums::Colours>(spans, centre, dst, w, f); break;
            case Sums::OneByte: output_row<Sums::OneByte>(spans, centre, dst, w, f); break;
            case Sums::Weighted: output_row<Sums::Weighted>(spans, centre, dst, w, f); break;
            case Sums::WeightedInverted: output_row<Sums::WeightedInverted>(spans, centre, dst, w, f); break;
        }
        if (f.hsl) {
            for (short x = 0; x < w; ++x) dst[x] = hsv2rgb(dst[x]);
            for (short x = 0; x < w; ++x) centre_copy[x] = hsv2rgb(centre[x]);
            centre = centre_copy.data();
        }
        if (selection) restore_frisket_mask(target, r, rect->left, w, dst, centre, alpha_blend);
        if (!preview) {
            if (plane) put_mask_span(plane, r, rect->left, w, dst, 0);
            else RIP_pb_put(target->pd, r, rect->left, w, dst);
        } else {
            for (short x = 0; x < w; ++x) {
                if (f.target == Target::MaskByte) dst[x] = (dst[x] >> 24) * 0x010101u;
                else if (f.target == Target::Channel) dst[x] = (dst[x] & 0xFF) * 0x010101u;
            }
            pp += preview_write_next_scan(pp, w);
        }
        read_row(r + last + 1);
        if (!preview && wk_fraction(int((long(r) - rect->top) * 65536L / h), true)) {
            if (ds.wk_done) ds.wk_done();
            undo(true);
            aborted = false;
            return false;
        }
    }
    if (preview) preview_write_end(pp, h);
    else if (ds.wk_done) ds.wk_done();
    return true;
}
