// The overwrite and opacity methods' pixel formula as the tests state it, and their repeatable
// numbers.
#pragma once

#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/engine/BrushStateRec.h"
#include "platform/core/MacTypes.h"

// 24-bit numbers from a seed, the same every run.
struct TestRandom {
    UInt32 seed;
    UInt32 operator()() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }
};

// The weight of a covered pixel in mask mode 1, 2 or 3 (mask the byte the mode reads): the
// opacity method's or the overwrite method's.
inline SInt32 formula_weight(bool opacity, int mode, UInt8 cov, UInt8 mask,
                             const BrushStateRec& st) {
    const SInt32 m = mode == 3 ? 255 - mask : mask;
    if (opacity)
        return mode == 1 ? (cov * st.opacity_16447 + 64) >> 7
                         : (m * st.opacity_516 * cov + 512) >> 10;
    return mode == 1 ? st.opacity_16 >> 1 : (m * st.opacity_257) >> 1;
}

// Pixel q blended toward colour with weight w and a rounding token; its top byte kept.
inline void blend_formula(UInt32& q, SInt32 w, SInt32 token, UInt32 colour) {
    UInt32 p = q & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const SInt32 c = (q >> shift) & 0xFF, t = (colour >> shift) & 0xFF;
        p |= UInt32(c + ((w * (t - c) + token) >> 15)) << shift;
    }
    q = p;
}

// The next dither token at `at`, which moves on round the table.
inline SInt32 next_token(SInt32*& at, const RIP::RRandomData& table) {
    const SInt32 token = *at++;
    if (at == table.end) at = table.table;
    return token;
}

// Pixel q painted at coverage cov with opacity o (the state's opacity_16447) in colour: a
// covered pixel takes the token at `at`.
inline void opacity_formula(UInt32& q, UInt8 cov, SInt32 o, UInt32 colour, SInt32*& at,
                            const RIP::RRandomData& table) {
    if (cov == 0) return;
    const SInt32 w = (cov * o + 64) >> 7;
    blend_formula(q, w, next_token(at, table), colour);
}
