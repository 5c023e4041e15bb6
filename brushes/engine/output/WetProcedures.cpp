// The watercolour methods, which lay dye and water into a watercolour layer's planes, and the
// digital watercolour and marker methods, which paint a layer's digital wet plane.
#include <cstring>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/RunPixels.h"

using namespace run_pixels;

namespace {

// ---- watercolour

constexpr UInt32 kDyeBits = 0x3FF;

// A dye amount as stored: driven below 0 it is 0, above 1023 it is 1023.
inline UInt32 dye_limit(SInt32 v) { return v < 0 ? 0 : v > 1023 ? 1023 : UInt32(v); }
inline UInt32 dye(SInt32 c, SInt32 m, SInt32 y) {
    return dye_limit(c) << 20 | dye_limit(m) << 10 | dye_limit(y);
}

// The 8.8 grain factor, 256 at a grain byte of 128.
inline SInt32 wet_grain_factor(SInt32 g, SInt32 g257) {
    return SInt32(UInt16((65536 + g257 * (g - 128)) >> 8));
}

// Lays dye and water: move answers a dye amount from the old one, its brush absorption and the
// deposit amount.
template <class Move>
void deposit_dye(VectorBrushMessage* msg, BrushStateRec* st, Move move) {
    const int mode = mode_of(msg);
    const Tables t = tables(st);
    if (!mode || !t || !msg->mask) return;
    const BrushDefinition& b = engine_bdef();
    const UInt32 C = st->cur_color;
    const SInt32 ac = t.A[(C >> 16) & 0xFF], am = t.A[(C >> 8) & 0xFF], ay = t.A[C & 0xFF];
    const SInt64 o257 = st->opacity_257;
    const SInt32 g257 = st->grain_257;
    const float k = b.wetness * b.opacity * 0.003921569f, k2 = b.wetness * b.opacity * 1.5379e-5f;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        SInt32 m = 255;
        if (mode != 1) {
            m = term(mode, msg->mask[i]);
            if (!m) continue;
        }
        const SInt64 x = wet_grain_factor(msg->grain ? msg->grain[i] : 128, g257);
        const SInt32 w = mode == 1 ? SInt32((o257 * c * x) / 65536)
                                   : SInt32((c * 257 * ((o257 * m * x) / 65536)) >> 16);
        const UInt32 p = msg->dest[i];
        msg->dest[i] = dye(move(SInt32((p >> 20) & kDyeBits), ac, w),
                           move(SInt32((p >> 10) & kDyeBits), am, w), move(SInt32(p & kDyeBits), ay, w));
        if (msg->wet) {
            float water;
            std::memcpy(&water, &msg->wet[i], sizeof water);
            water += mode == 1 ? k * float(c) : k2 * float(c) * float(m);
            std::memcpy(&msg->wet[i], &water, sizeof water);
        }
    }
}

inline UInt32 scale_dye(UInt32 p, SInt64 f) {
    auto s = [f](UInt32 v) { return UInt32((f * SInt64(v & kDyeBits)) >> 16); };
    return s(p >> 20) << 20 | s(p >> 10) << 10 | s(p);
}

// ---- digital watercolour

constexpr UInt32 kUnpainted = 0x00FFFFFFu;

// Whether a pixel is left alone as transparent layer area under preserved transparency.
inline bool transparent_area(bool on, UInt32 word, const UInt32* layer, int i) {
    return on && (word >> 24) == 0 && layer && (layer[i] >> 24) == 255;
}
inline bool skip_transparent_areas(const BrushStateRec* st) {
    return !own_mask() && !(pBSR ? pBSR : st)->write_transparency;
}

// The state byte a deposit leaves, from the old word and the coverage.
inline UInt32 deposit_state(UInt32 old, SInt32 c, UInt8 marker) {
    const UInt32 T = old >> 24, cc = UInt32(c);
    UInt32 t;
    if (old == 0)
        t = cc;
    else if (T & 1)
        t = (cc & 1) ? (cc < T ? cc : T) : T;
    else
        t = (cc & 1) ? cc : (cc > T ? cc : T);
    return ((t & ~2u) | marker) & 0xFF;
}

// The mask term of the digital-wet procedures (from the mask words only); 255 in mode 1.
inline SInt32 wet_term(int mode, const VectorBrushMessage* msg, int i) {
    return mode == 1 ? 255 : term(mode, msg->mask[i]);
}

// Visits the pixels a depositing digital-wet procedure paints: covered, with a mask term, and
// not transparent layer area left alone; paint answers the pixel's new word from its index,
// coverage, mask term, grain effect and old word.
template <class Paint>
void for_painted_wet_pixels(VectorBrushMessage* msg, BrushStateRec* st, Paint paint) {
    const int mode = mode_of(msg);
    if (!mode || !tables(st) || !msg->mask) return;
    const bool skip_clear = skip_transparent_areas(st);
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        const SInt32 m = wet_term(mode, msg, i);
        if (!m) continue;
        const UInt32 old = msg->dest[i];
        if (transparent_area(skip_clear, old, msg->wet, i)) continue;
        const SInt32 e = grain_effect(msg->grain ? msg->grain[i] : 255, st->grain);
        msg->dest[i] = paint(mode, c, m, e, old);
    }
}

// Runs a depositing digital-wet procedure: prepare answers, from the mode, grain effect and
// mask term, what turns an old channel and the brush channel's absorption into the new one.
template <class Prepare>
void deposit_digital_wet(VectorBrushMessage* msg, BrushStateRec* st, Prepare prepare) {
    const Tables t = tables(st);
    const UInt32 C = st->cur_color;
    const SInt32 ak[3] = {t.A ? t.A[(C >> 16) & 0xFF] : 0, t.A ? t.A[(C >> 8) & 0xFF] : 0,
                          t.A ? t.A[C & 0xFF] : 0};
    const UInt8 marker = st->diffuse_marker & 2;
    for_painted_wet_pixels(msg, st, [&](int mode, SInt32 c, SInt32 m, SInt32 e, UInt32 old) {
        const auto channel = prepare(mode, e, m);
        const UInt32 under = old ? old : kUnpainted;
        UInt32 out = deposit_state(old, c, marker) << 24;
        for (int k = 0; k < 3; ++k) {
            const int s = 16 - 8 * k;
            out |= UInt32(channel(t, SInt32((under >> s) & 0xFF), ak[k])) << s;
        }
        return out;
    });
}

}  // namespace

void wet_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    deposit_dye(msg, st, [](SInt32 d, SInt32 a, SInt32 w) { return d + ((a * w) >> 8); });
}

void grain_wet_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    deposit_dye(msg, st, [](SInt32 d, SInt32 a, SInt32 w) { return d + ((w * (a - d)) >> 8); });
}

void wet_remove_density(VectorBrushMessage* msg, BrushStateRec* st) {
    const int mode = mode_of(msg);
    if (!mode || !msg->mask) return;
    const UInt64 o16 = st->opacity_16;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        const UInt32 first = msg->dest[i], second = msg->wet ? msg->wet[i] : 0;
        if (!first && !second) continue;
        const UInt64 m = mode == 1 ? 257 : UInt64(term(mode, msg->mask[i]));
        const SInt64 f = 65535 - SInt64((o16 * m * UInt64(c)) >> 16);
        msg->dest[i] = scale_dye(first, f);
        if (msg->wet) msg->wet[i] = scale_dye(second, f);
    }
}

void grain_digital_wet_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16 = st->opacity_16, strength = SInt32((UInt32(o16) * st->opacity_257) >> 16);
    deposit_digital_wet(msg, st, [=](int mode, SInt32 e, SInt32 m) {
        const SInt32 x = SInt32(UInt16((strength * (e - 128) + 65536) >> 8));
        const SInt32 f = mode == 1 ? x : (m * x) >> 8;
        return [=](const Tables& t, SInt32 old, SInt32 ak) {
            const SInt32 a = t.A[old];
            const SInt16 moved = SInt16(a + (((ak - a) * (o16 >> 1) + 16384) >> 15));
            return t.D[(SInt32(moved) * f) >> 8];
        };
    });
}

void digital_wet_diffuse_subtractive(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt64 o16 = st->opacity_16, o257 = st->opacity_257;
    deposit_digital_wet(msg, st, [=](int mode, SInt32 e, SInt32 m) {
        const SInt64 y = SInt64(UInt16(((o257 * (e - 128)) + 65536) >> 8));
        const SInt32 o = mode == 1   ? SInt32((o16 * y) / 65536)
                         : mode == 2 ? SInt32((m * o257 * y) / 65536)
                                     : SInt32((m * y * o257) >> 16);
        return [=](const Tables& t, SInt32 old, SInt32 ak) {
            return t.D[t.A[old] + ((ak * o) >> 8)];
        };
    });
}

void digital_wet_remove_density(VectorBrushMessage* msg, BrushStateRec* st) {
    const int mode = mode_of(msg);
    const Tables t = tables(st);
    if (!mode || !t || !msg->mask) return;
    const UInt64 o16 = st->opacity_16;
    const UInt32 marker = st->diffuse_marker & 2;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        const UInt32 word = msg->dest[i];
        if (!c || !word) continue;
        const UInt64 m = mode == 1 ? 257 : UInt64(term(mode, msg->mask[i]));
        const SInt64 f = 65535 - SInt64((o16 * m * UInt64(c)) >> 16);
        auto mix = [&](UInt32 v) { return UInt32(t.D[(f * t.A[v & 0xFF] + 32768) >> 16]); };
        msg->dest[i] = ((word & 0xFD000000u) | marker << 24) |
                       channels(mix(word >> 16), mix(word >> 8), mix(word));
    }
}

void grain_marker_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const Tables t = tables(st);
    if (!t) return;
    const UInt32 C = st->cur_color;
    const SInt64 ar = t.A[(C >> 16) & 0xFF], ag = t.A[(C >> 8) & 0xFF], ab = t.A[C & 0xFF];
    const SInt64 g16 = st->grain_16, o16 = st->opacity_16;
    const SInt32 o257 = st->opacity_257;
    for_painted_wet_pixels(msg, st, [&](int mode, SInt32 c, SInt32 m, SInt64 e, UInt32 old) {
        const SInt64 t1 = 256 + ((g16 * (e - 256)) >> 16);
        const SInt64 t2 = (o16 * t1) >> 16;
        const SInt64 t3 = UInt16(o257 * t2);
        const SInt64 t4 = (c * t3) >> 8;
        const SInt64 b = mode == 1 ? t4 : (m * t4) >> 8;
        const UInt32 r = t.D[(ar * b) >> 16], g = t.D[(ag * b) >> 16], bl = t.D[(ab * b) >> 16];
        const UInt32 L = (r + g + bl) / 3, T = old >> 24;
        // A lighter marker never covers a darker one.
        return T == 0 || L <= T ? L << 24 | channels(SInt32(r), SInt32(g), SInt32(bl)) : old;
    });
}
