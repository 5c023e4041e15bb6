// The opacity method's pixel formula as the tests state it, and their repeatable numbers.
#pragma once

#include "LumivarRIPLib/Source/RandomData.h"
#include "platform/core/MacTypes.h"

// 24-bit numbers from a seed, the same every run.
struct TestRandom {
    UInt32 seed;
    UInt32 operator()() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }
};

// Pixel q painted at coverage cov with opacity o (the state's opacity_16447) in colour: a
// covered pixel takes the token at `at`, which moves on round the table.
inline void opacity_formula(UInt32& q, UInt8 cov, SInt32 o, UInt32 colour, SInt32*& at,
                            const RIP::RRandomData& table) {
    if (cov == 0) return;
    const SInt32 w = (cov * o + 64) >> 7, token = *at++;
    if (at == table.end) at = table.table;
    UInt32 p = q & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const SInt32 c = (q >> shift) & 0xFF, t = (colour >> shift) & 0xFF;
        p |= UInt32(c + ((w * (t - c) + token) >> 15)) << shift;
    }
    q = p;
}
