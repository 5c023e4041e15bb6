// Painting the 8-bit values of a mask or channel (or the mask byte of each pixel of a layer),
// and the colorize and eraser methods, which move pixels toward a colour other than the
// brush's.
#include <algorithm>

#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/RunPixels.h"

using namespace run_pixels;

namespace {

// Lies outside both bytes and 16-bit amounts, so it cannot be mistaken for a value to write.
constexpr SInt32 kSkip = -1;

// A weight of 32768 reaches the target. From 200 toward 0 with 8192, the rounded product shifts to
// -50, giving 150.
inline SInt32 toward(SInt32 d, SInt32 t, SInt32 w) { return d + ((w * (t - d) + 16384) >> 15); }

// The run's mask bytes, pixel_step apart from dest on.
struct MaskRun {
    UInt8* d;
    int step;
    UInt8& operator[](int i) const { return d[i * step]; }
};
inline MaskRun mask_run(VectorBrushMessage* msg, const BrushStateRec* st) {
    // dest is typed as words but is walked here as bytes. A step of zero counts as 1; otherwise
    // the whole run would land on a single byte.
    return {reinterpret_cast<UInt8*>(msg->dest), st->pixel_step ? int(st->pixel_step) : 1};
}

// The mask term of the mask procedures: from the run's mask words; a run painted without a
// selection row is not limited by one.
inline SInt32 mask_term(int mode, const VectorBrushMessage* msg, int i) {
    // Mode 1 paints unmasked, so the mask row is not looked at and the term is full.
    if (mode == 1) return 255;
    return msg->mask ? term(mode, msg->mask[i]) : 255;
}

// Moves each painted byte: write answers its new value from the old one, the coverage, the
// grain byte and the mask term, or kSkip.
template <class F>
void run_mask(VectorBrushMessage* msg, BrushStateRec* st, F write) {
    const int mode = mode_of(msg);
    if (!mode) return;
    const MaskRun d = mask_run(msg, st);
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        // A run without a grain row reads as grain 255 throughout.
        const SInt32 v = write(mode, SInt32(d[i]), c, msg->grain ? SInt32(msg->grain[i]) : 255,
                               mask_term(mode, msg, i));
        if (v != kSkip) d[i] = UInt8(v);
    }
}

// The painted value is the low byte of the brush colour; the other bytes are ignored.
inline SInt32 target(const BrushStateRec* st) { return SInt32(st->cur_color & 0xFF); }

// The subtractive write with a 16-bit amount, or kSkip for amount.
template <class F>
void run_mask_subtractive(VectorBrushMessage* msg, BrushStateRec* st, F amount) {
    const Tables t = tables(st);
    // Without the tables nothing is painted.
    if (!t) return;
    const UInt32 at = UInt32(t.A[target(st)]);
    run_mask(msg, st, [&](int mode, SInt32 d, SInt32 c, SInt32 g, SInt32 m) {
        const SInt32 a = amount(mode, c, g, m);
        if (a == kSkip) return kSkip;
        // The old byte is looked up in A, the brush's share is added there, and D turns the sum
        // back into a byte. The amount must stay within 16 bits for the unsigned product to fit 32
        // bits.
        return SInt32(t.D[t.A[d] + SInt32((UInt32(a) * at) >> 16)]);
    });
}

// Rises by 8 per level and is full from level 32 on, then takes the opacity. Callers that blend
// halve the result to get a weight; the subtractive ones use it as a 16-bit amount.
inline SInt32 band(SInt32 level, SInt32 o257) { return std::min(8 * level, SInt32(255)) * o257; }

// ---- colorize and eraser

inline UInt32 blend_toward(UInt32 p, UInt32 t, SInt32 w) {
    // The top byte is carried over unchanged, so colour strokes made this way do not alter a
    // layer's mask.
    return (p & 0xFF000000u) | channels(toward((p >> 16) & 0xFF, (t >> 16) & 0xFF, w),
                                        toward((p >> 8) & 0xFF, (t >> 8) & 0xFF, w),
                                        toward(p & 0xFF, t & 0xFF, w));
}

// Moves pixels toward a target of their own: step answers the weight and target of a pixel.
template <class F>
void run_toward(VectorBrushMessage* msg, bool with_transparency, F step) {
    const int mode = mode_of(msg);
    if (!mode) return;
    const bool own = own_mask();
    const bool trans = with_transparency && transparency_path(mode, own);
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        const UInt32 p = dest[i];
        // The mask term comes from the pixel's own word when the layer's mask is in use, and from
        // the run's mask row otherwise.
        const SInt32 m = mode == 1 ? 255 : term(mode, own ? p : msg->mask[i]);
        UInt32 t = 0;
        // step both returns the weight and fills in t, so it has to run before either way of
        // writing.
        const SInt32 w = step(mode, p, c, msg->grain ? SInt32(msg->grain[i]) : 255, m, t);
        if (trans) {
            short tr, r, g, b;
            // The coding takes the weight on its 256 scale. When load answers false the pixel is
            // left alone.
            if (!gTransparencyCoding->load(p, w >> 7, tr, r, g, b)) continue;
            gTransparencyCoding->store(&dest[i], tr, toward(r, (t >> 16) & 0xFF, w),
                                       toward(g, (t >> 8) & 0xFF, w), toward(b, t & 0xFF, w));
            continue;
        }
        dest[i] = blend_toward(p, t, w);
    }
}

}  // namespace

// With a factor of 16447, coverage 128 gives a weight of 16447, about half, and moves a byte from
// 0 toward 255 to 128. The masked form multiplies in the mask term and shifts further to stay on
// the same scale.
void pen_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516, T = target(st);
    run_mask(msg, st, [=](int mode, SInt32 d, SInt32 c, SInt32, SInt32 m) {
        return toward(d, T, mode == 1 ? (c * o16447 + 64) >> 7 : (m * o516 * c + 512) >> 10);
    });
}

// The same weights as pen_mask, but the target is fixed at 255 whatever the brush colour is.
void mask_eraser(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    run_mask(msg, st, [=](int mode, SInt32 d, SInt32 c, SInt32, SInt32 m) {
        return toward(d, 255, mode == 1 ? (c * o16447 + 64) >> 7 : (m * o516 * c + 512) >> 10);
    });
}

// Coverage only decides which bytes are touched, so soft dab edges come out at the same strength
// as the middle.
void flat_mask_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16 = st->opacity_16, o257 = st->opacity_257, T = target(st);
    run_mask(msg, st, [=](int mode, SInt32 d, SInt32, SInt32, SInt32 m) {
        return toward(d, T, mode == 1 ? o16 >> 1 : (m * o257) >> 1);
    });
}

void grain_pen_opacity_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    // Held in 64 bits because the masked form multiplies four factors, and 255 * 257 * 255 * 255
    // would overflow 32.
    const SInt64 o516 = st->opacity_516, o257 = st->opacity_257;
    const SInt32 ga = st->grain, T = target(st);
    run_mask(msg, st, [=](int mode, SInt32 d, SInt32 c, SInt32 g, SInt32 m) {
        const SInt64 e = grain_effect(UInt8(g), ga);
        return toward(d, T, SInt32(mode == 1 ? (c * o516 * e + 512) >> 10 : (c * o257 * m * e) >> 17));
    });
}

void grain_bandpass_opacity_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt64 g16 = st->grain_16, g257 = st->grain_257;
    const SInt32 o257 = st->opacity_257, T = target(st);
    run_mask(msg, st, [=](int mode, SInt32 d, SInt32 c, SInt32 g, SInt32 m) {
        // The grain byte, divided by 8, is the height the scaled coverage must clear. Coverage
        // scaled to 40 over grain 160 leaves level 20, and band then gives 160 times the opacity.
        const SInt32 level = SInt32((mode == 1 ? c * g16 : c * g257 * m) >> 16) - (g >> 3);
        if (level <= 0) return kSkip;
        return toward(d, T, band(level, o257) >> 1);
    });
}

// Writes the target outright or not at all; opacity is not used. The shift by 13 makes the scaled
// coverage eight times larger before it meets the grain: coverage 100 with a factor of 16384 gives
// 200, so grain bytes up to 200 are painted.
void grain_threshold_overwrite_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt64 g16 = st->grain_16, g257 = st->grain_257;
    const SInt32 T = target(st);
    run_mask(msg, st, [=](int mode, SInt32, SInt32 c, SInt32 g, SInt32 m) {
        // A masked-out byte needs its own test: its threshold is 0, which would still pass where
        // the grain is 0.
        if (mode != 1 && !m) return kSkip;
        const SInt64 threshold = mode == 1 ? (c * g16) >> 13 : (c * g257 * m) >> 13;
        return threshold >= g ? T : kSkip;
    });
}

void pen_zbuf_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt64 opacity = st->opacity, o257 = st->opacity_257;
    run_mask(msg, st, [=](int mode, SInt32 d, SInt32 c, SInt32, SInt32 m) {
        const SInt32 v = SInt32(mode == 1 ? (opacity * c) >> 16 : (o257 * m * c) >> 16);
        // Keeps the larger of the old and new values, so overlapping dabs never lower a byte and
        // the same dab laid twice adds nothing. The brush colour is not used.
        return std::max(d, std::min(v, SInt32(255)));
    });
}

void pen_subtractive_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    // Unsigned 64-bit, since 65536 * 257 * 255 already passes the signed 32-bit range. That
    // product shifts to 65535, the largest amount the subtractive write expects.
    const UInt64 o16 = st->opacity_16, o258 = st->opacity_258;
    run_mask_subtractive(msg, st, [=](int mode, SInt32 c, SInt32, SInt32 m) {
        return SInt32(mode == 1 ? (o16 * 257 * UInt64(c)) >> 16 : (o258 * m * c) >> 8);
    });
}

void grain_pen_subtractive_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 o258 = st->opacity_258, o257 = st->opacity_257;
    const SInt32 ga = st->grain;
    run_mask_subtractive(msg, st, [=](int mode, SInt32 c, SInt32 g, SInt32 m) {
        // The grain's effect scales the amount in both forms; the masked one shifts by 8 more to
        // take out the extra mask factor.
        const UInt64 e = grain_effect(UInt8(g), ga);
        return SInt32(mode == 1 ? (c * o258 * e) >> 8 : (c * o257 * m * e) >> 16);
    });
}

// Uses the band ramp on the scaled coverage alone; the paper grain is not consulted.
void bandpass_subtractive_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt64 g16 = st->grain_16, g257 = st->grain_257;
    const SInt32 o257 = st->opacity_257;
    run_mask_subtractive(msg, st, [=](int mode, SInt32 c, SInt32, SInt32 m) {
        const SInt32 x = SInt32((mode == 1 ? c * g16 : c * g257 * m) >> 16);
        if (x <= 0) return kSkip;
        // Keeps the amount to the 16 bits the subtractive write needs; 255 * 257 = 65535 just
        // fits.
        return band(x, o257) & 0xFFFF;
    });
}

void grain_bandpass_subtractive_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt64 g16 = st->grain_16, g257 = st->grain_257;
    const SInt32 o257 = st->opacity_257;
    run_mask_subtractive(msg, st, [=](int mode, SInt32 c, SInt32 g, SInt32 m) {
        // Grain lowers the level by up to 31, so dark and light paper take the paint at different
        // coverage.
        const SInt32 level = SInt32((mode == 1 ? c * g16 : c * g257 * m) >> 16) - (g >> 3);
        if (level <= 0) return kSkip;
        return band(level, o257) & 0xFFFF;
    });
}

// Makes the same comparison as grain_threshold_overwrite_mask, but a byte that passes goes through
// the tables, so the result still depends on what was there.
void grain_threshold_subtractive_mask(VectorBrushMessage* msg, BrushStateRec* st) {
    const Tables t = tables(st);
    if (!t) return;
    const SInt64 g16 = st->grain_16, g257 = st->grain_257;
    // The absorption every painted byte takes, once for the run.
    const SInt32 h = SInt32((SInt64(st->opacity_16) * t.A[target(st)]) >> 16);
    run_mask(msg, st, [&](int mode, SInt32 d, SInt32 c, SInt32 g, SInt32 m) {
        if (mode == 1) return (c * g16) >> 13 >= g ? SInt32(t.D[t.A[d] + h]) : kSkip;
        // The zero mask term is tested first because grain 0 would pass a threshold of 0.
        if (!m || ((c * g257 * m) >> 13) < g) return kSkip;
        return SInt32(t.D[t.A[d] + ((g * h) >> 16)]);
    });
}

void grain_colorize(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt32* ramp = st->color_ramp;
    if (!ramp) return;
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    run_toward(msg, true, [=](int mode, UInt32, SInt32 c, SInt32 g, SInt32 m, UInt32& t) {
        // The grain byte picks the colour from the ramp, while coverage, opacity and mask set how
        // far the pixel moves. Without a grain row every pixel takes entry 255.
        t = ramp[g & 0xFF];
        return mode == 1 ? (c * o16447 + 64) >> 7 : (c * o516 * m + 512) >> 10;
    });
}

void mask_colorize(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt32* ramp = st->color_ramp;
    if (!ramp) return;
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    // The pixel's own mask byte both picks the colour and weights the stroke.
    run_toward(msg, false, [=](int mode, UInt32 p, SInt32 c, SInt32, SInt32, UInt32& t) {
        const SInt32 T = SInt32(p >> 24);
        // The top byte picks the colour even when the run's mask comes from elsewhere. Since
        // blend_toward preserves that byte, repeated dabs keep moving a pixel toward the same ramp
        // entry.
        t = ramp[T];
        if (mode == 1) return (c * o16447 + 64) >> 7;
        // Mode 2 paints by the mask byte and mode 3 by its inverse: a byte of 200 weighs 200 in
        // one and 55 in the other. The mask term from run_toward is not used.
        return ((mode == 2 ? T : 255 - T) * c * o516 + 512) >> 10;
    });
}

void pen_eraser(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt32 paper = st->paper_color;
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    run_toward(msg, false, [=](int mode, UInt32, SInt32 c, SInt32, SInt32 m, UInt32& t) {
        // Erasing is a blend toward the paper colour with the pen's weights, so partial coverage
        // only fades a pixel and its top byte stays.
        t = paper;
        return mode == 1 ? (c * o16447 + 64) >> 7 : (m * o516 * c + 512) >> 10;
    });
}
