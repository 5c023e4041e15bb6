#include "effects/generative/Blobs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <omp.h>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "brushes/engine/pen/DabShapes.h"
#include "core/CRandom.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/PixelLoading.h"
#include "editing/selection/Clipboard.h"
#include "effects/colour/VariationSources.h"
#include "effects/distort/Warps.h"
#include "effects/frame/HeldTileRow.h"
#include "effects/tonal/TransferTables.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

short stone_nblobs = 40;
float stone_minsize = 50.0f;
float stone_maxsize = 70.0f;
short stone_nsub = 4;
short blobmethod = kBlobColour;
SInt32 blobseed = 0;

namespace {

enum : short { kStopLists = 1, kNoMemory = 11, kMinAboveMax = 13, kUndoMissing = 249 };
enum : short { kProgressTitle = 216 };
constexpr short kMostBlobs = 30000, kMostSubsamples = 30000;

void alert(short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(kStopLists, index);
}

// A double as a 32-bit integer, truncated; what 32 bits cannot hold is held at their ends.
SInt32 trunc32(double v) {
    if (!(v == v)) return 0;
    return SInt32(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

UInt32 blob_fill_colour() {
    const VariationServices& v = variation_services();
    if (v.variable_pixel) return v.variable_pixel() & 0x00FFFFFFu;
    return v.main_colour ? v.main_colour() & 0x00FFFFFFu : 0;
}

}  // namespace

SInt32 blob_layout_seed(SInt32 seed) {
    return seed == 0 || seed == 2147483647 || seed == -2147483647 ? kBlobFallbackSeed : seed;
}

std::vector<blob> lay_out_blobs(short n, double min_size, double max_size, SInt32 seed,
                                const Rect& rect, short off_h, short off_v, UInt32 (*colour)()) {
    std::vector<blob> blobs;
    if (n < 1) return blobs;
    blobs.resize(size_t(n));
    set_rnd_seed(blob_layout_seed(seed));
    const double w = rect.right - rect.left, h = rect.bottom - rect.top;
    for (blob& b : blobs) {
        const double u1 = urand_local(), u2 = urand_local(), u3 = urand_local();
        const double r = u3 * (max_size / 2 - min_size / 2) + min_size / 2;
        b.cx = float(off_h + rect.left + u1 * w);
        b.cy = float(off_v + rect.top + u2 * h);
        b.half_inv_r = float(0.5 / r);
        b.r2 = float(r * r);
        b.colour = colour ? colour() : 0;
    }
    return blobs;
}

void solve_point(const blob* blobs, short n, float sx, float sy, double x, double y, short* index,
                 SInt32* u, SInt32* v) {
    for (short k = 0; k < n; ++k) {
        const blob& b = blobs[k];
        const double dx = x - b.cx, dy = y - b.cy, d2 = dx * dx + dy * dy;
        if (double(b.r2) > d2) {
            *index = k;
            // The blob's square of side 2r is stretched over the whole fill source.
            *u = trunc32((dx * b.half_inv_r + 0.5) * sx);
            *v = trunc32((0.5 + dy * b.half_inv_r) * sy);
            return;
        }
        // Outside: pulled toward the centre by r² / d, with no square root.
        const double f = (d2 - b.r2) / d2;
        x = b.cx + dx * f;
        y = b.cy + dy * f;
    }
    *index = -1;
    *u = trunc32(x * 65536 + 0.5);
    *v = trunc32(y * 65536 + 0.5);
}

namespace {

typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneMask __attribute__((vector_size(32)));

}  // namespace

// Points in groups of sixteen, four lanes a vector: their chains through the blobs are
// independent, so the divisions of one hide behind the others' (one step of a chain waits about
// forty cycles on its own division and arithmetic; four vectors keep the divider busy). Every
// lane takes every step and keeps or drops it by a mask; the operations are solve_point's, one by
// one and unfused (the wider vector units taken where the processor has them), so every point
// gets its values. A point's place stops moving once a blob holds it, so its offset from that
// blob's centre is worked out again at the end by the same subtraction. A short last group is
// padded with copies of its last point.
LUMIVAR_AVX2_CLONES void solve_points(
    const blob* blobs, short n, float sx, float sy, const double* xs, const double* ys, long count,
    short* index, SInt32* u, SInt32* v) {
    constexpr int kVectors = 4, kLanes = 4 * kVectors;
    for (long i = 0; i < count; i += kLanes) {
        const long held = std::min<long>(kLanes, count - i);
        // The holder's index is kept as a double, so that every choice is a blend by sign.
        Lanes x[kVectors], y[kVectors], hit[kVectors];
        LaneMask open[kVectors];
        for (int h = 0; h < kVectors; ++h) {
            for (int q = 0; q < 4; ++q) {
                const long at = i + std::min<long>(4 * h + q, held - 1);
                x[h][q] = xs[at];
                y[h][q] = ys[at];
            }
            open[h] = LaneMask{-1, -1, -1, -1};
            hit[h] = Lanes{-1, -1, -1, -1};
        }
        // Whether every lane is held is asked once every few blobs: the question costs more
        // than the steps it could save, and a held lane's steps change nothing.
        constexpr short kAskEvery = 8;
        for (short k0 = 0; k0 < n; k0 += kAskEvery) {
            const short k_end = short(std::min<int>(n, k0 + kAskEvery));
            for (short k = k0; k < k_end; ++k) {
                const blob& b = blobs[k];
                const double c_x = b.cx, c_y = b.cy, r_2 = b.r2;
                const Lanes cx{c_x, c_x, c_x, c_x}, cy{c_y, c_y, c_y, c_y}, r2{r_2, r_2, r_2, r_2};
                const double k_d = k;
                const Lanes kk{k_d, k_d, k_d, k_d};
                for (int h = 0; h < kVectors; ++h) {
                    const Lanes dx = x[h] - cx, dy = y[h] - cy;
                    const Lanes dx2 = dx * dx, dy2 = dy * dy;
                    const Lanes d2 = dx2 + dy2;
                    const Lanes f = (d2 - r2) / d2;
                    const Lanes mx = dx * f, my = dy * f;
                    const Lanes nx = cx + mx, ny = cy + my;
                    const LaneMask inside = r2 > d2;
                    hit[h] = (open[h] & inside) < 0 ? kk : hit[h];
                    open[h] &= ~inside;
                    x[h] = open[h] < 0 ? nx : x[h];
                    y[h] = open[h] < 0 ? ny : y[h];
                }
            }
            LaneMask any = open[0];
            for (int h = 1; h < kVectors; ++h) any |= open[h];
            if (!(any[0] | any[1] | any[2] | any[3])) break;
        }
        for (int l = 0; l < held; ++l) {
            const int h = l / 4, q = l % 4;
            const short k = short(hit[h][q]);
            if (k >= 0) {
                const blob& b = blobs[k];
                const double dx = x[h][q] - double(b.cx), dy = y[h][q] - double(b.cy);
                index[i + l] = k;
                u[i + l] = trunc32((dx * b.half_inv_r + 0.5) * sx);
                v[i + l] = trunc32((0.5 + dy * b.half_inv_r) * sy);
            } else {
                index[i + l] = -1;
                u[i + l] = trunc32(x[h][q] * 65536 + 0.5);
                v[i + l] = trunc32(y[h][q] * 65536 + 0.5);
            }
        }
    }
}

namespace {

// Fill sources, chosen once a run.
picture* clipboard_picture() {
    if (!scrap_cruiser || scrap_cruiser->kind != kCruiserPicture) return nullptr;
    return dynamic_cast<picture*>(scrap_cruiser);
}
picture* clone_picture() {
    const EmbeddedSourceServices& s = embedded_source_services();
    return s.clone_source ? s.clone_source() : nullptr;
}

struct StoneRun {
    const blob* blobs = nullptr;
    short n = 0, nsub = 1, method = kBlobColour;
    float sx = 0, sy = 0;
    picture* source = nullptr;  // the fill source of methods 1 and 3
    canvas* undo_of = nullptr;  // the document: its pixels as they were, from the undo record
    picture* before = nullptr;  // a layer: its copy from before the run
    short off_h = 0, off_v = 0;
    Rect rect{0, 0, 0, 0};
};
constexpr long kSubBatch = 256;

// One worker's scratch: a row's points and a batch of edge subsamples.
struct Points {
    std::vector<double> x, y;
    std::vector<short> k;
    std::vector<SInt32> u, v;
    void resize(size_t n) {
        x.resize(n);
        y.resize(n);
        k.resize(n);
        u.resize(n);
        v.resize(n);
    }
    void solve(const StoneRun& s, long count) {
        solve_points(s.blobs, s.n, s.sx, s.sy, x.data(), y.data(), count, k.data(), u.data(),
                     v.data());
    }
};

SInt16 clamp16(SInt32 v, short most) {
    return SInt16(std::clamp<SInt32>(v, 0, std::max<SInt32>(most - 1, 0)));
}

UInt32 before_bilinear(const StoneRun& s, SInt32 u, SInt32 v) {
    const long x = long(u) - long(s.off_h) * 65536, y = long(v) - long(s.off_v) * 65536;
    return s.undo_of ? pb_get_tmap_undo(s.undo_of, x, y) : pb_get_tmap(s.before, x, y);
}

UInt32 before_nearest(const StoneRun& s, SInt32 u, SInt32 v) {
    const SInt32 x = SInt32((SInt64(u) + 0x8000) >> 16) - s.off_h,
                 y = SInt32((SInt64(v) + 0x8000) >> 16) - s.off_v;
    if (s.undo_of)
        return load_pixel_undo(s.undo_of, clamp16(x, s.undo_of->width),
                               clamp16(y, s.undo_of->height));
    return load_pixel(s.before, clamp16(x, s.before->width), clamp16(y, s.before->height));
}

UInt32 source_nearest(const StoneRun& s, SInt32 u, SInt32 v) {
    const SInt32 x = SInt32((SInt64(u) + 0x8000) >> 16), y = SInt32((SInt64(v) + 0x8000) >> 16);
    return load_pixel(s.source, clamp16(x, s.source->width), clamp16(y, s.source->height));
}

// The colour of a solved point: the nearest pixel (edge subsamples) or the interpolated one.
UInt32 nearest_colour(const StoneRun& s, short k, SInt32 u, SInt32 v) {
    return k < 0                     ? before_nearest(s, u, v)
           : s.method == kBlobColour ? s.blobs[k].colour
                                     : source_nearest(s, u, v);
}

// The pixel at (x, y) averaged over nsub × nsub subsamples, each summed wide: every accepted
// subsample count squared times 255 fits.
UInt32 supersampled(const StoneRun& s, Points& p, double x, double y) {
    const SInt64 n2 = SInt64(s.nsub) * s.nsub;
    SInt64 red = 0, green = 0, blue = 0;
    long filled = 0;
    auto flush = [&] {
        p.solve(s, filled);
        for (long i = 0; i < filled; ++i) {
            const UInt32 w = nearest_colour(s, p.k[size_t(i)], p.u[size_t(i)], p.v[size_t(i)]);
            red += w >> 16 & 0xFF;
            green += w >> 8 & 0xFF;
            blue += w & 0xFF;
        }
        filled = 0;
    };
    for (short j = 0; j < s.nsub; ++j) {
        const double py = y + (j + 0.5) / s.nsub - 0.5;
        for (short q = 0; q < s.nsub; ++q) {
            p.x[size_t(filled)] = x + (q + 0.5) / s.nsub - 0.5;
            p.y[size_t(filled)] = py;
            if (++filled == kSubBatch) flush();
        }
    }
    flush();
    return UInt32((red + n2 / 2) / n2) << 16 | UInt32((green + n2 / 2) / n2) << 8 |
           UInt32((blue + n2 / 2) / n2);
}

// A solved row of the rectangle: each column's holding blob (-1 none) and place.
struct SolvedRow {
    short* k;
    SInt32 *u, *v;
};

// Row r's points through the blobs; touches no picture.
void solve_row(const StoneRun& s, short r, Points& p, const SolvedRow& out) {
    const long count = s.rect.right - s.rect.left;
    const double y = double(r) + s.off_v;
    for (long i = 0; i < count; ++i) {
        p.x[size_t(i)] = double(s.rect.left + i) + s.off_h;
        p.y[size_t(i)] = y;
    }
    solve_points(s.blobs, s.n, s.sx, s.sy, p.x.data(), p.y.data(), count, out.k, out.u, out.v);
}

// Row r's colours (the colour bytes) from its solved points and the holders of the row above
// (null for the rectangle's first row): a pixel whose holder differs from its left neighbour's
// or from either of the two above it is supersampled.
void colour_row(const StoneRun& s, short r, const short* above, const SolvedRow& row, Points& sub,
                UInt32* out) {
    const long count = s.rect.right - s.rect.left;
    const double y = double(r) + s.off_v;
    short left = -1;
    for (long i = 0; i < count; ++i) {
        const short k = row.k[i];
        const SInt32 u = row.u[i], v = row.v[i];
        const bool edge = (i > 0 && k != left) ||
                          (above && (k != above[i] || (i + 1 < count && k != above[i + 1])));
        left = k;
        UInt32 colour = 0;
        if (!edge)
            colour = k < 0                     ? before_bilinear(s, u, v)
                     : s.method == kBlobColour ? s.blobs[k].colour
                                               : pb_get_tmap(s.source, u, v);
        else
            colour = supersampled(s, sub, double(s.rect.left + i) + s.off_h, y);
        out[i] = colour & 0x00FFFFFFu;
    }
}

// The undo record's saved tiles completed now, by the calling thread, so that the team's reads
// of it find nothing to complete; the database the picture as it was is read from.
IPictureDatabase* settle_saved(const StoneRun& s) {
    if (!s.undo_of) return s.before ? static_cast<IPictureDatabase*>(s.before->pd) : nullptr;
    undo_stack_entry* e = newest_entry(&s.undo_of->undo_queue);
    if (!e || !e->ud.valid()) return nullptr;
    e->ud->complete_partial_tiles();
    return e->ud;
}

constexpr long kBandRows = 512;

// The rows of the rectangle on a team, a band at a time: its rows' points solved (and the row
// above the band's again), then their colours taken into a band of its own, then the band
// written by the calling thread while the team solves the next one. Solving touches no picture
// and colouring only reads: the picture is written by one thread while nobody reads it. Every
// row gets the colours it gets alone, whatever the team. The calling thread reports the rows
// done and takes a stop, which ends the run with its rows put back.
RowsEnd stone_rows(picture* target, const StoneRun& s, bool masked) {
    const Rect& rect = s.rect;
    const long W = rect.right - rect.left, H = rect.bottom - rect.top;
    const long band = std::min(kBandRows, H);
    const int team = effect_rows_workers(W, H);
    std::unique_ptr<UInt32[]> colours = effect_row_buffer(2 * band * W);
    std::unique_ptr<UInt32[]> row = effect_row_buffer(W), old = effect_row_buffer(W);
    std::unique_ptr<short[]> ks(new (std::nothrow) short[size_t((band + 1) * W)]);
    std::unique_ptr<SInt32[]> us(new (std::nothrow) SInt32[size_t((band + 1) * W)]);
    std::unique_ptr<SInt32[]> vs(new (std::nothrow) SInt32[size_t((band + 1) * W)]);
    std::vector<Points> rows_of(static_cast<size_t>(team)), subs_of(static_cast<size_t>(team));
    bool scratch = colours && row && old && ks && us && vs;
    try {
        for (int t = 0; t < team && scratch; ++t) {
            rows_of[size_t(t)].resize(size_t(W));
            subs_of[size_t(t)].resize(size_t(kSubBatch));
        }
    } catch (const std::bad_alloc&) {
        scratch = false;
    }
    if (!scratch) {
        alert(kNoMemory);
        undo(true);
        return RowsEnd::NoMemory;
    }
    auto solved = [&](long slot) {
        return SolvedRow{ks.get() + slot * W, us.get() + slot * W, vs.get() + slot * W};
    };
    effect_progress_start(kProgressTitle);
    // Each row counts once solved and once coloured.
    const long work = 2 * H;
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
    auto report = [&] {
        if (omp_get_thread_num() == 0 &&
            wk_fraction(int(std::min(done.load(std::memory_order_relaxed), work) * 65536L / work),
                        true))
            stop = true;
    };
    // The band whose colours wait to be written: its first row and end, and its half of colours.
    short pending_top = rect.top, pending_end = rect.top;
    long pending_half = 0;
    auto write_pending = [&] {
        for (short r = pending_top; r < pending_end; ++r) {
            const UInt32* c = colours.get() + pending_half * band * W + (r - pending_top) * W;
            RIP_pb_get(target->pd, r, rect.left, short(W), row.get());
            if (masked) std::copy(row.get(), row.get() + W, old.get());
            for (long i = 0; i < W; ++i) row[i] = (row[i] & 0xFF000000u) | c[i];
            if (masked) restore_frisket_mask(target, r, rect.left, short(W), row.get(), old.get(), false);
            RIP_pb_put(target->pd, r, rect.left, short(W), row.get());
        }
        pending_end = pending_top;
    };
    const WorkerTeamHold team_hold(team);
    long half = 0;
    for (long top = rect.top; top < rect.bottom && !stop; top += band, half ^= 1) {
        const long end = std::min<long>(rect.bottom, top + band);
        // The row above the band, whose holders the band's first row compares with.
        const long from = top > rect.top ? top - 1 : top;
        std::atomic<long> next{0};
#pragma omp parallel num_threads(team)
        {
            Points& mine = rows_of[size_t(omp_get_thread_num())];
            if (omp_get_thread_num() == 0) write_pending();
            for (long i = next.fetch_add(1); i < end - from; i = next.fetch_add(1)) {
                if (stop.load(std::memory_order_relaxed)) continue;
                solve_row(s, short(from + i), mine, solved(i));
                if (from + i >= top) done.fetch_add(1, std::memory_order_relaxed);
                report();
            }
        }
        // The calling thread may have taken no row of the band: it reports the band once more,
        // so that a stop is seen and the progress moves whichever threads took the rows.
        report();
        if (stop) break;
        // What the colours read held while the team reads it.
        const HeldPlane before(settle_saved(s));
        const HeldPlane fill(s.source ? static_cast<IPictureDatabase*>(s.source->pd) : nullptr);
        next = 0;
#pragma omp parallel num_threads(before.whole() && fill.whole() ? team : 1)
        {
            Points& sub = subs_of[size_t(omp_get_thread_num())];
            for (long i = next.fetch_add(1); i < end - top; i = next.fetch_add(1)) {
                if (stop.load(std::memory_order_relaxed)) continue;
                const long slot = top + i - from;
                const short* above = top + i > rect.top ? solved(slot - 1).k : nullptr;
                colour_row(s, short(top + i), above, solved(slot), sub,
                           colours.get() + half * band * W + i * W);
                done.fetch_add(1, std::memory_order_relaxed);
                report();
            }
        }
        report();
        if (stop) break;
        pending_top = short(top);
        pending_end = short(end);
        pending_half = half;
    }
    if (!stop) write_pending();
    const DocumentServices& ds = document_services();
    if (ds.wk_done) ds.wk_done();
    if (stop) {
        undo(true);
        return RowsEnd::Stopped;
    }
    return RowsEnd::Done;
}

}  // namespace

RowsEnd make_stone(picture* target, canvas* doc, const Rect& rect, short n, double min_size,
                   double max_size, short nsub, SInt32 seed, bool masked, picture* before_copy) {
    if (!target || rect.right <= rect.left || rect.bottom <= rect.top) return RowsEnd::Done;
    StoneRun s;
    picture* source = blobmethod == kBlobClipboard ? clipboard_picture()
                      : blobmethod == kBlobClone   ? clone_picture()
                                                   : nullptr;
    if (!source || source->width < 1 || source->height < 1) blobmethod = kBlobColour;
    s.method = blobmethod;
    if (s.method != kBlobColour) {
        s.source = source;
        s.sx = float(source->bounds.right - source->bounds.left) * 65536.0f;
        s.sy = float(source->bounds.bottom - source->bounds.top) * 65536.0f;
        if (s.sx <= 0 || s.sy <= 0) {
            s.sx = float(source->width) * 65536.0f;
            s.sy = float(source->height) * 65536.0f;
        }
    }
    const bool on_layer = target != static_cast<picture*>(doc);
    s.off_h = on_layer ? target->origin_h : 0;
    s.off_v = on_layer ? target->origin_v : 0;
    s.undo_of = on_layer ? nullptr : doc;
    s.before = on_layer ? before_copy : nullptr;
    s.rect = rect;
    s.n = std::clamp<short>(n, 1, kMostBlobs);
    s.nsub = std::clamp<short>(nsub, 1, kMostSubsamples);
    std::vector<blob> blobs;
    try {
        blobs =
            lay_out_blobs(s.n, min_size, max_size, seed, rect, s.off_h, s.off_v, blob_fill_colour);
    } catch (const std::bad_alloc&) {
        alert(kNoMemory);
        undo(true);
        return RowsEnd::NoMemory;
    }
    if (on_layer && !s.before) {
        undo(true);
        return RowsEnd::NoMemory;
    }
    s.blobs = blobs.data();
    return stone_rows(target, s, masked);
}

// --- The dialog

namespace {

enum : short {
    kDialog = 86,
    kCountItem = 3,
    kMinItem = 4,
    kMaxItem = 5,
    kSubItem = 6,
    kMethodLabel = 16,
    kMethodItem = 17,
    kSeedItem = 18
};
enum : short { kMethodMenu = 286 };

// Items beside a field select its text.
short field_of(short item) {
    switch (item) {
        case 8:
        case 15:
            return kCountItem;
        case 9:
        case 10:
            return kMinItem;
        case 11:
        case 12:
            return kMaxItem;
        case 13:
        case 14:
            return kSubItem;
        default:
            return 0;
    }
}

void select_field(DialogRef d, short item) { SelectDialogItemText(d, item, 0, 32767); }

bool field_number(DialogRef d, short item, double low, double high, double* out) {
    char text[256];
    effect_item_text(d, item, text);
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == text || (end && *end) || !(v >= low && v <= high)) {
        select_field(d, item);
        return false;
    }
    *out = v;
    return true;
}

bool field_whole(DialogRef d, short item, double low, double high, double* out) {
    return field_number(d, item, low, high, out) &&
           (std::trunc(*out) == *out || (select_field(d, item), false));
}

void set_field(DialogRef d, short item, const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    effect_set_item_text(d, item, text);
}

}  // namespace

bool collect_blobs(short* n, float* min_size, float* max_size, short* nsub, short* method,
                   SInt32* seed) {
    const EffectServices& es = effect_services();
    DialogRef d = es.centered_dialog ? es.centered_dialog(kDialog) : nullptr;
    if (!d) return false;
    set_field(d, kCountItem, "%.0f", *n);
    set_field(d, kMinItem, "%g", *min_size);
    set_field(d, kMaxItem, "%g", *max_size);
    set_field(d, kSubItem, "%.0f", *nsub);
    set_field(d, kSeedItem, "%.0f", double(*seed));
    short chosen = std::clamp<short>(*method, kBlobClipboard, kBlobClone);
    void* popup = es.popup_install
                      ? es.popup_install(d, kMethodItem, kMethodLabel, kMethodMenu, &chosen)
                      : nullptr;
    select_field(d, kCountItem);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kMethodItem && popup && es.popup_respond) {
            es.popup_respond(popup);
            continue;
        }
        if (const short f = field_of(hit)) {
            select_field(d, f);
            continue;
        }
        if (hit == 2 || hit <= 0) break;
        if (hit != 1) continue;
        double lo = 0, hi = 0, count = 0, sub = 0, s = 0;
        if (!field_number(d, kMinItem, 0.1, 1000, &lo) ||
            !field_number(d, kMaxItem, 0.1, 1000, &hi))
            continue;
        if (lo > hi) {
            alert(kMinAboveMax);
            continue;
        }
        if (!field_whole(d, kCountItem, 1, kMostBlobs, &count) ||
            !field_whole(d, kSubItem, 1, kMostSubsamples, &sub) ||
            !field_whole(d, kSeedItem, 0, 2147483647, &s))
            continue;
        *n = short(count);
        *min_size = float(lo);
        *max_size = float(hi);
        *nsub = short(sub);
        *method = chosen;
        *seed = blob_layout_seed(SInt32(s));
        accepted = true;
        break;
    }
    if (es.popup_terminate) es.popup_terminate(d);
    DisposeDialog(d);
    return accepted;
}

void do_blobs(bool played_back) {
    aborted = false;
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    run.channel = run.mask_byte = false;
    if (run.to_layer) run.masked = false;
    if (!played_back) {
        rnd();
        blobseed = seed;
        if (!collect_blobs(&stone_nblobs, &stone_minsize, &stone_maxsize, &stone_nsub, &blobmethod,
                           &blobseed))
            return;
    }
    effect_open_undo(run, kBlobsToken, false);
    undo_stack_entry* e = newest_entry(&run.doc->undo_queue);
    if (!e || e->name_token != kBlobsToken) {
        alert(kUndoMissing);
        return;
    }
    // A layer is read from a copy of itself made before its rows change; the document from its
    // undo record.
    layer* copy = run.to_layer ? copy_of_layer(run.target) : nullptr;
    const RowsEnd end = run.to_layer && !copy
                            ? (undo(true), RowsEnd::NoMemory)
                            : make_stone(run.target, run.doc, run.rect, stone_nblobs, stone_minsize,
                                         stone_maxsize, stone_nsub, blobseed, run.masked, copy);
    dispose_picture_scrap(copy);
    // A stop or missing memory has put every row back: nothing is kept or recorded.
    if (end != RowsEnd::Done) {
        aborted = false;
        return;
    }
    if (run.to_layer) {
        run.doc_rect = run.rect;
        OffsetRect(&run.doc_rect, run.target->origin_h, run.target->origin_v);
    }
    effect_finish(run, rec_blobs);
}

// --- Script form

namespace {

enum : SInt32 { kShortForm = 20, kMethodForm = 22, kSeedForm = 26 };
enum : short {
    kCountLabel = 8,
    kMinLabel = 9,
    kMaxLabel = 10,
    kSubLabel = 11,
    kMethodListLabel = 2,
    kSeedLabel = 246
};

struct Fields {
    short n = 40;
    float min_size = 50, max_size = 70;
    short nsub = 4, method = kBlobClipboard;
    SInt32 seed = 0;
};

void write_fields(session_channel* c, const Fields& f, bool with_seed) {
    const token_writer w{c};
    w.header(kBlobsToken, with_seed ? kSeedForm : kMethodForm);
    w.s16(f.n);
    w.put(&f.min_size, 4, kElementFraction);
    w.put(&f.max_size, 4, kElementFraction);
    w.s16(f.nsub);
    w.s16(f.method);
    if (with_seed) w.s32(f.seed);
}

bool get(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}

bool read_fields(session_channel* c, token_header* h, Fields& f) {
    if (!h || (h->length != kShortForm && h->length != kMethodForm && h->length != kSeedForm))
        return token_has_data(nullptr, 0);
    f = Fields{};
    if (!get(c, &f.n, 2, kElementShorts) || !get(c, &f.min_size, 4, kElementFraction) ||
        !get(c, &f.max_size, 4, kElementFraction) || !get(c, &f.nsub, 2, kElementShorts))
        return false;
    if (h->length >= kMethodForm && !get(c, &f.method, 2, kElementShorts)) return false;
    if (h->length == kSeedForm && !get(c, &f.seed, 4, kElementLongs)) return false;
    return true;
}

// A token's sizes held to the range the text allows; what is no number becomes the smallest.
float size_in_range(float v) { return std::isfinite(v) ? std::clamp(v, 0.1f, 1000.0f) : 0.1f; }

}  // namespace

void rec_blobs() {
    write_fields(nullptr,
                 {stone_nblobs, stone_minsize, stone_maxsize, stone_nsub, blobmethod, blobseed},
                 true);
}

bool proc_blobs(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("blobs", proc_blobs);
            register_token(kBlobsToken, proc_blobs, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double lo = 0, hi = 0;
            if (!text || !kw_short(text, "n", &f.n, 1, kMostBlobs) ||
                !kw_double(text, "min_size", &lo, 0.0999, 1000) ||
                !kw_double(text, "max_size", &hi, 0.0999, 1000) ||
                !kw_short(text, "subsample", &f.nsub, 1, kMostSubsamples))
                return false;
            f.min_size = float(lo);
            f.max_size = float(hi);
            long s = 0;
            if (kw_optional(text, "method")) {
                if (!kw_short(text, nullptr, &f.method, kBlobClipboard, kBlobClone)) return false;
                if (kw_optional(text, "seed") && !kw_long(text, nullptr, &s, INT32_MIN, INT32_MAX))
                    return false;
            }
            if (!assure_eol(text)) return false;
            f.seed = SInt32(s);
            write_fields(c, f, f.seed != 0);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_fields(c, h, f)) return false;
            char line[200];
            if (f.seed != 0)
                std::snprintf(
                    line, sizeof line,
                    "blobs n %d min_size %10.5f max_size %10.5f subsample %d method %d seed %ld\n",
                    int(f.n), double(f.min_size), double(f.max_size), int(f.nsub), int(f.method),
                    long(f.seed));
            else
                std::snprintf(line, sizeof line,
                              "blobs n %d min_size %10.5f max_size %10.5f subsample %d method %d\n",
                              int(f.n), double(f.min_size), double(f.max_size), int(f.nsub),
                              int(f.method));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_fields(c, h, f)) return false;
            stone_nblobs = std::clamp<short>(f.n, 1, kMostBlobs);
            stone_minsize = size_in_range(f.min_size);
            stone_maxsize = std::max(stone_minsize, size_in_range(f.max_size));
            stone_nsub = std::clamp<short>(f.nsub, 1, kMostSubsamples);
            blobmethod = std::clamp<short>(f.method, kBlobClipboard, kBlobClone);
            if (f.seed == 0) {
                rnd();
                blobseed = seed;
            } else {
                blobseed = f.seed;
            }
            do_blobs(true);
            return true;
        case kScriptListElements: {
            if (!h) return false;
            add_sl_short(kCountLabel, get_session_offset(c), 1, kMostBlobs);
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            for (short label : {kMinLabel, kMaxLabel}) {
                add_sl_float(label, get_session_offset(c), 0.1f, 1000.0f);
                if (session_get_bytes(c, nullptr, 4, kElementFraction) != 0) return false;
            }
            add_sl_short(kSubLabel, get_session_offset(c), 1, kMostSubsamples);
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            if (h->length >= kMethodForm) {
                add_sl_popup(kMethodListLabel, get_session_offset(c), 0);
                if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            }
            if (h->length == kSeedForm) {
                add_sl_long(kSeedLabel, get_session_offset(c), INT32_MIN, INT32_MAX);
                if (session_get_bytes(c, nullptr, 4, kElementLongs) != 0) return false;
            }
            return true;
        }
        default:
            return true;
    }
}

void install_blobs() { install_effect_script(proc_blobs); }
