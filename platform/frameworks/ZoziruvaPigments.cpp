#include "platform/frameworks/ZoziruvaPigments.h"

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
unsigned char* getDensityTable() { return TheTables().density; }

}  // namespace Zoziruva
