/*
 * Repaints the whole document with automatic dabs whose angles follow the brightness edges of the
 * clone source. That brightness is blurred in a separate plane, lent to the document's top bytes
 * while a point set is laid over a grid of cells, and the old top bytes are put back at the end.
 * The undo entry is made before the first pixel changes, because a stopped run is rolled back
 * through it. The generator states taken at the start go into the script token, and playing the
 * token sets them again before the same run.
 */
#include "effects/distort/AutoBrushstroke.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/SingleDabs.h"
#include "core/CRandom.h"
#include "core/resources/KVResourceFile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

AutoBrushstrokeServices gServices;
// The two random generators' states as the last run began: its token carries them so that a
// played run draws the same random values and lays the same dabs.
AutoBrushstrokeSeeds gRunSeeds;

enum : short { kBlurTitle = 15700, kStrokesTitle = 15701, kWetAlert = 215, kNoBuffer = 606, kNoMemory = 11,
               kUndoMissing = 249 };

// Without an alert function the failure is silent; the callers still return false.
void alert(short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(1, index);
}

void start_progress(short title) {
    const DocumentServices& ds = document_services();
    unsigned char name[256] = {0};
    if (ds.get_index_string) ds.get_index_string(name, 1, title);
    if (ds.wk_start) ds.wk_start(name);
}
// False when no progress function is installed, so the run then goes to its end.
bool stopped(float fraction) {
    const DocumentServices& ds = document_services();
    return ds.wk_fraction && ds.wk_fraction(fraction);
}
void end_progress() {
    if (document_services().wk_done) document_services().wk_done();
}

// The authored point set the static-bristle speckles use too: 'PST2' 1 of the application's
// resource file.
bool unpack_pset(std::vector<PointSetPoint>* out) {
    out->clear();
    TKVResource* res = get_application_resource(kSpeckleResourceType, kSpeckleResourceID);
    if (!res) return false;
    const SInt16 n = speckle_record_count(res->GetData(), res->GetSize());
    try {
        out->reserve(size_t(std::max<SInt16>(n, 0)));
        for (SInt16 k = 0; k < n; ++k) {
            const SpeckleRecord r = speckle_record(res->GetData(), k);
            out->push_back({r.x, r.y});
        }
    } catch (const std::bad_alloc&) {
        out->clear();
    }
    // Reached after a failed allocation too, so the resource is released on both paths.
    res->ReleaseResource();
    // An empty set counts as a failure, since auto_brushstroke divides by the number of points.
    return !out->empty();
}

}  // namespace

void install_auto_brushstroke_services(const AutoBrushstrokeServices* s) {
    gServices = s ? *s : AutoBrushstrokeServices{};
}

// Blurs the plane in place with four passes of a rounded 9-row window. False means no memory or a
// stop by the user; after a stop the plane is left partly blurred, so the caller must discard it.
// An empty plane is a success.
bool lowpass_plane(std::vector<UInt8>& plane, int w, int h, bool report) {
    if (w <= 0 || h <= 0) return true;
    // Half widths of the window's nine rows. Each row spans 2 × half + 1 pixels: 1 + 5 + 7 + 7 + 9
    // + 7 + 7 + 5 + 1 = 49, the divisor used below. Changing a width means changing that divisor
    // and its rounding term.
    static const int half[9] = {0, 2, 3, 3, 4, 3, 3, 2, 0};
    // The pass's input, a padded row and the row's sums: without them the blur ends at once,
    // after the memory alert, the plane as it was.
    std::vector<UInt8> in;
    std::vector<int> padded, sums;
    try {
        if (AllocationRefused("brushstroke blur")) throw std::bad_alloc();
        in.resize(plane.size());
        padded.resize(size_t(w) + 8);
        sums.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        alert(kNoMemory);
        return false;
    }
    float fraction = 0;
    for (int pass = 0; pass < 4; ++pass) {
        // Each pass reads a copy, because rows already written would otherwise feed into the
        // windows of the rows below them.
        std::copy(plane.begin(), plane.end(), in.begin());
        for (int y = 0; y < h; ++y) {
            if (report) {
                fraction += 1.0f / float(4 * h);
                if (stopped(fraction)) return false;
            }
            std::fill(sums.begin(), sums.end(), 0);
            for (int d = 0; d < 9; ++d) {
                const int row = std::clamp(y + d - 4, 0, h - 1);
                const UInt8* src = in.data() + size_t(row) * size_t(w);
                // Four extra columns on each side repeat the edge pixel, as the clamped row number
                // does above and below. Every window therefore has its full 49 samples and the
                // borders do not darken.
                for (int x = -4; x < w + 4; ++x) padded[size_t(x + 4)] = src[std::clamp(x, 0, w - 1)];
                // A running sum over the row's span moves one column a step.
                const int hw = half[d];
                int s = 0;
                for (int x = -hw; x <= hw; ++x) s += padded[size_t(x + 4)];
                for (int x = 0; x < w; ++x) {
                    sums[size_t(x)] += s;
                    // With a half width of 2, the step from x = 10 to 11 adds column 13 and drops
                    // column 8. The test skips the step after the last pixel, which for the widest
                    // row would read one past the padding.
                    if (x + 1 < w) s += padded[size_t(x + 1 + hw + 4)] - padded[size_t(x - hw + 4)];
                }
            }
            UInt8* dst = plane.data() + size_t(y) * size_t(w);
            // Adding 24 rounds to the nearest value: a sum of 4925 gives 101, where plain division
            // would give 100.
            for (int x = 0; x < w; ++x) dst[x] = UInt8((sums[size_t(x)] + 24) / 49);
        }
    }
    return true;
}

// Compares the pixel at the fractions x, y of the plane with the one r rows above and the one r
// columns to the right. True when the two differences together reach 15. For a pixel of 100 with
// 110 above and 94 to the right, up is 10 and across is 6, so 16 passes. The differences are
// stored even when the result is false, unless the plane is empty.
bool load_gradient(const std::vector<UInt8>& plane, int w, int h, double x, double y, double* across, double* up,
                   int r) {
    if (w <= 0 || h <= 0) return false;
    const int row = std::clamp(int(std::trunc(h * y)), 0, h - 1);
    const int column = std::clamp(int(std::trunc(w * x)), 0, w - 1);
    auto at = [&](int rr, int cc) { return int(plane[size_t(rr) * size_t(w) + size_t(cc)]); };
    const int v = at(row, column);
    // Above the top edge the difference is 0, while past the right edge the last column stands in.
    const int U = row - r < 0 ? 0 : at(row - r, column) - v;
    const int V = at(row, std::min(column + r, w - 1)) - v;
    *up = U;
    *across = -V;
    return std::abs(U) + std::abs(V) >= 15;
}

namespace {

// Runs the whole effect and returns in changed the area to redraw. The checks and allocations come
// before the undo entry, so a failure among them leaves the pixels untouched. A stop during the
// strokes also sets aborted; a stop during the blur only returns false.
bool auto_brushstroke(canvas* doc, Rect* changed) {
    const VariationServices& vs = variation_services();
    if (!vs.clone_source_exists || !vs.clone_source_exists() || !vs.clone_lum) return false;
    if (gServices.variant_is_wet && gServices.variant_is_wet()) {
        alert(kWetAlert);
        return false;
    }
    if (!gServices.set_drawing_buffer || !gServices.set_drawing_buffer()) {
        alert(kNoBuffer);
        return false;
    }
    std::vector<PointSetPoint> points;
    if (!unpack_pset(&points)) return false;
    Rect R{0, 0, doc->height, doc->width};
    const int w = R.right - R.left, h = R.bottom - R.top;
    const long area = long(w) * long(h);
    std::vector<UInt32> row, source;
    std::vector<UInt8> field, kept;
    try {
        row.resize(size_t(w));
        source.resize(size_t(w));
        field.resize(size_t(area));
        kept.resize(size_t(area));
    } catch (const std::bad_alloc&) {
        alert(kNoMemory);
        return false;
    }
    aborted = false;
    // Taken before the first random draw; any draw ahead of this would make a played run differ
    // from the recorded one.
    gRunSeeds = {start_rnd(), eng_state()};
    save_for_undo(doc, &R, kAutoBrushstrokeToken);
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    // Both later stops call undo to restore the document, so no pixel may change until this run's
    // own entry is known to be the newest.
    if (!e || e->name_token != kAutoBrushstrokeToken) {
        alert(kUndoMissing);
        return false;
    }
    // The brightness of the clone source into every mask byte.
    for (short y = R.top; y < R.bottom; ++y) {
        RIP_pb_get(doc->pd, y, R.left, short(w), row.data());
        vs.clone_lum(y, R.left, short(w), source.data());
        for (int x = 0; x < w; ++x) {
            const UInt32 s = source[size_t(x)];
            // Rounded, unlike luminance_of, which truncates: pure red gives 77 here and 76 there.
            // The weights add up to 100, so white stays 255 and fits the byte.
            const UInt32 lum = (30 * ((s >> 16) & 0xFF) + 59 * ((s >> 8) & 0xFF) + 11 * (s & 0xFF) + 50) / 100;
            kept[size_t(y - R.top) * size_t(w) + size_t(x)] = UInt8(row[size_t(x)] >> 24);
            field[size_t(y - R.top) * size_t(w) + size_t(x)] = UInt8(lum);
        }
    }
    start_progress(kBlurTitle);
    const bool blurred = lowpass_plane(field, w, h, true);
    end_progress();
    if (!blurred) {
        undo(true);
        return false;
    }
    for (short y = R.top; y < R.bottom; ++y) {
        RIP_pb_get(doc->pd, y, R.left, short(w), row.data());
        const UInt8* f = field.data() + size_t(y - R.top) * size_t(w);
        // Only the top byte is replaced; the colours stay until the dabs paint over them.
        for (int x = 0; x < w; ++x) row[size_t(x)] = UInt32(f[x]) << 24 | (row[size_t(x)] & 0x00FFFFFFu);
        RIP_pb_put(doc->pd, y, R.left, short(w), row.data());
    }
    // The strokes: every cell of an n × n grid gets the whole point set, covering the document
    // about twice.
    const double A = std::max(0.01f, get_brush_area());
    const long N = long(points.size());
    // F is the number of cells along each side. For 1000 × 800 pixels, a dab area of 100 and 40
    // points, it is the root of 400, so 20 × 20 cells × 40 points lay 16000 dabs, or 1600000
    // pixels: twice the document.
    const double F = std::sqrt(double(area) * 2.0 / A / double(N));
    const double step = 1.0 / F;
    // Rounded up so that a part cell covers the right and bottom edges: F = 2.5 gives a step of
    // 0.4 and three cells, the last starting at 0.8. The upper limit keeps the count within a
    // short.
    const short n = short(std::clamp<double>(std::ceil(F), 1, 32000));
    const float inc = 1.0f / float(double(N) * n * n);
    start_progress(kStrokesTitle);
    float fraction = 0;
    bool first = true;
    StructuredCloneParams hose = image_hose_params();
    // Limits the edge search below to half the width, and to 238 pixels at most. A document under
    // 6 pixels wide gets no search, and its dabs keep angle 0.
    const int most_r = std::min(w / 2, 239);
    double cy = 0;
    for (short i = 0; i < n; ++i, cy += step) {
        double cx = 0;
        for (short j = 0; j < n; ++j, cx += step) {
            for (const PointSetPoint& p : points) {
                // Counted before the skip below, so points outside the document advance the
                // progress too and it still ends near 1.
                fraction += inc;
                if (stopped(fraction)) {
                    end_progress();
                    undo(true);
                    aborted = true;
                    return false;
                }
                const double x = p.x * step + cx, y = p.y * step + cy;
                // In a part cell starting at 0.8 with step 0.4, a point at 0.6 lands on 1.04 and
                // is dropped.
                if (x >= 1.0 || y >= 1.0) continue;
                double a = 0;
                // The radius grows until the difference is strong enough, so the nearest clear
                // edge sets the angle; where none is found the angle stays 0.
                for (int r = 2; r < most_r; ++r) {
                    double across = 0, up = 0;
                    if (load_gradient(field, w, h, x, y, &across, &up, r)) {
                        // Dividing by π rather than 2π makes opposite gradients differ by exactly
                        // one. Up and across both 10 give 0.25, both -10 give 1.25, and the cut to
                        // 16 bits below turns either into 16384.
                        a = 0.5 - std::atan2(up, across) / M_PI;
                        break;
                    }
                }
                // Positions are 16.16 fixed point, horizontal first: x = 0.25 in a width of 1000
                // becomes 250 × 65536.
                SInt32 loc[2] = {SInt32((long(R.left) << 16) + long(std::trunc(x * w * 65536.0 + 0.5))),
                                 SInt32((long(R.top) << 16) + long(std::trunc(y * h * 65536.0 + 0.5)))};
                const SInt32 angle = SInt32(UInt16(UInt32(SInt32(std::trunc(a * 65536.0 + 0.5)))));
                // Drawn in separate statements to fix their order. As arguments of the call they
                // could be evaluated in any order, and a played run might hand them to the dab
                // differently.
                const SInt32 r1 = FixRand(), r2 = FixRand(), r3 = FixRand();
                Rect dab{0, 0, 0, 0};
                // At the variant's own size: the dab count above covers the document twice
                // with dabs of that area (the least size would leave most of it bare).
                dab_of_paint(loc, &dab, 0x10000, angle, 0x10000, 0x10000, r1, r2, r3, true, hose);
                // The first dab replaces the rectangle instead of joining it, since a union with
                // the empty one at 0, 0 would stretch the area to the top left corner.
                if (first) *changed = dab, first = false;
                else {
                    changed->top = std::min(changed->top, dab.top), changed->left = std::min(changed->left, dab.left);
                    changed->bottom = std::max(changed->bottom, dab.bottom);
                    changed->right = std::max(changed->right, dab.right);
                }
            }
        }
    }
    end_progress();
    // Every pixel gets its own mask byte back.
    for (short y = R.top; y < R.bottom; ++y) {
        // The row is read again because the dabs have changed its colours; only the top byte is
        // then restored.
        RIP_pb_get(doc->pd, y, R.left, short(w), row.data());
        const UInt8* k = kept.data() + size_t(y - R.top) * size_t(w);
        for (int x = 0; x < w; ++x) row[size_t(x)] = UInt32(k[x]) << 24 | (row[size_t(x)] & 0x00FFFFFFu);
        RIP_pb_put(doc->pd, y, R.left, short(w), row.data());
    }
    done_with_undo();
    // No point fell inside the document, so the whole of it is reported.
    if (first) *changed = R;
    return true;
}

}  // namespace

// Works on the whole document only: a partial selection or a layer as the target ends it without
// an alert. The token is recorded after a completed run, so a stopped or refused one leaves
// nothing in the script.
void do_auto_brushstroke(bool) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    bool whole = true, to_layer = false;
    // Without a selection, a floating picture alone makes the layer the target.
    if (doc->edit_area) is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
    else to_layer = doc->floating_picture != nullptr;
    if (to_layer || !whole) return;
    Rect changed{0, 0, 0, 0};
    const bool painted = auto_brushstroke(doc, &changed);
    // The flag is cleared here so that this stop does not linger for whatever reads it next.
    if (aborted) {
        aborted = false;
        return;
    }
    if (!painted) return;
    rec_auto_brushstroke();
    inval_picture_rect(doc, &changed);
    doc->changed = true;
}

namespace {

// Null seeds write a bare token, which plays without setting the generators. The larger size
// covers the two 4-byte values, whose order must match the reads in proc_auto_brushstroke.
void write_token(session_channel* c, const AutoBrushstrokeSeeds* seeds) {
    const token_writer w{c};
    if (!seeds) {
        w.header(kAutoBrushstrokeToken, 8);
        return;
    }
    w.header(kAutoBrushstrokeToken, 16);
    w.s32(seeds->rnd);
    w.s32(seeds->eng);
}

}  // namespace

void rec_auto_brushstroke() { write_token(nullptr, &gRunSeeds); }

// Handles registration, both conversions between text and token, and playing. Malformed text
// returns false before any token is written.
bool proc_auto_brushstroke(short mode, session_channel* c, token_header* h, char** text, bool) {
    // A token of an earlier recording has no seeds: it plays from the generators as they are.
    AutoBrushstrokeSeeds seeds{};
    // False for a token without 8 bytes of data or when a read fails; the callers then treat it as
    // unseeded.
    auto read = [&] {
        if (!h || !token_has_data(h, 8)) return false;
        return session_get_bytes(c, reinterpret_cast<char*>(&seeds.rnd), 4, kElementLongs) == 0 &&
               session_get_bytes(c, reinterpret_cast<char*>(&seeds.eng), 4, kElementLongs) == 0;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("auto_brushstroke", proc_auto_brushstroke);
            register_token(kAutoBrushstrokeToken, proc_auto_brushstroke, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The word is optional, but once present both numbers must follow it.
            if (!text) return false;
            const bool seeded = kw_optional(text, "seeds");
            long a = 0, b = 0;
            if (seeded && (!kw_long(text, nullptr, &a, 1, 2147483646) || !kw_long(text, nullptr, &b, 1, 2147483646)))
                return false;
            if (!assure_eol(text)) return false;
            seeds = {SInt32(a), SInt32(b)};
            write_token(c, seeded ? &seeds : nullptr);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) {
                script_output("auto_brushstroke\n");
                return true;
            }
            char line[80];
            // Gives the same form that the text branch above reads, so seeds survive a round trip.
            // Even two 11-character numbers make a line of 48 characters, well within the buffer.
            std::snprintf(line, sizeof line, "auto_brushstroke seeds %ld %ld\n", long(seeds.rnd), long(seeds.eng));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The seeds must be set before the run, which takes the generator states at its start
            // and draws from them for every dab.
            if (read()) {
                set_rnd_seed(seeds.rnd);
                set_eng_seed(seeds.eng);
            }
            do_auto_brushstroke(true);
            if (effect_services().menu_update) effect_services().menu_update();
            return true;
        default: return true;
    }
}

void install_auto_brushstroke() { install_effect_script(proc_auto_brushstroke); }
