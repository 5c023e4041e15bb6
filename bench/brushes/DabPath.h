// The dab benchmarks' deterministic dabs, sub-pixel centres along a closed Lissajous curve over
// the middle of a 4096 x 4096 layer, and our engine painting them.
#pragma once

#include <chrono>
#include <cmath>
#include <vector>

#include "brushes/engine/DabOutput.h"

struct DabCentre {
    double x, y;
};

inline std::vector<DabCentre> lissajous(int n) {
    std::vector<DabCentre> out(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        out[i] = {2048.0 + 1700.0 * std::sin(3 * t + 0.5) + 0.37,
                  2048.0 + 1700.0 * std::sin(4 * t) + 0.61};
    }
    return out;
}

// Seconds our engine takes for the dabs, each through the dab output (pen choice, colour,
// opacity, wrap, store) at full pressure.
inline double paint_dabs(const std::vector<DabCentre>& dabs) {
    StrokeParams params{};
    StructuredCloneParams clone{};
    BrushSavePnt p{0, 0, 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState s{&p, 0, 0x10000, 0};
    const auto t0 = std::chrono::steady_clock::now();
    for (const DabCentre& c : dabs) {
        p.h = SInt32(c.x * 65536);
        p.v = SInt32(c.y * 65536);
        output_point(&s, params, clone);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
