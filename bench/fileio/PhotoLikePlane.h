// The pixels of the file benchmarks: smooth light and shade with fine grain, as a photograph,
// 0x00RRGGBB, row by row.
#pragma once

#include <cmath>
#include <vector>

#include "platform/core/MacTypes.h"

inline std::vector<UInt32> photo_like_plane(UInt32 seed, int width, int rows) {
    std::vector<UInt32> px(size_t(width) * size_t(rows));
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 29) - 4;
    };
    auto clamp = [](double v) { return UInt32(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x / double(width), v = y / double(rows);
            const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v) * std::cos(4.0 * v);
            const UInt32 r = clamp(255 * (0.3 + 0.5 * shade * u) + noise());
            const UInt32 g = clamp(255 * (0.2 + 0.6 * shade * (1 - v)) + noise());
            const UInt32 b = clamp(255 * (0.4 + 0.4 * shade) + noise());
            px[size_t(y) * size_t(width) + size_t(x)] = (r << 16) | (g << 8) | b;
        }
    return px;
}
