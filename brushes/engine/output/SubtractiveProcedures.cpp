// The build-up methods: the brush colour's absorption added to the pixel's and turned back into
// a channel value, and the density methods that scale a pixel's absorption.
#include <algorithm>

#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/RunPixels.h"

using namespace run_pixels;

namespace {

// Distinct from an amount of 0, which is not skipped: a pixel with amount 0 still passes through
// the tables and is written back.
constexpr SInt32 kSkip = -1;

// One channel with brush channel k moved by a 16-bit amount.
inline SInt32 subtract(const Tables& t, SInt32 c, SInt32 ak, UInt32 a) {
    // The sum of two absorptions indexes D, so D must reach past the largest single value in A by
    // as much again. As the amount stops at 65535, the shift loses a little: ak 1000 moves the
    // index by 500 at amount 32768, and by 999 at 65535.
    return t.D[t.A[c] + SInt32((UInt32(ak) * a) >> 16)];
}

// Runs one subtractive procedure: amount answers a pixel's 16-bit amount from its coverage,
// grain byte and mask term, or kSkip.
template <class F>
void run_subtractive(VectorBrushMessage* msg, BrushStateRec* st, F amount) {
    const int mode = mode_of(msg);
    const Tables t = tables(st);
    if (!mode || !t) return;
    const bool own = own_mask();
    const bool trans = transparency_path(mode, own);
    const UInt32 C = st->cur_color;
    const SInt32 ar = t.A[(C >> 16) & 0xFF], ag = t.A[(C >> 8) & 0xFF], ab = t.A[C & 0xFF];
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        // Mode 1 reads no mask and passes a plain 255. With an own mask the destination pixel
        // supplies the term, so it must be read before the pixel is rewritten below.
        const SInt32 m = mode == 1 ? 255 : term(mode, own ? dest[i] : msg->mask[i]);
        const SInt32 a = amount(mode, c, msg->grain ? SInt32(msg->grain[i]) : 255, m);
        if (a == kSkip) continue;
        const UInt32 p = dest[i];
        if (trans) {
            short tr, r, g, b;
            // The coding takes the amount as 8 bits, while the channels below still use all 16.
            // When load answers false the pixel stays as it was.
            if (!gTransparencyCoding->load(p, a >> 8, tr, r, g, b)) continue;
            gTransparencyCoding->store(&dest[i], tr, subtract(t, r, ar, UInt32(a)),
                                       subtract(t, g, ag, UInt32(a)), subtract(t, b, ab, UInt32(a)));
            continue;
        }
        dest[i] = (p & 0xFF000000u) | channels(subtract(t, (p >> 16) & 0xFF, ar, UInt32(a)),
                                               subtract(t, (p >> 8) & 0xFF, ag, UInt32(a)),
                                               subtract(t, p & 0xFF, ab, UInt32(a)));
    }
}

// The band of the bandpass methods as an amount: 8 x level held to 255, by the opacity.
inline SInt32 band_amount(SInt32 level, SInt32 o257) {
    // Level 31 gives 248, and from level 32 on the result is held at 255. 255 x 257 is exactly
    // 65535, so a factor of up to 257 loses nothing to the 16-bit mask.
    return (std::min(8 * level, SInt32(255)) * o257) & 0xFFFF;
}

// Scales every channel's absorption by a factor; shift is its fraction bits.
template <class F>
void run_density(VectorBrushMessage* msg, BrushStateRec* st, int shift, F factor) {
    const int mode = mode_of(msg);
    const Tables t = tables(st);
    if (!mode || !t) return;
    const bool own = own_mask();
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        const SInt32 m = mode == 1 ? 255 : term(mode, own ? dest[i] : msg->mask[i]);
        const SInt64 f = factor(mode, c, m);
        if (f == kSkip) continue;
        const UInt32 p = dest[i];
        // Only the pixel's own absorption is scaled, without the brush colour, so a channel with
        // absorption 0 stays at index 0 whatever the factor.
        auto scaled = [&](SInt32 v) { return t.D[SInt32((f * t.A[v]) >> shift)]; };
        dest[i] = (p & 0xFF000000u) |
                  channels(scaled((p >> 16) & 0xFF), scaled((p >> 8) & 0xFF), scaled(p & 0xFF));
    }
}

}  // namespace

void pen_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 o16 = st->opacity_16, o258 = st->opacity_258;
    run_subtractive(msg, st, [=](int mode, SInt32 c, SInt32, SInt32 m) {
        // With a mask, coverage and term are both bytes, so the product is shifted by 8 only; a
        // factor of 258 at full coverage and term gives 65532, still within 16 bits.
        return mode == 1 ? SInt32((o16 * 257 * UInt64(c)) >> 16) : SInt32((c * o258 * m) >> 8);
    });
}

void grain_pen_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 o258 = st->opacity_258, o257 = st->opacity_257;
    const SInt32 ga = st->grain;
    run_subtractive(msg, st, [=](int mode, SInt32 c, SInt32 g, SInt32 m) {
        const UInt64 e = grain_effect(UInt8(g), ga);
        return mode == 1 ? SInt32((c * o258 * e) >> 8) : SInt32((c * o257 * m * e) >> 16);
    });
}

void bandpass_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 g16 = st->grain_16, g257 = st->grain_257;
    const SInt32 o257 = st->opacity_257;
    run_subtractive(msg, st, [=](int mode, SInt32 c, SInt32, SInt32 m) {
        const UInt64 x = mode == 1 ? c * g16 : c * g257 * m;
        // Anything up to 0xFFFF would be level 0 after the shift. For example, coverage 128 with
        // g16 4096 gives level 8, which band_amount turns into 64 times the opacity factor.
        if (x <= 0xFFFF) return kSkip;
        return band_amount(SInt32(x >> 16), o257);
    });
}

void grain_bandpass_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 g16 = st->grain_16, g257 = st->grain_257;
    const SInt32 o257 = st->opacity_257;
    run_subtractive(msg, st, [=](int mode, SInt32 c, SInt32 g, SInt32 m) {
        // The grain byte takes 0 to 31 levels off, and a run without grain counts as 255 and loses
        // 31. The subtraction is signed so that it can fall below zero: level 40 with grain 200
        // leaves 15, level 20 leaves nothing to paint.
        const SInt32 level =
            SInt32((mode == 1 ? c * g16 : c * g257 * m) >> 16) - (g >> 3);
        if (level <= 0) return kSkip;
        return band_amount(level, o257);
    });
}

void grain_threshold_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const int mode = mode_of(msg);
    const Tables t = tables(st);
    if (!mode || !t) return;
    const bool own = own_mask();
    const bool trans = transparency_path(mode, own);
    const UInt64 g16 = st->grain_16, g257 = st->grain_257;
    const UInt32 o16 = st->opacity_16, C = st->cur_color;
    // The fixed amount of every painted pixel: the opacity alone.
    const SInt32 hr = SInt32((o16 * UInt32(t.A[(C >> 16) & 0xFF])) >> 16),
                 hg = SInt32((o16 * UInt32(t.A[(C >> 8) & 0xFF])) >> 16),
                 hb = SInt32((o16 * UInt32(t.A[C & 0xFF])) >> 16);
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        UInt64 threshold;
        if (mode == 1) {
            // Shifting by 13 instead of 16 makes this eight times the bandpass level: coverage 128
            // with g16 4096 gives 64, so grain bytes up to 64 are painted. From 255 on, every
            // grain byte passes.
            threshold = (c * g16) >> 13;
        } else {
            const SInt32 m = term(mode, own ? dest[i] : msg->mask[i]);
            // A zero term would give threshold 0, which a grain byte of 0 still passes, so
            // masked-out pixels have to be left here.
            if (!m) continue;
            threshold = (c * g257 * UInt64(m)) >> 13;
        }
        if (UInt64(msg->grain ? msg->grain[i] : 255) > threshold) continue;
        const UInt32 p = dest[i];
        if (trans) {
            short tr, r, g, b;
            gTransparencyCoding->load(p, 255, tr, r, g, b);
            gTransparencyCoding->store(&dest[i], 0, t.D[t.A[r & 0xFF] + hr],
                                       t.D[t.A[g & 0xFF] + hg], t.D[t.A[b & 0xFF] + hb]);
            continue;
        }
        dest[i] = (p & 0xFF000000u) | channels(t.D[t.A[(p >> 16) & 0xFF] + hr],
                                               t.D[t.A[(p >> 8) & 0xFF] + hg],
                                               t.D[t.A[p & 0xFF] + hb]);
    }
}

void pen_increase_density(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 o16 = st->opacity_16;
    run_density(msg, st, 15, [=](int mode, SInt32 c, SInt32 m) {
        // 32768 is a factor of one with 15 fraction bits, so a zero term leaves the absorption
        // unchanged and needs no skip. Full opacity stays just under double; at o16 65535 and
        // coverage 128 the factor is 49215, taking absorption 1000 to 1501.
        return SInt64(32768 + (mode == 1 ? (o16 * 257 * c) >> 17 : (o16 * c * m) >> 17));
    });
}

void pen_remove_density(VectorBrushMessage* msg, BrushStateRec* st) {
    const UInt64 o16 = st->opacity_16;
    run_density(msg, st, 16, [=](int mode, SInt32 c, SInt32 m) {
        // The factor starts at 65535, slightly less than one with 16 fraction bits, so even a zero
        // amount would take absorption 1000 to 999. Without this skip, each dab would wear away
        // pixels the mask excludes.
        if (mode != 1 && !m) return SInt64(kSkip);
        return SInt64(65535 - SInt64(mode == 1 ? (o16 * 257 * c) >> 16 : (o16 * c * m) >> 16));
    });
}
