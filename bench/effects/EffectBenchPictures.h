// The pictures the effect benchmarks work on: a current document of scattered colours, and its
// pixels taken out and put back as one contiguous image.
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/editing/BenchDocument.h"

inline canvas* make_effect_bench_document(short height, short width) {
    canvas* doc = make_bench_document(height, width);
    std::vector<UInt32> row(static_cast<size_t>(width));
    for (short y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[size_t(x)] = (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu;
        RIP_pb_put(doc->pd, y, 0, width, row.data());
    }
    return doc;
}

inline std::vector<UInt32> effect_bench_pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

inline void effect_bench_restore(picture* p, const std::vector<UInt32>& pixels) {
    for (short y = 0; y < p->height; ++y)
        RIP_pb_put(p->pd, y, 0, p->width, const_cast<UInt32*>(pixels.data()) + size_t(y) * size_t(p->width));
}
