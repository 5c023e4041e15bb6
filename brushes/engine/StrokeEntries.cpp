/*
 * Turns a stroke's input points into dabs, from first point through next points to draw end. Each
 * entry picks one route: a separate path for stroke type 2, an installed hook procedure, a
 * computed brush, or ordinary dabs spaced along the segment by place_dabs. The globals below carry
 * the stroke from one call to the next, chiefly lastpoint and the distance left to the next dab,
 * so a first point must come before any next point. Positions, distances and slopes are 16.16
 * fixed point.
 */
#include "brushes/engine/StrokeEntries.h"

#include <new>

#include "brushes/BrushDefinition.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ClassicBristles.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/wet/DigitalWet.h"
#include "core/FixedMath.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"

// Where the stroke has got to. place_dabs moves it from dab to dab, and each next point that is
// not skipped then sets it to the input point exactly.
BrushSavePnt lastpoint{};
// The length of the previous segment, which serves as the stroke's velocity.
SInt32 last_v = 0;
// The path length still to go before the next dab, carried over from segment to segment. It means
// nothing until phase_init is set.
SInt32 phase = 0;
bool phase_init = false;
// The 2 x 2 matrix that spacing_base applies to the path direction, in 16.16. The identity stands
// here until a first point copies pdef_backwards.
SInt32 backwards[4] = {0x10000, 0, 0, 0x10000};
SInt32 total_dist = 0;
float stroke_resat = 0;
// The last point at which a computed brush painted, without the playback offset. It stays behind
// when a point is too near to paint.
BrushSavePnt g_pLastBrushPoint{};
BrushSavePnt last_bsp{};
// Points at last_bsp, so the two have to be updated together.
BrushTrackingState last_bts{&last_bsp, 0, 0, 0};
// 100 lies outside the 0 to 2 pi range of real directions and marks a stroke that has none yet.
float stroke_direction = 100.0f;
SInt32 stroke_pressure = 0;
SInt32 clone_following_amount = 0;
// Owned here: created by InitializeDeformableBitmapBrush and deleted by
// TerminateDeformableBitmapBrush. Null when not in use or when allocation failed.
CDeformableBitmapBrush* pDeformableBitmapBrush = nullptr;

namespace {

// Finer than the eighth-pixel phases a dab can be placed at, so a brush whose advance and
// minimum advance are both zero or less (from a file or a script) still ends its stroke.
constexpr SInt32 kMinimumDabSpacing = 0x1000;

SInt32 mul16(SInt32 a, SInt32 b) { return SInt32(SInt64(a) * b / 65536); }
// A rate per pixel of path, 0 for an empty path. A change of 0x8000 over 4 pixels (0x40000) is
// 0x2000 per pixel, and mul16 with a step turns it back into a change.
SInt32 per_unit(SInt32 delta, SInt32 d) { return d ? SInt32(SInt64(delta) * 65536 / d) : 0; }
// Subtracts unsigned because signed overflow is undefined, and far apart coordinates could cause
// it.
SInt32 difference(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }

CBrush* current_computed_brush() {
    CBrushGlobals* globals = *glbLumivar.fBrushGlobals;
    return globals ? globals->current : nullptr;
}

bool is_layer_mask(mask_entry* mask) {
    if (!mask) return false;
    SInt16 kind = glbFunc.get_mask_kind(mask);
    return kind == 2 || kind == 3 || kind == 4;
}

// The pen's extent along a unit step of the path, times the brush's advance.
SInt32 spacing_base(SInt32 dir_h, SInt32 dir_v) {
    // The direction goes through the matrix as a row vector. With the identity a unit direction
    // keeps length 1.0 and the result is the plain advance.
    SInt32 l = FixedVectorLength(mul16(backwards[0], dir_h) + mul16(backwards[2], dir_v),
                                 mul16(backwards[1], dir_h) + mul16(backwards[3], dir_v));
    return mul16(brush_fix(engine_bdef().advance), l);
}

SInt32 spacing_from_base(SInt32 base) {
    // A radius of 10 and a base of 0.25 put the dabs 2.5 pixels apart, unless the brush's minimum
    // advance is larger.
    SInt32 s = mul16(*glbLumivar.cur_radius, base);
    SInt32 min_advance = brush_fix(engine_bdef().min_advance);
    if (s < min_advance) s = min_advance;
    return s < kMinimumDabSpacing ? kMinimumDabSpacing : s;
}

void computed_first_point(BrushSavePnt* pnt, StrokeParams& params, BrushTrackingState& state,
                          bool option) {
    const BrushDefinition& b = engine_bdef();
    picture* target = *glbLumivar.main_drawing_picture;
    // Depth is painted only if the target has a valid depth database and the brush has bit 2 set.
    // Colour is dropped only when depth is on and bit 1 is clear, so at least one of them is
    // always painted.
    cbrush_do_depth = glbFunc.depth_database_valid(target) && (b.z_drawing_mask & 2);
    cbrush_do_color = !cbrush_do_depth || (b.z_drawing_mask & 1);
    SInt32 a = evaluate_depth_expression(&state);
    pBSR->depth = mul16(a, brush_fix(b.depth));
    pBSR->depth_8_8 = SInt16(UInt32(pBSR->depth) >> 8);
    CBrush* brush = current_computed_brush();
    if (brush)
        brush->SetUpStroke(target, reinterpret_cast<canvas*>(*glbLumivar.main_drawing_buffer),
                          *glbLumivar.main_drawing_mask);
    last_bsp = *pnt;
    last_bts = {&last_bsp, 0, 0, 0};
    // Only the copy is shifted for playback. pnt stays as it came, and the distances between
    // points are measured on unshifted positions.
    if (params.playback) {
        last_bsp.h += params.ox;
        last_bsp.v += params.oy;
    }
    if (brush) brush->PaintVector(nullptr, &last_bts, true, false, option);
}

void computed_next_point(BrushSavePnt* pnt, StrokeParams& params, SInt32 d, SInt32 dir_h,
                         SInt32 dir_v, bool option) {
    const BrushDefinition& b = engine_bdef();
    BrushSavePnt local = *pnt;
    BrushTrackingState local_state{&local, d, dir_h, dir_v};
    if (params.playback) {
        local.h += params.ox;
        local.v += params.oy;
    }
    // Measured from the last painted point, not the last input point, so slow movement adds up
    // until it is far enough to paint.
    float s = FixedVectorLength(difference(pnt->h, g_pLastBrushPoint.h),
                                difference(pnt->v, g_pLastBrushPoint.v)) /
              65536.0f;
    // The threshold is a quarter of the radius times boost: with radius 8 and boost 1 the point
    // must be more than 2 pixels away. Continuous deposition paints at each point regardless.
    if (s > b.radius * 0.25f * b.boost || b.continuous_time_deposition) {
        if (CBrush* brush = current_computed_brush())
            brush->PaintVector(&last_bts, &local_state, false, false, option);
        g_pLastBrushPoint = *pnt;
    }
    // Kept even when nothing was painted. local ends with this call, so last_bts has to point at
    // the global copy.
    last_bsp = local;
    last_bts = {&last_bsp, d, dir_h, dir_v};
}

// Moves the last point's value by a turn where the short way round crosses the wrap.
void short_way_round(SInt32& last, SInt32 next) {
    // A full turn is 0x10000. Going from 0xF000 to 0x1000 differs by -0xE000, so last becomes
    // -0x1000 and the value climbs by 0x2000 instead of sweeping almost all the way back.
    SInt32 diff = difference(next, last);
    if (diff > 0x8000)
        last += 0x10000;
    else if (diff < -0x8000)
        last -= 0x10000;
}

// Change per pixel of path for each input value. The initialiser in BrushEngine_brush_next_point
// relies on this order.
struct Slopes {
    SInt32 pressure, tilt, wheel, bearing, rotation, velocity;
};

void advance_lastpoint(const Slopes& slopes, SInt32 dir_h, SInt32 dir_v, SInt32 step) {
    lastpoint.h += mul16(dir_h, step);
    lastpoint.v += mul16(dir_v, step);
    // Along a segment of steady pressure, tilt, bearing, rotation and wheel only the position
    // moves (each step of theirs is 0).
    if (slopes.pressure | slopes.tilt | slopes.bearing | slopes.rotation | slopes.wheel) {
        lastpoint.pressure += mul16(slopes.pressure, step);
        lastpoint.tilt += mul16(slopes.tilt, step);
        lastpoint.bearing += mul16(slopes.bearing, step);
        lastpoint.rotation += mul16(slopes.rotation, step);
        lastpoint.wheel += mul16(slopes.wheel, step);
    }
    last_v += slopes.velocity;
}

// Places dabs at equal spacing across segments by carrying the unused length in phase. With
// spacing 2, a first segment of 5 has dabs at 2 and 4 and leaves phase 1; a next segment of 3 then
// has dabs at 1 and 3 and leaves phase 2.
void place_dabs(SInt32 d, const Slopes& slopes, SInt32 dir_h, SInt32 dir_v, StrokeParams& params,
                StructuredCloneParams& clone) {
    SInt32 base = spacing_base(dir_h, dir_v);
    SInt32 s = spacing_from_base(base);
    // The first point has already placed its dab, so the first segment begins with a full spacing.
    if (!phase_init) {
        phase = s;
        phase_init = true;
    }
    // A resting pen gets here only with continuous deposition. The dab falls on lastpoint, and as
    // the direction is zero, s is the minimum spacing.
    if (d == 0) {
        BrushTrackingState state{&lastpoint, last_v, dir_h, dir_v};
        set_dab_travel(0);
        output_point(&state, params, clone);
        set_dab_travel(-1);
        phase = s;
        return;
    }
    // Too short to reach the next dab. The caller still moves lastpoint to the segment's end.
    if (d < phase) {
        phase -= d;
        return;
    }
    SInt32 step = phase, remaining = d;
    for (;;) {
        advance_lastpoint(slopes, dir_h, dir_v, step);
        BrushTrackingState state{&lastpoint, last_v, dir_h, dir_v};
        set_dab_travel(step);
        output_point(&state, params, clone);
        set_dab_travel(-1);
        SInt16 angles = *glbLumivar.n_ang_steps, radii = *glbLumivar.n_rad_steps;
        // Spacing is measured again after a dab only for brushes with several angle or size steps;
        // otherwise the value from the start of the segment holds.
        if (angles > 1) base = spacing_base(dir_h, dir_v);
        if (angles > 1 || radii > 1) s = spacing_from_base(base);
        remaining -= step;
        // s is at least kMinimumDabSpacing, so remaining shrinks on each round and the loop ends.
        if (remaining >= s) {
            step = s;
            phase = s;
            continue;
        }
        phase = s - remaining;
        break;
    }
}

}  // namespace

// Fills in the brush state that depends on the brush and the drawing target but not on the pen.
// Strokes call it at their first point and dab_of_paint calls it for each dab.
void set_stroke_brush_state(const BrushDefinition& b) {
    picture* target = *glbLumivar.main_drawing_picture;
    picture* buffer = *glbLumivar.main_drawing_buffer;
    mask_entry* mask = *glbLumivar.main_drawing_mask;
    SInt16 mode = glbFunc.get_drawing_mode(buffer);
    // Modes 1 and 3 pass through and any other mode becomes 2.
    pBSR->mask_mode = SInt8(mode == 1 ? 1 : mode == 3 ? 3 : 2);
    const bool layer_mask = is_layer_mask(mask);
    pBSR->masked_target = pBSR->mask_mode != 1 && (target != buffer || layer_mask);
    // On a layer mask only the colour bit is kept, so no depth is painted there.
    pBSR->z_drawing_mask = layer_mask ? 1 : UInt8(b.z_drawing_mask);
    pBSR->z_drawing_type = UInt8(b.z_drawing_type);
    pBSR->paper_color = glbFunc.get_paper_color(buffer);
    pBSR->clone_sample = b.clone_sample ? 1 : 0;
    pBSR->random_clone_lookup = (b.behavior_flags & 0x10) ? 1 : 0;
    pBSR->smoothing = brush_fix(b.smoothing);
    pBSR->smoothing_8_8 = SInt16(UInt32(pBSR->smoothing) >> 8);
}

DigitalWet* attach_digital_wet(picture* target) {
    // Returns null if memory runs out, and the picture is then left without one. Once the picture
    // holds the object, nothing here deletes it.
    DigitalWet* wet = new (std::nothrow) DigitalWet(target, 153, false);
    if (wet) glbFunc.set_digital_wet(target, wet);
    return wet;
}

namespace {

void prepare_digital_wet(const BrushDefinition& b) {
    picture* target = *glbLumivar.main_drawing_picture;
    // A watercolour layer's wet plane is its suspended dye: no digital wet paint goes there.
    constexpr SInt16 kWaterColourLayerKind = 4;
    if (!target ||
        (glbFunc.get_layer_kind && glbFunc.get_layer_kind(target) == kWaterColourLayerKind))
        return;
    DigitalWet* wet = glbFunc.get_digital_wet(target);
    if (!wet) {
        attach_digital_wet(target);
        return;
    }
    // An existing object may lack a valid database for this kind of brush; marker brushes have
    // their own test. The object is kept and only its database is created.
    if (!(b.is_marker_brush() ? DigitalWet::MarkerWetDBValid(target) : DigitalWet::WetDBValid(target)))
        wet->CreateWetDB(target, false);
}

}  // namespace

SInt32 dab_spacing(SInt32 dir_h, SInt32 dir_v) {
    return spacing_from_base(spacing_base(dir_h, dir_v));
}

// Hook procedures and computed brushes do their own painting and rule the deformable brush out.
// The first, next and end entries each ask again instead of remembering the answer.
bool UseDeformableBitmapBrush() {
    if (firstpointproc || nextpointproc || endproc) return false;
    if (engine_bdef().is_computed_brush()) return false;
    return use_deformable_brush();
}

void InitializeDeformableBitmapBrush(BrushSavePnt* pnt) {
    // Frees a brush left over from an earlier stroke before the pointer is overwritten.
    TerminateDeformableBitmapBrush();
    const BrushDefinition& b = engine_bdef();
    pDeformableBitmapBrush = new (std::nothrow) CDeformableBitmapBrush;
    // On failure the pointer stays null, and the update and terminate calls then do nothing.
    if (!pDeformableBitmapBrush) return;
    pDeformableBitmapBrush->InitializeDeformableMedia(
        b.dab_type, b.oil_profile, b.dm_fanness, b.dm_roundness, b.dm_profile, b.dm_length,
        b.dm_rigidity, b.dm_friction, b.dm_height_min);
    BrushTrackingState state{pnt, 0, 0, 0};
    pDeformableBitmapBrush->UpdateDeformableMedia(&state, true);
}

void UpdateDeformableBitmapBrush(BrushSavePnt* pnt) {
    if (!pDeformableBitmapBrush) return;
    BrushTrackingState state{pnt, 0, 0, 0};
    pDeformableBitmapBrush->UpdateDeformableMedia(&state, false);
}

void TerminateDeformableBitmapBrush() {
    if (!pDeformableBitmapBrush) return;
    pDeformableBitmapBrush->TerminateDeformableMedia();
    delete pDeformableBitmapBrush;
    pDeformableBitmapBrush = nullptr;
}

// Resets the stroke's globals, sets up the brush state and places the first dab. The brush state
// and the wet layer must be ready before that dab is drawn.
void BrushEngine_brush_first_point(BrushSavePnt* pnt, StrokeParams& params,
                                   StructuredCloneParams& clone, bool option) {
    const BrushDefinition& b = engine_bdef();
    if (UseDeformableBitmapBrush()) InitializeDeformableBitmapBrush(pnt);
    // 100.0 in 16.16, the same mark for no direction as in stroke_direction.
    if (params.direc) *params.direc = 0x640000;
    stroke_direction = 100.0f;
    stroke_pressure = pnt->pressure;
    set_stroke_brush_state(b);
    begin_stroke_cap();
    if (b.is_digital_wet_brush()) prepare_digital_wet(b);
    // This stroke type leaves early, so the dab spacing state below is not reset for it.
    if (b.stroke_type == 2) {
        new_brush_first_point(pnt, params);
        lastpoint = *pnt;
        return;
    }
    if (b.stroke_type != 1 && !params.stroking_selections) glbFunc.start_undo_stroke_start();
    stroke_resat = b.resat;
    if (b.tapering_resat) total_dist = 0;
    animation_start();
    BrushTrackingState state{pnt, 0, 0, 0};
    last_v = 0;
    if (firstpointproc)
        firstpointproc(*glbLumivar.main_drawing_picture, &state);
    else if (b.is_computed_brush())
        computed_first_point(pnt, params, state, option);
    else
        output_point(&state, params, clone);
    lastpoint = *pnt;
    // Makes place_dabs take a fresh spacing at the first segment instead of the rest of the
    // previous stroke's.
    phase_init = false;
    phase = 0;
    for (int i = 0; i < 4; ++i) backwards[i] = pdef_backwards[i];
    g_pLastBrushPoint = *pnt;
}

void BrushEngine_brush_next_point(BrushSavePnt* pnt, StrokeParams& params,
                                  StructuredCloneParams& clone, bool option) {
    const BrushDefinition& b = engine_bdef();
    if (UseDeformableBitmapBrush()) UpdateDeformableBitmapBrush(pnt);
    const SInt32 dh = difference(pnt->h, lastpoint.h), dv = difference(pnt->v, lastpoint.v);
    const SInt32 d = FixedVectorLength(dh, dv);
    // A repeated point paints nothing without continuous deposition. The idle moment is used to
    // finish the batched drawing once more than 5 ticks, about a twelfth of a second, have passed;
    // the unsigned difference survives a wrap of the tick counter.
    if (d == 0 && !b.continuous_time_deposition) {
        if (UInt32(TickCount() - *glbLumivar.draw_extents_timestamp) > 5)
            glbFunc.finish_batch_draw();
        return;
    }
    // The angle is in radians from -pi to pi, and stroke_direction moves it to 0 to 2 pi. Straight
    // up the screen is -1.571 and becomes 4.712.
    const Fixed angle = FixATan2(dh, dv);
    if (params.direc) *params.direc = angle;
    stroke_direction = angle / 65536.0f + (angle < 0 ? 6.2831855f : 0.0f);
    stroke_pressure = pnt->pressure;
    if (*glbLumivar.clone_following)
        clone_following_amount = SInt32(SInt64(pnt->pressure) * 655360 / 65536);
    if (b.stroke_type == 2) {
        // lastpoint is already the new point when new_brush_next_point runs.
        lastpoint = *pnt;
        new_brush_next_point(pnt, params);
        return;
    }
    if (b.tapering_resat) {
        total_dist += d;
        SInt32 t = brush_fix(b.resat_taper_dist);
        float taper = b.resat_taper_dist;
        // Falls in a straight line from resat to 0 over the taper distance: 0.8 with a distance of
        // 100 is 0.6 after 25 pixels. A taper distance of 0 takes the first branch, so it is never
        // divided by.
        stroke_resat =
            total_dist >= t ? 0.0f : float((taper - total_dist / 65536.0) / taper) * b.resat;
    }
    // Must come before the slopes, which would otherwise run the long way round between two nearly
    // equal angles.
    short_way_round(lastpoint.bearing, pnt->bearing);
    short_way_round(lastpoint.rotation, pnt->rotation);
    Slopes slopes{per_unit(difference(pnt->pressure, lastpoint.pressure), d),
                  per_unit(difference(pnt->tilt, lastpoint.tilt), d),
                  per_unit(difference(pnt->wheel, lastpoint.wheel), d),
                  per_unit(difference(pnt->bearing, lastpoint.bearing), d),
                  per_unit(difference(pnt->rotation, lastpoint.rotation), d),
                  per_unit(difference(d, last_v), d)};
    // A unit vector along the segment, or (0, 0) for a resting pen.
    const SInt32 dir_h = per_unit(dh, d), dir_v = per_unit(dv, d);
    BrushTrackingState state{pnt, d, dir_h, dir_v};
    if (nextpointproc) {
        nextpointproc(&state);
        phase -= d;
    } else if (b.is_computed_brush()) {
        computed_next_point(pnt, params, d, dir_h, dir_v, option);
        phase -= d;
    } else {
        place_dabs(d, slopes, dir_h, dir_v, params, clone);
    }
    // Sets the exact input point, which removes the rounding of the dab steps and any turn added
    // by short_way_round.
    lastpoint = *pnt;
    last_v = d;
}

// Closes the stroke by the route it was painted on: an end hook replaces everything after it, a
// computed brush reports the area it changed for the update, and other brushes go through
// EndStroke.
void BrushEngine_brush_draw_end() {
    end_stroke_cap();
    if (UseDeformableBitmapBrush()) TerminateDeformableBitmapBrush();
    clear_tilt_smoother();
    if (endproc) {
        endproc();
        return;
    }
    if (engine_bdef().is_computed_brush()) {
        if (CBrush* brush = current_computed_brush()) {
            CRect changed;
            brush->EndStroke(changed);
            CBrush::Update(changed, true);
        }
        return;
    }
    EndStroke();
}

// Only marker brushes need work at the end of a stroke: their wet paint on the target is dried.
void EndStroke() {
    picture* target = *glbLumivar.main_drawing_picture;
    if (!target || !engine_bdef().is_marker_brush()) return;
    if (DigitalWet* wet = glbFunc.get_digital_wet(target)) wet->DryMarker(target);
}
