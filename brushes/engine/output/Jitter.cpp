/*
 * Scatters dabs around the path and varies their colour, at random or by fading toward the back
 * colour. set_standard_store_level_procs picks the procedures for the current brush and puts them
 * in shared slots. The colour procedures answer messages: one asks whether they would change
 * anything, another has them rewrite the colour in place. The settings are read afresh on each
 * call, but the choice of procedure stands until the setter runs again, so it must run after a
 * brush change.
 */
#include "brushes/engine/output/Jitter.h"

#include <cmath>
#include <cstring>

#include "brushes/BrushDefinition.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/MethodTable.h"
#include "core/CRandom.h"
#include "platform/core/FixMath.h"

namespace {

// Multiplies 16.16 values through a 64-bit product. The division truncates toward zero where a
// shift would round down, which treats both signs alike: -3 times 0x8000 gives -1, not -2.
SInt32 mul16(SInt64 a, SInt64 b) { return SInt32(a * b / 65536); }

// A random 16.16 delta in -amount..+amount.
SInt32 random_delta(float amount) {
    // Doubling the random fraction and taking off one spreads it over both signs: 0xC000 becomes
    // 0x8000, and an amount of 0.5 turns that into 0x4000, a quarter.
    const SInt32 r = FixRand();
    return mul16(2 * r - 0x10000, brush_fix(amount));
}

SInt32 clamp_unit(SInt32 x) { return x < 0 ? 0 : x > 0x10000 ? 0x10000 : x; }

// round(x * n / 65536) of a 16.16 fraction.
SInt32 to_byte(SInt32 x, SInt32 n) { return SInt32((SInt64(x) * n + 0x8000) >> 16); }

bool any_jitter(const BrushDefinition& b) {
    return b.h_jitter > 0 || b.s_jitter > 0 || b.v_jitter > 0;
}

void update_picture(picture* pic, Rect* r, void* region) {
    if (glbFunc.Lumivar_draw_picture)
        glbFunc.Lumivar_draw_picture(reinterpret_cast<canvas*>(pic), r, region);
}

}  // namespace

// Run order matters for the colour slot: the brush's variability type fills it, that choice is
// recorded as the standard procedure, and only then may the slot be replaced.
void set_standard_store_level_procs() {
    const BrushDefinition& b = engine_bdef();
    locmodifyproc = b.jitter > 0 ? jitter_location : nullptr;
    BrushColorModifyProc& slot = *glbLumivar.colormodifyproc;
    switch (b.color_variability_type) {
        case 0:
            slot = jitter_hsvcolor;
            break;
        case 1:
            slot = jitter_rgbcolor;
            break;
        case 2:
            slot = jitter_gradient;
            break;
        case 3:
            slot = jitter_color_set;
            break;
        // An unlisted type keeps whatever procedure the slot already held.
        default:
            break;
    }
    *glbLumivar.standard_colormodifyproc = slot;
    // A procedure that would change nothing gives way to the gradation, or to null when the brush
    // has no graduation animator. The recorded standard procedure is not affected.
    if (!slot || !slot(kCMPChanges, nullptr, nullptr))
        slot = b.graduation_animator == kAnimatorNone ? nullptr : gradation_color;
    updateproc = update_picture;
}

void jitter_location(SInt32* loc, BrushTrackingState* state) {
    const BrushDefinition& b = engine_bdef();
    if (!(b.jitter > 0)) return;
    // 411776 is two pi in 16.16, so the angle covers a full turn.
    const Fixed theta = mul16(FixRand(), 411776);
    const SInt32 a =
        get_animation_fraction(b.jitter_animator, b.behavior_flags & kInvertJitter,
                               b.direction_jitter, kTreatProjection, state, kControlJitter);
    // The distance is a random share of jitter times radius, scaled by the animator. A random
    // 0x8000, a jitter of 0.5, a radius of 20 and a full animator move the dab by 5. As the share
    // is even along the radius, dabs gather near the path.
    SInt32 d = mul16(FixRand(), brush_fix(b.jitter));
    d = mul16(d, *glbLumivar.cur_radius);
    d = mul16(d, a);
    // FracCos and FracSin answer 2.30 fractions; the shift by 14 brings them to 16.16.
    loc[0] += mul16(FracCos(theta) >> 14, d);
    loc[1] += mul16(FracSin(theta) >> 14, d);
}

bool jitter_hsvcolor(SInt32 message, BrushTrackingState*, UInt32* color) {
    const BrushDefinition& b = engine_bdef();
    if (message == kCMPWorksInHSV) return true;
    if (message == kCMPChanges) return any_jitter(b);
    if (message != kCMPModify || !any_jitter(b)) return false;
    // Hue, saturation and value sit in the top three bytes, and the result's lowest byte is zero.
    // This is why the procedure says yes to kCMPWorksInHSV.
    SInt32 h = FixRatio(short((*color >> 24) & 0xFF), 255);
    SInt32 s = FixRatio(short((*color >> 16) & 0xFF), 255);
    SInt32 v = FixRatio(short((*color >> 8) & 0xFF), 255);
    if (b.h_jitter > 0) {
        h += random_delta(b.h_jitter);
        // Hue is a circle, so it wraps where saturation and value are clamped. One turn is enough
        // as long as h_jitter is at most 1.
        if (h < 0) h += 0x10000;
        if (h > 0x10000) h -= 0x10000;
    }
    if (b.s_jitter > 0) s = clamp_unit(s + random_delta(b.s_jitter));
    if (b.v_jitter > 0) v = clamp_unit(v + random_delta(b.v_jitter));
    SInt32 hue = to_byte(h, 256);
    // A hue just under a full turn can round to 256, which does not fit the byte and is the same
    // hue as 0.
    if (hue >= 256) hue -= 256;
    *color = UInt32(hue) << 24 | UInt32(to_byte(s, 255)) << 16 | UInt32(to_byte(v, 255)) << 8;
    return true;
}

bool jitter_rgbcolor(SInt32 message, BrushTrackingState*, UInt32* color) {
    const BrushDefinition& b = engine_bdef();
    if (message == kCMPChanges) return any_jitter(b);
    if (message != kCMPModify || !any_jitter(b)) return false;
    // The three HSV amounts are reused for red, green and blue in that order. The top byte of the
    // colour comes out as zero.
    const float amounts[3] = {b.h_jitter, b.s_jitter, b.v_jitter};
    UInt32 out = 0;
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        SInt32 c = FixRatio(short((*color >> shift) & 0xFF), 255);
        if (amounts[i] > 0) c = clamp_unit(c + random_delta(amounts[i]));
        out |= UInt32(to_byte(c, 255)) << shift;
    }
    *color = out;
    return true;
}

bool jitter_gradient(SInt32 message, BrushTrackingState*, UInt32* color) {
    if (message == kCMPChanges) return true;
    // The incoming colour plays no part; each call takes a new random place on the gradient.
    if (message != kCMPModify) return false;
    *color = GradientLookup(FixRand() / 65536.0f) & 0x00FFFFFF;
    return true;
}

bool jitter_color_set(SInt32 message, BrushTrackingState*, UInt32* color) {
    if (message == kCMPChanges) return true;
    if (message != kCMPModify) return false;
    Handle set = *glbLumivar.color_set_handle;
    const SInt16 n = *glbLumivar.n_colors_in_set;
    // With no set or an empty one the colour is left as it came.
    if (!set || !*set || n <= 0) return false;
    // Scales the random fraction to an index: 0x8000 with 10 colours picks entry 5. Records are 28
    // bytes long with the colour word 4 bytes in.
    const SInt32 i = (SInt32(FixRand()) * n) >> 16;
    const UInt8* record = reinterpret_cast<const UInt8*>(*set) + 28 * i;
    UInt32 c;
    std::memcpy(&c, record + 4, 4);
    *color = c;
    return true;
}

bool gradation_color(SInt32 message, BrushTrackingState* state, UInt32* color) {
    const BrushDefinition& b = engine_bdef();
    if (message == kCMPChanges) return b.graduation_animator != kAnimatorNone;
    if (message != kCMPModify || b.graduation_animator == kAnimatorNone) return false;
    const SInt32 a =
        get_animation_fraction(b.graduation_animator, b.behavior_flags & kInvertGradation,
                               b.direction_color, kTreatProjection, state, kControlGradation);
    const UInt32 back = *glbLumivar.back_rgb_color;
    UInt32 out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const SInt32 bk = (back >> shift) & 0xFF, cur = (*color >> shift) & 0xFF;
        // A fraction of 0 gives the back colour and 0x10000 keeps the current one. From a back
        // byte of 0 and a current byte of 200, 0x4000 gives 50. The clamp covers fractions outside
        // that range.
        SInt32 c = bk + SInt32(std::lround((cur - bk) * double(a) / 65536.0));
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        out |= UInt32(c) << shift;
    }
    *color = out;
    return true;
}
