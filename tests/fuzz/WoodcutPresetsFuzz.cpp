// A stored woodcut preset: accepted only at its own size, every field held to its range.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "effects/surface/Woodcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    woodcut_preset p;
    if (!woodcut_preset_from_bytes(data, size, &p)) return 0;
    if (p.n_colors < 1 || p.n_colors > 256 || p.erosion_time < 0 || p.erosion_time > 20 || p.color_source < 0 ||
        p.color_source > 2 || !std::isfinite(p.black_edge) || !std::isfinite(p.heaviness) || p.heaviness > 1)
        std::abort();
    UInt8 back[kWoodcutPresetSize];
    woodcut_preset_to_bytes(p, back);
    return 0;
}
