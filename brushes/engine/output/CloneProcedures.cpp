// The clone methods' vector procedures: each pixel moves toward its own clone-source pixel
// (the run's clone word) instead of the brush colour, with the weights of the opacity twins.
// The source word's top byte is the source's selection, which the brush may obey or copy.
#include <algorithm>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/RunPixels.h"
#include "brushes/engine/output/TransparencyCoding.h"

namespace {

// A weight that tells clone_run to leave the pixel as it is; the bandpass procedure answers it for
// a level of zero or less.
constexpr SInt32 kSkip = -1;
constexpr UInt8 kCloneObeySourceSelection = 1, kCloneCopySourceSelection = 2;

// How far a pixel moves toward its source: in w, 32768 is the whole way; amount is the same share
// with 256 as the whole.
struct Weight {
    SInt32 w;
    SInt32 amount;  // for the transparency layer's coding
};

Weight by_weight(SInt32 w) { return {w, w >> 7}; }

// Adding 16384 rounds to the nearest step before the shift. From 100 toward 200 with w = 16000,
// the product 1600000 becomes 1616384 and shifts to 49, giving 149.
inline SInt32 toward(SInt32 c, SInt32 t, SInt32 w) { return c + ((w * (t - c) + 16384) >> 15); }

// flat: the overwrite twin, which skips selected-out source pixels instead of weakening them
// and keeps the transparency path in modes 2 and 3 even when copying the source selection.
template <class F1, class F23>
void clone_run(VectorBrushMessage* msg, BrushStateRec*, bool flat, F1 plain, F23 masked) {
    const int mode = run_pixels::mode_of(msg);
    if (!mode || !msg->clone) return;
    const UInt8 flags = engine_bdef().clone_flags;
    const bool obey = flags & kCloneObeySourceSelection, copy = flags & kCloneCopySourceSelection;
    const bool own = run_pixels::own_mask();
    const bool trans = run_pixels::transparency_path(mode, own) &&
                       (!copy || (flat && mode != 1));
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (c == 0) continue;
        const SInt32 g = msg->grain ? msg->grain[i] : 255;
        Weight wt;
        if (mode == 1) {
            wt = plain(c, g);
        } else {
            const SInt32 m = run_pixels::term(mode, own ? dest[i] : msg->mask[i]);
            wt = masked(c, g, m);
        }
        if (wt.w == kSkip) continue;
        const UInt32 S = msg->clone[i];
        const SInt32 s = SInt32(S >> 24);
        // A source byte of 0 leaves the stroke at full strength and 255 stops it. The flat twin
        // cuts at 128; the others scale the weight, so s = 51 turns 20000 into 204 * 20000 / 255 =
        // 16000. by_weight then derives amount again, which keeps the transparency coding in step
        // with w.
        if (obey) {
            if (flat) {
                if (s >= 128) continue;
            } else {
                wt = by_weight(((255 - s) * wt.w) / 255);
            }
        }
        const SInt32 tr = (S >> 16) & 0xFF, tg = (S >> 8) & 0xFF, tb = S & 0xFF;
        if (trans) {
            // When load answers false the pixel stays untouched; otherwise the colours it decoded
            // are blended, not the raw bytes of dest[i].
            short t, r, gr, b;
            if (!gTransparencyCoding->load(dest[i], wt.amount, t, r, gr, b)) continue;
            gTransparencyCoding->store(&dest[i], t, toward(r, tr, wt.w), toward(gr, tg, wt.w),
                                       toward(b, tb, wt.w));
            continue;
        }
        const UInt32 p = dest[i];
        UInt32 top = p >> 24;
        // Copying can only lower the destination's top byte: 200 over a source byte of 40 becomes
        // 40, while 40 over 200 stays 40.
        if (copy) top = std::min<UInt32>(top, UInt32(s));
        dest[i] = top << 24 |
                  run_pixels::channels(toward((p >> 16) & 0xFF, tr, wt.w),
                                       toward((p >> 8) & 0xFF, tg, wt.w), toward(p & 0xFF, tb, wt.w));
    }
}

}  // namespace

// Coverage only selects pixels here: clone_run drops those with zero, and the weight of the rest
// comes from the opacity and, in the masked modes, the mask term.
void clone_flat_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16 = st->opacity_16, o16447 = st->opacity_16447;
    clone_run(
        msg, st, true, [=](SInt32, SInt32) { return Weight{o16 >> 1, o16 >> 8}; },
        [=](SInt32, SInt32, SInt32 m) {
            const SInt32 x = m * o16447 + 64;
            return Weight{x >> 7, x >> 14};
        });
}

// The two formulas meet at full strength. With factors of 16447 and 516, a coverage of 255 and a
// mask term of 255, both give a weight of 32766, so a fully selected pixel paints like an unmasked
// one.
void clone_pen_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    clone_run(
        msg, st, false, [=](SInt32 c, SInt32) { return by_weight((c * o16447 + 64) >> 7); },
        [=](SInt32 c, SInt32, SInt32 m) { return by_weight((c * o516 * m + 512) >> 10); });
}

void grain_clone_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o516 = st->opacity_516, o257 = st->opacity_257, ga = st->grain;
    clone_run(
        msg, st, false,
        [=](SInt32 c, SInt32 g) {
            return by_weight((c * o516 * grain_effect(UInt8(g), ga) + 512) >> 10);
        },
        [=](SInt32 c, SInt32 g, SInt32 m) {
            return by_weight(SInt32((SInt64(c) * o257 * m * grain_effect(UInt8(g), ga)) >> 17));
        });
}

void grain_clone_bandpass_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 g16 = st->grain_16, g257 = st->grain_257, o257 = st->opacity_257;
    // Turns a level into a weight that climbs by 8 per step and is full from level 32 on. A scaled
    // coverage of 30 over a grain byte of 200 leaves 30 - 25 = 5, so the opacity is multiplied by
    // 40 out of 255.
    auto band = [=](SInt32 level) {
        if (level <= 0) return Weight{kSkip, 0};
        return by_weight((std::min<SInt32>(8 * level, 255) * o257) >> 1);
    };
    clone_run(
        msg, st, false, [=](SInt32 c, SInt32 g) { return band(((c * g16) >> 16) - (g >> 3)); },
        [=](SInt32 c, SInt32 g, SInt32 m) {
            return band(SInt32((SInt64(c) * g257 * m) >> 16) - (g >> 3));
        });
}
