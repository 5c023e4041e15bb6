// A 256 x 256 paper of random texels made the current paper texture, for the benchmarks that
// sample the grain.
#pragma once

#include <cstring>

#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"

inline void load_random_paper() {
    const int w = 256, h = 256;
    Handle r = NewHandleClear(22 + w * h);
    const SInt16 header[] = {2, SInt16(w), SInt16(h), 0, 1};
    std::memcpy(*r, header, sizeof header);
    const SInt32 offset = 22;
    std::memcpy(*r + 18, &offset, 4);
    UInt32 seed = 7;
    for (int i = 0; i < w * h; ++i) (*r)[22 + i] = char((seed = seed * 1664525u + 1013904223u) >> 24);
    load_paper_from_handle(r);
    DisposeHandle(r);
}
