// What the library benchmarks share: the clock, a scratch folder, the tile store started afresh
// and a layer of random opaque pixels.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"

namespace materials_bench {

using Clock = std::chrono::steady_clock;
inline double since(Clock::time_point t) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
}

// A new folder under TMPDIR (or /tmp).
inline std::string bench_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivar-bench-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? made : "/tmp";
}

inline void start_tiles() {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    composite_init();
}

// A rows x cols layer at the origin whose pixels, kept in `pixels` too, come from the seed.
inline layer* random_layer(short rows, short cols, UInt32 seed, std::vector<UInt32>& pixels) {
    layer* l = make_picture_scrap(rows, cols, 0xFF000000);
    if (!l) std::abort();
    l->bounds = Rect{0, 0, rows, cols};
    pixels.resize(size_t(rows) * size_t(cols));
    for (UInt32& p : pixels) p = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF;
    for (short y = 0; y < rows; ++y) RIP_pb_put(l->pd, y, 0, cols, &pixels[size_t(y) * size_t(cols)]);
    return l;
}

}  // namespace materials_bench
