#include "platform/frameworks/ZoziruvaPigments.h"

#include <algorithm>
#include <cmath>

namespace Zoziruva {
namespace {

constexpr double kScale = 256.0;

// Built once: transmitted light falls exponentially with absorption, and the channel value is
// taken as (v + 0.5) / 255.5 of the light so that white is 0 and every value comes back from
// its own absorption.
struct Tables {
    short absorption[kAbsorptionTableLength];
    unsigned char density[kDensityTableLength];

    Tables() {
        for (int v = 0; v < kAbsorptionTableLength; ++v)
            absorption[v] = short(std::lround(kScale * std::log(255.5 / (v + 0.5))));
        for (int i = 0; i < kDensityTableLength; ++i) {
            const long v = std::lround(255.5 * std::exp(-i / kScale) - 0.5);
            density[i] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

}  // namespace

short* getAbsorptionTable() { return TheTables().absorption; }

namespace {

void blend(UInt32* pixels, const UInt32* wet, long count, float amount, bool layer) {
    if (!pixels || !wet || count <= 0) return;
    const Tables& t = TheTables();
    const int fringe = int(std::lround(std::clamp(amount, 0.0f, 1.0f) * 256.0f));
    for (long i = 0; i < count; ++i) {
        const UInt32 w = wet[i];
        if (w == 0) continue;
        // The fringe: a painted pixel beside an unpainted one (the row's ends count as inside).
        const bool edge = (i > 0 && wet[i - 1] == 0) || (i + 1 < count && wet[i + 1] == 0);
        UInt32 out = layer ? 0u : pixels[i] & 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
            int paint = t.absorption[(w >> s) & 0xFF];
            if (edge) paint += (paint * fringe) >> 8;
            const int d = t.absorption[(pixels[i] >> s) & 0xFF] + paint;
            out |= UInt32(t.density[std::min(d, kDensityTableLength - 1)]) << s;
        }
        pixels[i] = out;
    }
}

}  // namespace

void applyWetPaint(UInt32* pixels, const UInt32* wet, long count, float amount) {
    blend(pixels, wet, count, amount, false);
}
void applyWetPaintLayer(UInt32* pixels, const UInt32* wet, long count, float amount) {
    blend(pixels, wet, count, amount, true);
}
unsigned char* getDensityTable() { return TheTables().density; }

}  // namespace Zoziruva
