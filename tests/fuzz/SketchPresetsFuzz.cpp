// A stored sketch preset: accepted only at its own size (five floats), every setting held to its
// range.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "effects/spot/Sketch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SketchSettings s;
    if (!sketch_preset_from_bytes(data, size, &s)) return 0;
    const float v[5] = {s.sensitivity, s.smoothing, s.grain, s.threshold_high, s.threshold_low};
    const float low[5] = {1, 1, 0, 0, 0}, high[5] = {4, 6, 2, 1, 1};
    for (int i = 0; i < 5; ++i)
        if (!std::isfinite(v[i]) || v[i] < low[i] || v[i] > high[i]) std::abort();
    UInt8 back[kSketchPresetSize];
    sketch_preset_to_bytes(s, back);
    return 0;
}
