// Runs one combine procedure on one pixel at a given opacity.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "LumivarRIPLib/Source/Blend/CombineSelection.h"

struct BlendCase {
    const char* what;
    FloatCombineProc proc;
    unsigned short opacity;
    UInt32 dst;
    UInt32 src;
    UInt32 expect;
};

// Works on its own copy of dst and returns it, so callers' constants stay intact. The opacity is
// shared state and stays set after the call.
inline UInt32 BlendOne(FloatCombineProc proc, unsigned short opacity, UInt32 dst, UInt32 src) {
    CombineSelection::SetOpacity(opacity);
    proc(&dst, &src, 1);
    return dst;
}

inline std::string Hex(UInt32 w) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", w);
    return text;
}

inline void ExpectTable(const BlendCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const BlendCase& c = cases[i];
        // Compared as hex text so that a failure shows the mask and channel bytes; the remaining
        // rows still run.
        EXPECT_EQ(Hex(BlendOne(c.proc, c.opacity, c.dst, c.src)), Hex(c.expect)) << c.what;
    }
}

template <size_t N>
void ExpectTable(const BlendCase (&cases)[N]) {
    ExpectTable(cases, N);
}
