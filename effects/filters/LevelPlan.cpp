#include "effects/filters/LevelPlan.h"

#include <algorithm>
#include <cmath>

LevelPlan level_plan(long w, long h, float radius) {
    LevelPlan p;
    // A side below 2 has no level of its own (the logarithm of its half is negative).
    if (!(radius > 0.0f) || w < 2 || h < 2) return p;
    const float half = std::min(float(w) * 0.5f, float(h) * 0.5f);
    const int deepest = int(std::floor(std::log(double(half)) / std::log(2.0)));
    float g = float(double(std::log(radius)) / std::log(2.0));
    if (!(g > 0.0f)) g = 0.0f;
    g = std::min(g, 30.0f);  // an infinite radius blurs no further than a huge one
    p.levels = short(std::min(deepest, int(std::floor(g))));
    p.fraction = g - float(p.levels);
    p.runs = true;
    return p;
}

SInt16 soften_sidebearing(float radius) {
    if (radius == 0.0f) return 0;
    const double spread = double(radius) + 0.25 * double(radius);
    const double margin = std::floor(double(float(spread))) + 1.0;
    return SInt16(std::clamp(margin, 0.0, 32767.0));
}
