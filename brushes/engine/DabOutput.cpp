/*
 * Turns one tracked stroke point into stored paint. output_point picks a pen through evaluate_pen,
 * settles the dab's colour and then its grain, opacity and depth in the brush state, splits the
 * position into whole pixel and sub-pixel phase, and stores the copies the pattern symmetries ask
 * for between the well's pre and post steps. An image hose leaves that path after the levels and
 * places nozzle cells instead. The steps talk through pBSR, the glbLumivar pointers and backwards,
 * so their order matters.
 */
#include "brushes/engine/DabOutput.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/output/PatternSymmetries.h"
#include "brushes/engine/output/StructuredClone.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/engine/pen/PenRecords.h"
#include "brushes/wet/WaterColorLayer.h"

PointSmoother thePointSmoother;

// With a = 0x8000 (one half) and n = 4 the product is 1.5 in 16.16, which rounds up to step 2. A
// table of one step gives 0 for every a.
SInt16 pen_step(SInt32 a, SInt16 n) {
    SInt32 x = SInt32(SInt64(a) * (SInt64(n) * 65536 - 65536) / 65536);
    // The fraction is masked off and the shift keeps the sign, so a negative fraction arrives
    // below zero and is caught by the next test.
    x = SInt32(UInt32(x + 0x8000) & 0xFFFF0000u) >> 16;
    if (x < 0) return 0;
    return x > n - 1 ? SInt16(n - 1) : SInt16(x);
}

bool clone_and_modify_dab_color(BrushTrackingState* state, SInt32* loc) {
    const BrushDefinition& b = engine_bdef();
    BrushColorModifyProc cmp = *glbLumivar.colormodifyproc;
    UInt32& hsv = *glbLumivar.fore_hsv_color;
    UInt32& rgb = *glbLumivar.fore_rgb_color;
    if (b.clone_sample) {
        if (!*glbLumivar.clone_source) return false;
        clone_sample_color(loc);
        // HSV is refreshed from the sampled RGB here, so that a variation working in HSV starts
        // from the clone source's colour and not from the previous one.
        if (cmp && cmp(2, state, &rgb) && cmp(1, state, &hsv)) hsv = rgb2hsv(rgb);
    }
    // Runs after the sampling, so the source is read at the unmoved position, while the caller
    // stores at whatever loc holds on return.
    if (locmodifyproc && state) locmodifyproc(loc, state);
    if (cmp) {
        // The answer to selector 1 decides which form selector 3 is handed. After an HSV change
        // RGB is derived again, so both forms agree before the brush state takes the colour.
        if (cmp(1, state, &hsv)) {
            if (cmp(3, state, &hsv)) {
                rgb = hsv2rgb(hsv);
                set_brush_state_cur_color(rgb);
            }
        } else if (cmp(3, state, &rgb)) {
            set_brush_state_cur_color(rgb);
        }
    }
    // Comes last because it is handed the address of the colour in the brush state, which the
    // variation above may just have replaced.
    if (!b.clone_sample && glbFunc.printable_color_check)
        glbFunc.printable_color_check(&pBSR->cur_color);
    return true;
}

namespace {

constexpr SInt16 kImageHose = 3, kMultiStroke = 1;

// The product is taken in 64 bits and the division rounds toward zero, where a shift would round
// down: -1 times 0x8000 gives 0, not -1.
SInt32 mul16(SInt64 a, SInt64 b) { return SInt32(a * b / 65536); }

SInt16 step_of(SInt32 a, SInt16 n) { return pen_step(a, n); }

// longtrueround(loc / 65536.0 * n) in integers: with a 16-bit n the product, the half added
// and the floor are all exact in a double (under 2^47), so both give the same for every loc.
static_assert(sizeof(aa_pen::phases) == 2);
SInt32 phase_round(SInt32 loc, SInt32 n) { return SInt32((SInt64(loc) * n + 0x8000) >> 16); }

// Travels through the symmetry enumeration as its untyped data pointer. It lives on the stack of
// store_with_wrap, so it is valid only during that call.
struct WrapRecord {
    SInt16 flag;
    pen_header** pen;
};

void sww_proc(picture* pic, Point pt, SInt32* loc, void* data) {
    WrapRecord& w = *static_cast<WrapRecord*>(data);
    Rect r;
    // r is read only after a true return, since normal_store can give up before writing it.
    if (normal_store(w.pen, pt, loc, pic, &r)) glbFunc.output_point_update(&r, w.flag, false);
}

// Every copy of a dab shares the ranks, angle and size in the record, which were chosen once
// before the enumeration began.
void ihs_proc(picture* pic, SInt32* loc, void* data) {
    ImageHoseRecord& h = *static_cast<ImageHoseRecord*>(data);
    Rect r;
    if (structured_clone_store(pic, loc, h.rank1, h.rank2, h.rank3, h.angle, h.size, &r, true,
                               *h.clone))
        glbFunc.output_point_update(&r, 1, false);
}

// The dab's colour: a replayed stroke's own, or the clone source's, varied by the brush.
// False when the dab is not to be stored.
bool set_dab_color(BrushTrackingState* state, StrokeParams& params, SInt32* loc) {
    const BrushDefinition& b = engine_bdef();
    BrushColorModifyProc cmp = *glbLumivar.colormodifyproc;
    UInt32& rgb = *glbLumivar.fore_rgb_color;
    if (params.replaying && (!params.playback || b.stroke_type == kMultiStroke)) {
        const SInt32 radius = *glbLumivar.cur_radius;
        // px and py are fractions of the current radius: radius 10.0 and px 0.5, both in 16.16,
        // move loc[0] by 5.0. cur_radius must therefore be this dab's before the call.
        loc[0] += mul16(radius, params.px);
        loc[1] += mul16(radius, params.py);
        // The recorded colour is put back only for a brush whose colour varies or is sampled;
        // otherwise the current colour stands.
        if ((cmp && cmp(2, state, &rgb)) || b.clone_sample) set_brush_state_cur_color(params.color);
        return true;
    }
    return clone_and_modify_dab_color(state, loc);
}

// What a dab's grain, opacity and depth follow from: the three animation fractions and the
// brush's values, compared as bits so that equal keys are the same inputs.
struct LevelInputs {
    SInt32 grain_a, opacity_a, depth_a;
    float grain, min_grain, max_grain, opacity, depth;
};

// The brush state those inputs gave the last time: grain, opacity, their pre-scaled forms and
// depth lie side by side in the record and are kept as one block, beside depth_8_8.
constexpr size_t kLevelsFirst = offsetof(BrushStateRec, grain);
constexpr size_t kLevelsEnd = offsetof(BrushStateRec, depth) + sizeof(SInt32);
// take_levels and give_levels copy this range as raw bytes. A field added between grain and depth
// would be overwritten with a stale value on each reuse, so a change of size stops the build.
static_assert(kLevelsEnd - kLevelsFirst == 3 * sizeof(SInt32) + 10 * sizeof(UInt16),
              "only the levels lie in the block");
struct Levels {
    unsigned char block[kLevelsEnd - kLevelsFirst];
    SInt16 depth_8_8;
};

Levels take_levels(const BrushStateRec& r) {
    Levels l;
    std::memcpy(l.block, reinterpret_cast<const unsigned char*>(&r) + kLevelsFirst, sizeof l.block);
    l.depth_8_8 = r.depth_8_8;
    return l;
}

void give_levels(const Levels& l, BrushStateRec& r) {
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + kLevelsFirst, l.block, sizeof l.block);
    r.depth_8_8 = l.depth_8_8;
}

// Field by field: in was just written a field at a time, and reading it back in wider words
// would wait for those writes.
bool same_bits(const LevelInputs& a, const LevelInputs& b) {
    // Comparing bits lets a NaN equal itself, and 0.0 differ from -0.0, which costs no more than a
    // fresh calculation.
    const auto bits = [](float f) { return std::bit_cast<UInt32>(f); };
    return a.grain_a == b.grain_a && a.opacity_a == b.opacity_a && a.depth_a == b.depth_a &&
           bits(a.grain) == bits(b.grain) && bits(a.min_grain) == bits(b.min_grain) &&
           bits(a.max_grain) == bits(b.max_grain) && bits(a.opacity) == bits(b.opacity) &&
           bits(a.depth) == bits(b.depth);
}

void set_grain_opacity_depth(BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    const UInt32 flags = b.behavior_flags;
    // The three fractions depend on the tracking state, so they are asked for on every dab; only
    // the work that follows from them can be skipped.
    const LevelInputs in{
        get_animation_fraction(b.grain_animator, flags & kInvertGrain, b.direction_grain,
                               kTreatProjection, state, kControlGrain),
        get_animation_fraction(b.opacity_animator, flags & kInvertOpacity, b.direction_opacity,
                               kTreatProjection, state, kControlOpacity),
        get_animation_fraction(b.depth_animator, flags & kInvertDepth, b.direction_depth,
                               kTreatProjection, state, kControlDepth),
        b.grain,
        b.min_grain,
        b.max_grain,
        b.opacity,
        b.depth};
    // A stroke whose values are not animated asks the same of every dab: the fixed-point
    // conversions and pre-scaled forms of the last dab are given again.
    static LevelInputs last_in;
    static Levels last;
    static bool known = false;
    // same_bits names its fields one by one. A field added to LevelInputs changes this size and
    // stops the build until the comparison is looked at too.
    static_assert(sizeof(LevelInputs) == 3 * sizeof(SInt32) + 5 * sizeof(float));
    // Reuse is right only while the saved levels depend on nothing outside the key. Another input
    // that comes to affect them has to join LevelInputs.
    if (known && same_bits(in, last_in)) {
        give_levels(last, *pBSR);
        return;
    }
    // Fraction and brush value multiply in 16.16: an opacity of 0.5 at an animation fraction of
    // 0.5 gives 0x4000, or 0.25.
    set_brush_state_grain(mul16(in.grain_a, brush_fix(in.grain)));
    set_brush_state_opacity(mul16(in.opacity_a, brush_fix(in.opacity)));
    pBSR->depth = mul16(in.depth_a, brush_fix(in.depth));
    // Drops the low eight fraction bits to go from 16.16 to 8.8: a depth of 1.5, 0x18000, becomes
    // 0x180.
    pBSR->depth_8_8 = SInt16(UInt32(pBSR->depth) >> 8);
    last_in = in;
    // Taken after the setters and both depth fields are written, so the copy holds finished
    // levels.
    last = take_levels(*pBSR);
    known = true;
}

}  // namespace

void PointSmoother::Clear() {
    count_ = 0;
    for (double& s : samples_) s = 0.0;
}

// The first 25 calls fill the array and hand x back unsmoothed. From the 26th on the oldest sample
// drops out, and the result is the mean of the 24 kept and x.
double PointSmoother::GetSmoothPointParam(double x) {
    if (count_ < kSamples) {
        samples_[count_++] = x;
        return x;
    }
    double sum = 0;
    for (int i = 1; i < kSamples; ++i) {
        samples_[i - 1] = samples_[i];
        sum += samples_[i - 1];
    }
    samples_[kSamples - 1] = x;
    return (sum + x) / kSamples;
}

void clear_tilt_smoother() { thePointSmoother.Clear(); }

// Halves go upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
SInt32 longtrueround(double x) { return SInt32(std::floor(x + 0.5)); }

namespace {

// The pen of a table stepped by radius, angle or tilt, and the image hose's radius. Kept out of
// line so that the one-pen table is answered inline.
[[gnu::noinline]] aa_pen* stepped_pen(BrushTrackingState* state, SInt16 n_rad, SInt16 n_ang,
                                      SInt16 n_sq) {
    const BrushDefinition& b = engine_bdef();
    const UInt32 flags = b.behavior_flags;
    if (b.stroke_type == kImageHose) {
        const SInt32 a =
            get_animation_fraction(b.radius_animator, flags & kInvertSize, b.direction_size,
                                   kTreatProjection, state, kControlSize);
        // The animation runs between the minimum fraction and the full radius: radius 50, minimum
        // 0.2 and a at one half give 50 x (0.2 + 0.8 x 0.5) = 30.
        const double mrf = b.min_radius_fraction;
        *glbLumivar.cur_radius = brush_fix(b.radius * (mrf + (1 - mrf) * a / 65536.0));
    }
    SInt16 r = 0, a_step = 0, s = 0;
    if (b.stroke_type != kImageHose && n_rad > 1)
        r = step_of(get_animation_fraction(b.radius_animator, flags & kInvertSize, b.direction_size,
                                           kTreatProjection, state, kControlSize),
                    n_rad);
    if (n_ang > 1) {
        // Leaves before the tilt is read, so a dab refused here adds no sample to the smoother.
        if (b.angle_animator == kAnimatorAngle && state->dir_h == 0 && state->dir_v == 0)
            return nullptr;
        a_step = step_of(
            get_animation_fraction(b.angle_animator, flags & kInvertAngle, b.direction_angle,
                                   kTreatFullTurnOnView, state, kControlAngle),
            n_ang);
    }
    if (n_sq > 1) {
        // Each call pushes a sample into the smoother's history, so evaluating the pen twice for
        // one dab would weight its tilt double.
        const double t = thePointSmoother.GetSmoothPointParam(state->pnt->tilt / 65536.0);
        const double m = glbFunc.GetMappedTiltHelper ? glbFunc.GetMappedTiltHelper(t) : t;
        // Truncates where the radius and angle steps round: with four steps 0.99 gives 2.97 and so
        // step 2, and the last step needs a full 1.0.
        s = SInt16(std::trunc(m * (n_sq - 1)));
        if (s < 0) s = 0;
        if (s > n_sq - 1) s = SInt16(n_sq - 1);
    }
    if (b.stroke_type == kImageHose) {
        for (int i = 0; i < 4; ++i) backwards[i] = pdef_backwards[i];
        return nullptr;
    }
    // A table that was disposed of, or whose build failed or was cancelled, has no pens.
    aa_pen** table = *glbLumivar.pen_vector;
    // Radius varies fastest, then angle, then tilt: with n_rad 3 and n_ang 4, steps r = 2, a_step
    // = 1 and s = 1 give 2 + 3 x (1 + 4 x 1) = 17.
    const SInt32 index = r + SInt32(n_rad) * (a_step + SInt32(n_ang) * s);
    if (!table || n_rad < 1 || n_ang < 1 || index < 0 || index >= *glbLumivar.nvector)
        return nullptr;
    aa_pen* pen = table[index];
    if (pen && n_ang > 1)
        for (int i = 0; i < 4; ++i) backwards[i] = pen->backwards[i];
    return pen;
}

}  // namespace

// The short path answers as stepped_pen would: with single counts every step is 0, so the index is
// 0, and neither the tilt smoother nor backwards is touched.
aa_pen* evaluate_pen(BrushTrackingState* state) {
    const SInt16 n_rad = *glbLumivar.n_rad_steps, n_ang = *glbLumivar.n_ang_steps,
                 n_sq = *glbLumivar.n_squeeze_steps;
    // A table of one pen, not stepped by radius, angle or tilt: nothing to evaluate.
    if (n_rad == 1 && n_ang == 1 && n_sq <= 1 && engine_bdef().stroke_type != kImageHose) {
        aa_pen** table = *glbLumivar.pen_vector;
        return table && *glbLumivar.nvector > 0 ? table[0] : nullptr;
    }
    return stepped_pen(state, n_rad, n_ang, n_sq);
}

void aa_brush_coerce(SInt32* loc, aa_pen* pen, Point* pt, pen_header*** out) {
    const SInt32 n = pen->phases;
    const SInt32 shift = n >= 8 ? 3 : n >= 4 ? 2 : n >= 2 ? 1 : 0;
    // Positions are rounded to 1/n pixel before splitting. With n = 4, 10.3 becomes 41, which is
    // pixel 10 and phase 1, while 5.9 becomes 24, which is pixel 6 and phase 0. Negative positions
    // work alike: -0.25 becomes -1, pixel -1 and phase 3. The masks need n to be a power of two.
    const SInt32 H = phase_round(loc[0], n), V = phase_round(loc[1], n);
    pt->v = SInt16(V >> shift);
    pt->h = SInt16(H >> shift);
    const SInt32 phase = n <= 1 ? 0 : (H & (n - 1)) + n * (V & (n - 1));
    *out = pen->pens[phase];
}

void store_with_wrap(pen_header** pen, SInt32* loc, Point pt, SInt16 flag) {
    WrapRecord w{flag, pen};
    enumerate_pattern_symmetries(*glbLumivar.main_drawing_picture, pt, loc, &w, sww_proc);
}

bool normal_store(pen_header** pen, Point pt, SInt32* loc, picture* pic, Rect* out) {
    if (!pen || !*pen) return false;
    DabPlace place{*pen, pic, {}, pt, 0, 0};
    get_pen_rect(*pen, pt, &place.rect);
    if (glbFunc.zvtGetPictureSize(pic, &place.height, &place.width) != 0) return false;
    const SInt16 height = place.height, width = place.width;
    *out = place.rect;
    // Bottom and right are exclusive, so a dab ending at 0 or starting at the picture's width
    // covers no pixel. Below, only out is clipped; place keeps the whole dab.
    if (out->top >= height || out->bottom <= 0 || out->left >= width || out->right <= 0)
        return false;
    if (out->top < 0) out->top = 0;
    if (out->left < 0) out->left = 0;
    if (out->bottom > height) out->bottom = height;
    if (out->right > width) out->right = width;
    const UInt16 zmask = engine_bdef().z_drawing_mask;
    // Bit 2 of the mask asks for depth and bit 1 for colour, but colour is dropped only when depth
    // can be stored: a mask of 2 still paints colour on a picture without a valid depth database.
    const bool impasto = impastovectorproc && glbFunc.depth_database_valid(pic) && (zmask & 2);
    const bool colour = !impasto || (zmask & 1);
    pBSR->dab_h = loc[0];
    pBSR->dab_v = loc[1];
    // Has to stay a named local: a temporary would be destroyed before the store procedures run.
    const DabPlacing placing(place);
    if (colour) (*glbLumivar.storeproc)(*pen, pt, loc, pic, pBSR);
    if (impasto && impastostoreproc) impastostoreproc(*pen, pt, loc, pic, pBSR);
    return true;
}

void dab_wet_paint_update(const Rect* r) {
    const BrushDefinition& b = engine_bdef();
    if (!b.wet && !b.is_water_color_brush()) return;
    picture* target = *glbLumivar.main_drawing_picture;
    if (!target || !glbFunc.get_layer_kind || glbFunc.get_layer_kind(target) != kCruiserWatercolor)
        return;
    // The kind test above is what makes these downcasts valid; a picture of another kind must not
    // reach them.
    static_cast<water_color_layer*>(static_cast<cruiser*>(target))->wake(*r);
}

void dab_max_rect(Rect* out, SInt16 width, SInt16 height) {
    if (engine_bdef().stroke_type == kImageHose) {
        *out = Rect{0, 0, height, width};
        return;
    }
    *out = Rect{0, 0, 0, 0};
    aa_pen** table = *glbLumivar.pen_vector;
    const SInt16 n = *glbLumivar.nvector;
    bool first = true;
    for (SInt32 i = 0; table && i < n; ++i) {
        const aa_pen* pen = table[i];
        if (!pen) continue;
        // A pen holds phases x phases dabs, one for each pair of horizontal and vertical sub-pixel
        // phases.
        for (SInt32 k = 0; k < SInt32(pen->phases) * pen->phases; ++k) {
            if (!pen->pens[k] || !*pen->pens[k]) continue;
            const pen_header& p = **pen->pens[k];
            // Relative to the hot spot: 11 columns with org_h 5 span -5 to 6, the right edge
            // exclusive.
            const Rect r{SInt16(-p.org_v), SInt16(-p.org_h), SInt16(p.nrows - p.org_v),
                         SInt16(p.ncols - p.org_h)};
            // The first rectangle is taken whole, because a union with the zero rectangle would
            // stretch the result to the hot spot even when no dab touches it.
            if (first) {
                *out = r;
                first = false;
                continue;
            }
            if (r.top < out->top) out->top = r.top;
            if (r.left < out->left) out->left = r.left;
            if (r.bottom > out->bottom) out->bottom = r.bottom;
            if (r.right > out->right) out->right = r.right;
        }
    }
}

void output_point(BrushTrackingState* state, StrokeParams& params, StructuredCloneParams& clone) {
    const BrushDefinition& b = engine_bdef();
    const bool offset = params.replaying && params.playback;
    // The replay offset is added to the shared tracking point itself and taken off at the end, so
    // nothing between may return early.
    if (offset) {
        state->pnt->h += params.ox;
        state->pnt->v += params.oy;
    }
    // Sampling and variation overwrite these three, so they are saved here and restored below;
    // each dab then varies from the same base colour instead of drifting.
    const UInt32 color = pBSR->cur_color, hsv = *glbLumivar.fore_hsv_color,
                 rgb = *glbLumivar.fore_rgb_color;
    aa_pen* pen = evaluate_pen(state);
    // The image hose places nozzle cells of its own; it has no pen.
    if (b.stroke_type == kImageHose) {
        SInt32 loc[2] = {state->pnt->h, state->pnt->v};
        ImageHoseRecord record{};
        record.clone = &clone;
        if (set_dab_color(state, params, loc)) {
            set_grain_opacity_depth(state);
            if (compute_image_hose_animators(state, &record))
                enumerate_pattern_symmetries_fixed(*glbLumivar.main_drawing_picture, loc, &record,
                                                   ihs_proc);
        }
    } else if (pen) {
        *glbLumivar.cur_radius = pen->radius;
        // A copy, since the colour step may move it without moving the tracked point.
        SInt32 loc[2] = {state->pnt->h, state->pnt->v};
        if (set_dab_color(state, params, loc)) {
            set_grain_opacity_depth(state);
            Point pt;
            pen_header** penh = nullptr;
            // Follows the colour step, as pixel and phase must come from the moved position.
            aa_brush_coerce(loc, pen, &pt, &penh);
            if (penh && *penh) {
                // Asked once, before the store, so that each post step matches the pre step that
                // ran.
                const bool well = use_pixel_well(), depth_well = use_pixel_well_depth();
                if (well)
                    pixel_well_preproc(pt, *penh);
                else
                    well_preproc(pt, *glbLumivar.cur_radius, *glbLumivar.last_dab_color,
                                 stroke_resat, state);
                if (depth_well) pixel_well_depth_preproc(pt, *penh);
                store_with_wrap(penh, loc, pt, 1);
                // The colour well_postproc returns is kept in last_dab_color, which the next dab's
                // well_preproc receives.
                if (well)
                    pixel_well_postproc(pt, *penh);
                else
                    *glbLumivar.last_dab_color = well_postproc(state);
                if (depth_well) pixel_well_depth_postproc(pt, *penh);
            }
        }
    }
    set_brush_state_cur_color(color);
    *glbLumivar.fore_hsv_color = hsv;
    *glbLumivar.fore_rgb_color = rgb;
    if (offset) {
        state->pnt->h -= params.ox;
        state->pnt->v -= params.oy;
    }
}
