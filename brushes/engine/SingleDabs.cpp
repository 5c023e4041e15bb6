/*
 * Paints one dab at a given position with the current brush, outside any stroke. dab_of_paint
 * turns the caller's fractions into a pen from the pen table and into grain, opacity and depth in
 * the brush state, optionally driven by the clone source's luminance. It then stores the dab
 * through a callback run for each pattern copy, one callback for pens and another for the image
 * hose. The callbacks widen the caller's changed rectangle. The current colours are shared state,
 * so they are saved first and put back at the end.
 */
#include "brushes/engine/SingleDabs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/output/PatternSymmetries.h"
#include "brushes/engine/output/StructuredClone.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/engine/pen/PenRecords.h"
#include "platform/qd/QDRects.h"

namespace {

constexpr SInt16 kImageHose = 3;
constexpr SInt32 kWhole = 0x10000;

// The product is formed in 64 bits, and the division truncates toward zero: 0x8000 times 0x8000 is
// 0x4000.
SInt32 mul16(SInt64 a, SInt64 b) { return SInt32(a * b / 65536); }
SInt32 fraction(SInt32 f) { return std::clamp<SInt32>(f, 0, kWhole); }

// Reaches sd_proc through the enumerator's untyped data pointer. It holds borrowed pointers and
// lives only while place_dab runs.
struct DabRecord {
    pen_header** pen;
    Rect* changed;
};

void sd_proc(picture* pic, Point pt, SInt32* loc, void* data) {
    DabRecord& d = *static_cast<DabRecord*>(data);
    Rect r;
    // A copy that stored nothing must not widen the changed rectangle.
    if (!normal_store(d.pen, pt, loc, pic, &r)) return;
    dab_wet_paint_update(&r);
    UnionRect(d.changed, &r, d.changed);
}

// Filled by position in dab_of_paint, so the order of the fields matters.
struct HoseRecord {
    SInt32 rank1, rank2, rank3, angle, size;
    Rect* changed;
    StructuredCloneParams* clone;
};

void ihd_proc(picture* pic, SInt32* loc, void* data) {
    HoseRecord& h = *static_cast<HoseRecord*>(data);
    Rect r;
    if (structured_clone_store(pic, loc, h.rank1, h.rank2, h.rank3, h.angle, h.size, &r, true, *h.clone))
        UnionRect(h.changed, &r, h.changed);
}

// The luminance of the clone source under the dab, 0..1.0, for the expressions driven by it.
SInt32 clone_luminance(SInt32* loc) {
    const UInt32 c = clone_source_color(loc);
    const SInt32 R = (c >> 16) & 0xFF, G = (c >> 8) & 0xFF, B = c & 0xFF;
    // The weights add up to 100 and the 50 rounds. Multiplying by 257 spreads 0..255 over
    // 0..65535, so white gives 65535, one short of kWhole.
    return std::min<SInt32>((R * 30 + G * 59 + B * 11 + 50) / 100 * 257, kWhole);
}

// A rank the caller gives, or the rank's own sequence, as the image hose takes it.
SInt32 hose_rank(SInt32 given, SInt8 animator, bool sampled, SInt32 lum) {
    // A sequential rank ignores the caller's value.
    if (animator == kAnimatorSequential) return kHoseRankUnset;
    SInt32 k = fraction(given);
    if (sampled && animator == kAnimatorClone) k = mul16(k, lum);
    // A full rank is lowered by one so that it fits in 16 bits.
    return k == kWhole ? 0xFFFF : k;
}

void place_dab(aa_pen* pen, SInt32* loc, Rect* changed) {
    SInt32 at[2] = {loc[0], loc[1]};
    Point pt;
    pen_header** penh = nullptr;
    aa_brush_coerce(at, pen, &pt, &penh);
    // Leaves before the replay flag is raised, so there is nothing to undo.
    if (!penh || !*penh) return;
    // changed starts as the pen's own rectangle at pt, and sd_proc joins the stored copies to it.
    get_pen_rect(*penh, pt, changed);
    *glbLumivar.replaying_stroke = 1;
    // The pixel wells start afresh at every dab; the single-colour well is left alone.
    const bool well = use_pixel_well(), depth_well = use_pixel_well_depth();
    // The wells are prepared once before the copies are stored and finished once after them. The
    // two answers are kept so that each preproc gets its matching postproc.
    if (well) {
        pixel_well_init(pt);
        pixel_well_preproc(pt, *penh);
    }
    if (depth_well) {
        pixel_well_depth_init(pt);
        pixel_well_depth_preproc(pt, *penh);
    }
    DabRecord d{penh, changed};
    SInt32 copy[2] = {loc[0], loc[1]};
    enumerate_pattern_symmetries(*glbLumivar.main_drawing_picture, pt, copy, &d, sd_proc);
    if (well) pixel_well_postproc(pt, *penh);
    if (depth_well) pixel_well_depth_postproc(pt, *penh);
    *glbLumivar.replaying_stroke = 0;
}

}  // namespace

void dab_of_paint(SInt32* loc, Rect* changed, SInt32 size, SInt32 angle, SInt32 grain, SInt32 opacity,
                  SInt32 rank1, SInt32 rank2, SInt32 rank3, bool keep_angle, StructuredCloneParams& clone) {
    const BrushDefinition& b = engine_bdef();
    size = fraction(size);
    angle = fraction(angle);
    grain = fraction(grain);
    opacity = fraction(opacity);
    // The same rounded point fills both corners, which makes the empty rectangle that remains if
    // nothing is placed.
    const SInt16 v = SInt16(longtrueround(loc[1] / 65536.0)), h = SInt16(longtrueround(loc[0] / 65536.0));
    *changed = Rect{v, h, v, h};
    const UInt32 color = pBSR->cur_color, hsv = *glbLumivar.fore_hsv_color, rgb = *glbLumivar.fore_rgb_color;

    const SInt16 n_rad = *glbLumivar.n_rad_steps, n_ang = *glbLumivar.n_ang_steps;
    SInt32 lum = 0;
    // Size and angle ask for a sample only when the pen table has more than one step of them.
    const bool sampled = *glbLumivar.clone_source &&
                         ((b.radius_animator == kAnimatorClone && n_rad > 1) ||
                          (b.angle_animator == kAnimatorClone && n_ang > 1) ||
                          b.grain_animator == kAnimatorClone || b.opacity_animator == kAnimatorClone);
    if (sampled) {
        lum = clone_luminance(loc);
        // Luminance replaces size and angle outright, whereas grain, opacity and depth are
        // multiplied by it further down.
        if (b.radius_animator == kAnimatorClone) size = lum;
        if (b.angle_animator == kAnimatorClone && !keep_angle) angle = lum;
    }

    aa_pen* pen = nullptr;
    aa_pen** table = *glbLumivar.pen_vector;
    // The table runs through the size steps first: with 4 sizes, size step 2 at angle step 3 is
    // entry 2 + 4 * 3 = 14.
    const SInt32 index = SInt32(pen_step(size, n_rad)) + SInt32(n_rad) * pen_step(angle, n_ang);
    if (table && n_rad >= 1 && n_ang >= 1 && index >= 0 && index < *glbLumivar.nvector) pen = table[index];
    if (pen) {
        *glbLumivar.cur_radius = pen->radius;
    } else {
        // Without a pen the radius is worked out directly, from the minimum fraction at size 0 to
        // the full radius at 1.0. A radius of 10 with a fraction of 0.2 at half size gives 10 *
        // (0.2 + 0.8 * 0.5) = 6.
        const double mrf = b.min_radius_fraction;
        *glbLumivar.cur_radius = brush_fix(b.radius * (mrf + (1 - mrf) * size / 65536.0));
    }

    // A clone-sampling brush without a source places nothing.
    if (b.clone_sample && !*glbLumivar.clone_source) return;
    // The call takes a writable position, so it gets a copy. place_dab later uses this same copy,
    // while the image hose starts again from loc.
    SInt32 at[2] = {loc[0], loc[1]};
    clone_and_modify_dab_color(nullptr, at);

    picture* target = *glbLumivar.main_drawing_picture;
    const bool in_layer = target != *glbLumivar.main_drawing_buffer;
    set_stroke_brush_state(b);
    // A target other than the main buffer counts as a layer, and only there do transparency and
    // pick-up apply.
    pBSR->write_transparency = in_layer && !*glbLumivar.preserve_transparency;
    pBSR->pick_up_underlying = in_layer && *glbLumivar.pick_up_underlying_color;

    SInt32 g = mul16(grain, brush_fix(b.grain));
    if (sampled && b.grain_animator == kAnimatorClone) g = mul16(g, lum);
    set_brush_state_grain_unmapped(g);
    SInt32 o = mul16(opacity, brush_fix(b.opacity));
    if (sampled && b.opacity_animator == kAnimatorClone) o = mul16(o, lum);
    set_brush_state_opacity(o);
    // The caller gives no depth fraction, so the brush's own depth is the starting value.
    SInt32 d = brush_fix(b.depth);
    if (sampled && b.depth_animator == kAnimatorClone) d = mul16(d, lum);
    pBSR->depth = d;
    pBSR->depth_8_8 = SInt16(UInt32(d) >> 8);

    if (b.is_digital_wet_brush() && target && !glbFunc.get_digital_wet(target)) attach_digital_wet(target);

    // With no target nothing is stored, but control still reaches the colour restore below.
    if (!target) {
    } else if (b.stroke_type == kImageHose) {
        HoseRecord r{hose_rank(rank1, b.rank1_animator, sampled, lum), hose_rank(rank2, b.rank2_animator, sampled, lum),
                     hose_rank(rank3, b.rank3_animator, sampled, lum), angle, size, changed, &clone};
        SInt32 copy[2] = {loc[0], loc[1]};
        enumerate_pattern_symmetries_fixed(target, copy, &r, ihd_proc);
    } else if (pen) {
        place_dab(pen, at, changed);
    }

    // Undoes the colour changes made for this dab, so the next one starts from the user's colour.
    set_brush_state_cur_color(color);
    *glbLumivar.fore_hsv_color = hsv;
    *glbLumivar.fore_rgb_color = rgb;
}
