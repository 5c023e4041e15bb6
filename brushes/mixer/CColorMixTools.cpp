#include "brushes/mixer/CColorMixTools.h"

#include <cmath>

namespace {

constexpr int kHalf = CColorMixToolBase::kWells / 2;

// Entry j and its mirror 99 - j hold the same value.
template <class Value>
void symmetric(float* profile, Value value) {
    for (int j = 0; j < kHalf; ++j)
        profile[j] = profile[CColorMixToolBase::kWells - 1 - j] = float(value(j));
}

}  // namespace

void CColorMixOilPaint::BuildStiffness(float* stiffness) {
    float a = 0.7f;
    symmetric(stiffness, [&a](int j) {
        if (j > 30) return 0.05f;
        const float value = a;
        a += (0.05f - a) * 0.4f;
        return value;
    });
}

SInt32 CColorMixOilPaint::SetupTool() {
    symmetric(fProfile, [](int j) { return j < 12 ? Gauss(1.0f - float(j) / 12.0f) : 1.0f; });
    BuildStiffness(fStiffness);
    return 0;
}

SInt32 CColorMixSmearTool::SetupTool() {
    symmetric(fKnifeProfile, [](int j) { return j <= 20 ? 1.0 - std::pow(0.8, j) : 1.0; });
    BuildStiffness(fKnifeStiffness);
    return 0;
}
