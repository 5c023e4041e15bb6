/*
 * Walks the clipped rows of a dab and supplies what its stores need on the way: paper grain under
 * a run, clone offsets, buffers and stroke figures. A store hands its callbacks to
 * for_all_pen_spans, which reports the clipped rectangle first and then each row with its run.
 * Grain and clone state lives in the shared glbLumivar fields, so the offsets must be updated for
 * a dab before its runs read them.
 */
#include "brushes/engine/pen/DabServices.h"

#include <algorithm>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/StrokeEntries.h"
#include "core/CRandom.h"
#include "document/layers/Cruiser.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"

UInt32 last_clone_jitter_time = 0;
thread_local constinit const DabPlace* gDabPlace = nullptr;

namespace {

constexpr SInt16 kDirectGrainRun = 150;

// Paper of no texture: full grain everywhere.
const UInt8* flat_grain() {
    // One byte longer than the largest SInt16 count, 32,767, so a run of full length fits.
    static UInt8 flat[0x8000];
    static const bool filled = (std::fill(std::begin(flat), std::end(flat), UInt8(255)), true);
    (void)filled;
    return flat;
}

// v mod n in 0 .. n - 1.
SInt32 wrap(SInt32 v, SInt32 n) {
    // C++ gives the remainder the sign of v: -3 with n of 8 leaves -3, which becomes 5. n must be
    // positive, which the caller has checked.
    const SInt32 r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace

SInt32 for_all_pen_spans(pen_header* pen, Point pt, const Rect* clip, void* data,
                         PenRectProc rectproc, PenRowProc rowproc, PenSpanProc spanproc) {
    Rect whole;
    get_pen_rect(pen, pt, &whole);
    Rect r{std::max(whole.top, clip->top), std::max(whole.left, clip->left),
           std::min(whole.bottom, clip->bottom), std::min(whole.right, clip->right)};
    Rect pr{SInt16(r.top - whole.top), SInt16(r.left - whole.left), SInt16(r.bottom - whole.top),
            SInt16(r.right - whole.left)};
    // Runs before the empty test, so it is called even for a dab wholly clipped away. The rows
    // below use pr as this call leaves it.
    if (rectproc) rectproc(&r, &pr, Point{whole.top, whole.left}, pen->org_h, pen->org_v, data);
    if (pr.top >= pr.bottom) return 0;
    UInt8* coverage = pen_coverage(pen);
    for (SInt16 i = pr.top; i < pr.bottom; ++i) {
        if (rowproc) rowproc(i, data);
        if (spanproc)
            spanproc(coverage + SInt32(i) * pen->ncols + pr.left, SInt16(pr.right - pr.left),
                     pr.left, i, data);
    }
    return 0;
}

void update_random_grain_offsets() {
    *glbLumivar.grain_x_offset = SInt16((SInt32(FixRand()) * *glbLumivar.grain_ncols) >> 16);
    *glbLumivar.grain_y_offset = SInt16((SInt32(FixRand()) * *glbLumivar.grain_nrows) >> 16);
}

const UInt8* brush_get_grain(SInt16 h, SInt16 v, SInt16 count) {
    const SInt32 nrows = *glbLumivar.grain_nrows, ncols = *glbLumivar.grain_ncols;
    Handle body = *glbLumivar.grain_body;
    // An empty paper has no tile to wrap over: it is read as flat grain.
    if (nrows <= 0 || ncols <= 0 || !body || !*body) return flat_grain();
    const SInt32 org_v = glbFunc.GetOrgY(nullptr), org_h = glbFunc.GetOrgX(nullptr);
    const SInt32 row = wrap(SInt32(v) + *glbLumivar.grain_y_offset + org_v, nrows);
    const SInt32 col = wrap(SInt32(h) + *glbLumivar.grain_x_offset + org_h, ncols);
    // A short run points straight into the paper. A longer one is copied to the shared grain_buf,
    // which the next long run overwrites, so its bytes must be used before asking again.
    if (count < kDirectGrainRun)
        return reinterpret_cast<const UInt8*>(*body) + row * SInt32(*glbLumivar.grain_x_ncols) +
               col;
    UInt8* out = reinterpret_cast<UInt8*>(grain_buf);
    if (!out) return flat_grain();
    glbFunc.grain_get(SInt16(row - org_v), SInt16(col - org_h), count, out);
    return out;
}

SInt32 update_clone_offsets_for_dab(Point pt, bool moving) {
    if (*glbLumivar.clone_awaiting) {
        if (engine_bdef().clone_type == 0) {
            *glbLumivar.clone_delta_h = *glbLumivar.master_clone_delta_h = 0;
            *glbLumivar.clone_delta_v = *glbLumivar.master_clone_delta_v = 0;
            *glbLumivar.clone_cnt = 0;
            *glbLumivar.clone_awaiting = 0;
        } else if (*glbLumivar.clone_max <= 1 && *glbLumivar.clone_cnt == 1) {
            Point at{SInt16(pt.v + glbFunc.GetOrgY(nullptr)),
                     SInt16(pt.h + glbFunc.GetOrgX(nullptr))};
            glbFunc.add_clone_dest_cp(at);
        }
    }
    if (!moving) return 0;
    if (*glbLumivar.clone_following) {
        const SInt32 direc = *glbLumivar.stroke_direc;
        auto trail = [](SInt32 trig) {
            // The trigonometric values are 2.30 numbers and the shift makes them 16.16. A
            // following amount of 10.0 with a cosine of 1 gives -10 pixels, opposite to the
            // stroke.
            const SInt64 t = SInt64(double(trig >> 14) * clone_following_amount / 65536.0);
            return SInt16(-((t + 0x8000) >> 16));
        };
        *glbLumivar.clone_delta_h = trail(FracCos(direc));
        *glbLumivar.clone_delta_v = trail(FracSin(direc));
    }
    const SInt32 J = engine_bdef().clone_jitter_amount;
    if (J > 0) {
        const UInt32 now = TickCount();
        const UInt32 threshold = UInt16(engine_bdef().clone_jitter_time_threshold);
        // With the last jitter at tick 100 and a threshold of 10, tick 110 still returns here and
        // 111 draws new offsets.
        if (last_clone_jitter_time != 0 && last_clone_jitter_time + threshold >= now) return 0;
        last_clone_jitter_time = now;
        const SInt32 r1 = FixRand();
        // The result is dropped, but the draw advances the generator; without it the vertical
        // jitter and later draws would change.
        FixRand();
        const SInt32 r3 = FixRand();
        const SInt16 jh = SInt16(((r1 * J) >> 16) - J / 2), jv = SInt16(((r3 * J) >> 16) - J / 2);
        // With a single clone the jitter is added to the master offset, not to the current one, so
        // it does not build up from dab to dab.
        if (*glbLumivar.clone_max > 1) {
            *glbLumivar.clone_delta_h = jh;
            *glbLumivar.clone_delta_v = jv;
        } else {
            *glbLumivar.clone_delta_h = SInt16(*glbLumivar.master_clone_delta_h + jh);
            *glbLumivar.clone_delta_v = SInt16(*glbLumivar.master_clone_delta_v + jv);
        }
    }
    return 0;
}

SInt32 get_clone_info(void** source, SInt16* dh, SInt16* dv, bool* wraps) {
    picture* src = *glbLumivar.clone_source;
    *source = src;
    *dh = *glbLumivar.clone_delta_h;
    *dv = *glbLumivar.clone_delta_v;
    // mode and shift are discarded. A null source, or a host without get_pattern, counts as not
    // wrapping.
    SInt16 mode = 0, shift = 0;
    *wraps = src && glbFunc.get_pattern && glbFunc.get_pattern(src, &mode, &shift);
    return 0;
}

SInt32 get_brush_buffers(UInt32** clone, SInt16* height, SInt16* width, UInt32** composite,
                         SInt16* composite_width) {
    *clone = reinterpret_cast<UInt32*>(clone_buf);
    *height = *glbLumivar.clone_buf_height;
    *width = *glbLumivar.clone_buf_width;
    *composite = reinterpret_cast<UInt32*>(clone_composite_buf);
    *composite_width = *glbLumivar.clone_buf_width;
    return 0;
}

SInt32 get_stroke_direction() { return *glbLumivar.stroke_direc; }

SInt32 get_brush_radius() { return *glbLumivar.cur_radius; }

namespace {
SInt32 dab_travel = -1;
}
SInt32 get_dab_travel() { return dab_travel; }
void set_dab_travel(SInt32 travel) { dab_travel = travel; }

SInt32 set_wet_undo_context(void*) { return 0; }
