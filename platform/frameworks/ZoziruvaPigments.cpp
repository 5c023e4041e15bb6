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

// The paint over a pixel's colour, channel by channel: absorptions add.
UInt32 dyed(const Tables& t, UInt32 colour, UInt32 w, bool edge, int fringe) {
    UInt32 out = 0;
    for (int s = 0; s < 24; s += 8) {
        int paint = t.absorption[(w >> s) & 0xFF];
        if (edge) paint += (paint * fringe) >> 8;
        const int d = t.absorption[(colour >> s) & 0xFF] + paint;
        out |= UInt32(t.density[std::min(d, kDensityTableLength - 1)]) << s;
    }
    return out;
}

// A layer's pixel under the paint: what it shows over white paper (its transparency byte, 255
// for none of it, lets the paper through) takes the paint, and the result is kept as the least
// cover and a colour that show the same over white. An empty pixel thus takes the paint's own
// colour, as covering as the paint is dark, and a covered one stays covered.
UInt32 dyed_layer(const Tables& t, UInt32 pixel, UInt32 w, bool edge, int fringe) {
    const int cover = 255 - int(pixel >> 24);
    UInt32 over_white = 0;
    for (int s = 0; s < 24; s += 8)
        over_white |= UInt32((int((pixel >> s) & 0xFF) * cover + 255 * (255 - cover) + 127) / 255) << s;
    const UInt32 shown = dyed(t, over_white, w, edge, fringe);
    int lightest = 255;
    for (int s = 0; s < 24; s += 8) lightest = std::min(lightest, int((shown >> s) & 0xFF));
    const int a = std::max(cover, 255 - lightest);
    if (a == 0) return pixel;
    UInt32 out = UInt32(255 - a) << 24;
    for (int s = 0; s < 24; s += 8) {
        const int c = ((int((shown >> s) & 0xFF) - (255 - a)) * 255 + a / 2) / a;
        out |= UInt32(std::clamp(c, 0, 255)) << s;
    }
    return out;
}

void blend(UInt32* pixels, const UInt32* wet, long count, float amount, bool layer) {
    if (!pixels || !wet || count <= 0) return;
    const Tables& t = TheTables();
    const int fringe = int(std::lround(std::clamp(amount, 0.0f, 1.0f) * 256.0f));
    for (long i = 0; i < count; ++i) {
        const UInt32 w = wet[i];
        if (w == 0) continue;
        // The fringe: a painted pixel beside an unpainted one (the row's ends count as inside).
        const bool edge = (i > 0 && wet[i - 1] == 0) || (i + 1 < count && wet[i + 1] == 0);
        pixels[i] = layer ? dyed_layer(t, pixels[i], w, edge, fringe)
                          : (pixels[i] & 0xFF000000u) | dyed(t, pixels[i], w, edge, fringe);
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
