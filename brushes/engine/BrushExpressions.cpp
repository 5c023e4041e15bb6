/*
 * Turns the pen data of one dab into the values that drive brush controls.
 * animation_fraction_of_source picks a reader for the control's source, clamps the reading to
 * 0..0x10000 and applies the inversion last; the depth, angle and image hose functions feed it the
 * current brush's settings and scale what comes back. Results depend on the pen state passed in,
 * on globals reached through glbLumivar and on last_velocity, which carries over from one velocity
 * reading to the next. animation_start therefore has to run at the start of a stroke, before its
 * first reading.
 */
#include "brushes/engine/BrushExpressions.h"

#include <cmath>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/MethodTable.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "platform/core/FixMath.h"

SInt32 last_velocity = 0x10000;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The 64-bit product keeps two large 16.16 factors from overflowing. Division rounds toward zero
// where a shift would round down: mul16(-1, 0x8000) gives 0, not -1.
SInt32 mul16(SInt64 a, SInt64 b) { return SInt32(a * b / 65536); }

// The view rotation of the drawing buffer as a rounded 16-bit fraction of a turn; 0 when none.
SInt32 view_rotation_turns() {
    picture* buffer = *glbLumivar.main_drawing_buffer;
    Fixed r = buffer && glbFunc.get_canvas_rotation ? glbFunc.get_canvas_rotation(buffer) : 0;
    if (r == 0) return 0;
    return SInt32(std::trunc(r / 65536.0 / kTwoPi * 65536.0 + 0.5));
}

// Slow movement reads near 1.0 and fast movement near 0, since the target is 1 minus the scaled
// speed raised to vpower. With a scale of 20.0, a velocity of 10.0 and a power of 1.0 the target
// is 0.5.
SInt32 velocity_value(SInt32 velocity) {
    const SInt32 bias = brush_fix(engine_bdef().velocity_bias);
    const SInt32 scale = mul16(*glbLumivar.vscale, bias);
    SInt64 u;
    // A bias or scale of 0 would divide by zero: a pen in motion then reads as the fastest.
    if (scale == 0)
        u = velocity > 0 ? 0x10000 : 0;
    else
        u = SInt64(65536) * velocity / scale;
    if (u > 0x10000) u = 0x10000;
    if (u < SInt32(0x80000000u)) u = SInt32(0x80000000u);
    const SInt32 target = 0x10000 - FixedPower(SInt32(u), *glbLumivar.vpower);
    // A reading may move at most 1024, or 1/64, from the previous one, so a sudden stop or start
    // fades in. From 1.0 toward a target of 0.5 the first call returns 64512 and the target is
    // reached after 32 calls. The step is counted per call, so each control that reads velocity
    // advances it.
    SInt32 x = target;
    if (x > last_velocity + 1024) x = last_velocity + 1024;
    if (x < last_velocity - 1024) x = last_velocity - 1024;
    last_velocity = x;
    return x;
}

// Corrects at most two turns either way, enough for the angles passed here. Exactly 0x10000 is
// left as a full turn and not folded to 0.
SInt32 wrap_turn(SInt32 x) {
    for (int i = 0; i < 2 && x > 0x10000; ++i) x -= 0x10000;
    for (int i = 0; i < 2 && x < 0; ++i) x += 0x10000;
    return x;
}

SInt32 angle_value(float direction, BrushAngleTreatment treatment,
                   const BrushTrackingState* state) {
    switch (treatment) {
        // The squared cosine of the angle between the stroke and the control's direction, so
        // opposite strokes read alike. A horizontal stroke against a direction of 60 degrees gives
        // p = 32768 and a result of 16384. A pen that has not moved has a zero direction and reads
        // 0.
        case kTreatProjection: {
            const SInt32 c = SInt32(std::trunc(std::cos(direction) * 65536.0 + 0.5));
            const SInt32 s = SInt32(std::trunc(std::sin(direction) * 65536.0 + 0.5));
            const SInt32 p = mul16(state->dir_h, c) + mul16(state->dir_v, s);
            return mul16(p, p);
        }
        case kTreatHalfTurn:
        case kTreatFullTurn:
        case kTreatFullTurnOnView: {
            // Dividing by half a turn makes opposite directions differ by a whole 0x10000, which
            // wrap_turn removes, so both read the same. For dir_h 0 and dir_v 1.0 the full turn
            // gives about three quarters and the half turn about one half.
            const SInt32 a = FixATan2(state->dir_h, state->dir_v);
            const SInt32 span = treatment == kTreatHalfTurn ? kFixedPi : kFixedTwoPi;
            return wrap_turn(1 - SInt32(SInt64(a) * 65536 / span));
        }
        default:
            return 0x10000;
    }
}

SInt32 turn_value(SInt32 b, BrushAngleTreatment treatment, BrushController controller) {
    if (treatment == kTreatFullTurnOnView) b -= view_rotation_turns();
    // Doubling before the mask makes angles half a turn apart equal. The mask also folds a whole
    // turn to 0.
    if (treatment == kTreatHalfTurn) b *= 2;
    SInt32 x = b & 0xFFFF;
    // Size follows 1 - sin over the turn: largest at 0, zero at half a turn, and 19195 at a
    // quarter (0x4000).
    if (controller == kControlSize)
        x = SInt32(std::trunc((1.0 - std::sin(x / 65536.0 * 3.141592653589793)) * 65536.0 + 0.5));
    return x;
}

// A clone-driven control reads the source under the dab: the dab's document point carried
// through the clone mapping, so an offset or warped clone follows its own source.
SInt32 clone_value(const BrushTrackingState* state) {
    picture* source = *glbLumivar.clone_source;
    if (!source) return 0x10000;
    SInt16 h = SInt16(state->pnt->h >> 16), v = SInt16(state->pnt->v >> 16);
    picture* target = *glbLumivar.main_drawing_picture;
    // The map needs document coordinates, so a target other than the drawing buffer has its origin
    // added first.
    if (target != *glbLumivar.main_drawing_buffer && glbFunc.GetOrgX) {
        h = SInt16(h + glbFunc.GetOrgX(reinterpret_cast<cruiser*>(target)));
        v = SInt16(v + glbFunc.GetOrgY(reinterpret_cast<cruiser*>(target)));
    }
    const Point at = map_clone_point(Point{v, h});
    h = at.h;
    v = at.v;
    const SInt32 radius = *glbLumivar.cur_radius;
    UInt32 c = glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(source)
                   ? glbFunc.load_averaged_pixel_composited(reinterpret_cast<canvas*>(source), h, v,
                                                            radius)
                   : glbFunc.load_averaged_pixel(source, h, v, radius);
    const SInt32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Rounded luminance with weights that sum to 100. The factor 257 spreads 0..255 over 0..65535,
    // so white stays one below 0x10000.
    return ((r * 30 + g * 59 + b * 11 + 50) / 100) * 257;
}

}  // namespace

SInt32 animation_fraction_of_source(BrushAnimators source, bool invert, float direction,
                                    BrushAngleTreatment treatment, BrushTrackingState* state,
                                    BrushController controller) {
    SInt32 x;
    switch (source) {
        case kAnimatorVelocity:
            x = velocity_value(state->velocity);
            break;
        case kAnimatorAngle:
            x = angle_value(direction, treatment, state);
            break;
        case kAnimatorPressure:
            x = state->pnt->pressure;
            break;
        case kAnimatorWheel:
            x = state->pnt->wheel;
            break;
        case kAnimatorTilt:
            x = state->pnt->tilt;
            break;
        case kAnimatorBearing:
            x = turn_value(state->pnt->bearing, treatment, controller);
            break;
        case kAnimatorRotation:
            x = turn_value(state->pnt->rotation, treatment, controller);
            break;
        case kAnimatorClone:
            x = clone_value(state);
            break;
        case kAnimatorRandom:
            x = FixRand();
            break;
        default:
            x = 0x10000;
            break;
    }
    // Clamping comes before the inversion; otherwise a reading above 1.0 would turn negative when
    // inverted.
    if (x < 0) x = 0;
    if (x > 0x10000) x = 0x10000;
    return invert ? 0x10000 - x : x;
}

// Without this a new stroke would creep away from the last stroke's speed. 1.0 is the reading of a
// pen at rest.
void animation_start() { last_velocity = 0x10000; }

SInt32 evaluate_depth_expression(BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    // The masked flag converts to bool at the call, so any nonzero bit counts as true.
    return get_animation_fraction(b.depth_animator, b.behavior_flags & kInvertDepth,
                                  b.direction_depth, kTreatProjection, state, kControlDepth);
}

UInt16 compute_animation_angle(BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    const SInt32 rotation = view_rotation_turns();
    // With nothing to animate and no base angle, only the view rotation is undone; the cast wraps
    // the negative value into a turn.
    if (b.angle_animator == kAnimatorNone && b.base_angle == 0) return UInt16(-rotation);
    const SInt32 a =
        get_animation_fraction(b.angle_animator, b.behavior_flags & kInvertAngle, b.direction_angle,
                               kTreatFullTurn, state, kControlAngle);
    const SInt32 range = SInt32(std::trunc(b.delta_angle / kTwoPi * 65536.0 + 0.5));
    SInt32 v = mul16(a, range);
    if (b.min_angle * kTwoPi > 0.001) {
        const float s = float(b.min_angle / kTwoPi);
        // Snaps to the nearest multiple of min_angle. With a step of an eighth of a turn, v =
        // 0x2800 is 1.25 steps and becomes 0x2000. The mask brings a negative v into one turn
        // first.
        v = SInt32(std::trunc(std::floor((v & 0xFFFF) / 65536.0 / s + 0.5) * s * 65536.0 + 0.5));
    }
    const SInt32 result = SInt32(std::trunc(b.base_angle / kTwoPi * 65536.0 + 0.5)) + v - rotation;
    return UInt16(result & 0xFFFF);
}

bool compute_image_hose_animators(BrushTrackingState* state, ImageHoseRecord* record) {
    const BrushDefinition& b = engine_bdef();
    const BrushAnimators sources[3] = {b.rank1_animator, b.rank2_animator, b.rank3_animator};
    // This velocity marks a pen without a direction yet. The check precedes all writes, so a
    // refused dab leaves the record untouched.
    if (state->velocity == 0xA0000)
        for (BrushAnimators s : sources)
            if (s == kAnimatorAngle) return false;
    SInt32* ranks[3] = {&record->rank1, &record->rank2, &record->rank3};
    for (int k = 0; k < 3; ++k) {
        if (sources[k] == kAnimatorSequential) {
            *ranks[k] = kSequentialRank;
            continue;
        }
        // The shift and the sum rely on the three ranks having consecutive invert bits and
        // controller numbers.
        SInt32 a = get_animation_fraction(sources[k], b.behavior_flags & (kInvertRank1 << k),
                                          b.direction_rank, kTreatFullTurn, state,
                                          BrushController(kControlRank1 + k));
        *ranks[k] = a == 0x10000 ? 0xFFFF : a;
    }
    record->angle = compute_animation_angle(state);
    const SInt32 a =
        get_animation_fraction(b.radius_animator, b.behavior_flags & kInvertSize, b.direction_size,
                               kTreatProjection, state, kControlSize);
    const SInt32 m =
        record->clone ? (record->clone->item_width + record->clone->item_height) / 2 : 0;
    if (m < 1) {
        record->size = 0x10000;
    } else {
        const double mrf = b.min_radius_fraction;
        // The wanted dab diameter divided by the item's mean side. Radius 20, a minimum fraction
        // of 0.5, a = 0x8000 and 60 by 60 items give 40 * 0.75 / 60 = 0.5. An item mean below 1
        // took the branch above, which avoids dividing by zero.
        record->size = brush_fix(b.radius * 2 * (mrf + (1 - mrf) * a / 65536.0) / m);
    }
    return true;
}
