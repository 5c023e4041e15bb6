/*
 * Vary works by the kind fixed at construction and draws from the borrowed generator, which must
 * outlive the object, as must the gradient. HSL and RGB turn the colour into fractions, add an
 * offset to each component with a positive amount and pack the result into bytes; the two picks
 * ignore the given colour unless their source is absent. brush_color_variance builds such an
 * object from a brush and the bound colour set.
 */
#include "brushes/CColorVariance.h"

#include <algorithm>
#include <cstring>

#include "brushes/BrushDefinition.h"
#include "brushes/CGradient.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "core/SMMemory.h"
#include "platform/core/MacMemory.h"

namespace {

float clamp_unit(float v) { return v < 0 ? 0.0f : std::min(1.0f, v); }

// Widening to UInt32 first lets Vary shift the byte into the top eight bits without touching a
// sign bit; 256 becomes 0.
UInt32 byte_of(SInt16 v) { return UInt32(v) & 0xFF; }

}  // namespace

CColorVariance::CColorVariance(long kind, float first, float second, float third, CRandom* random)
    : fKind(kind), fFirst(first), fSecond(second), fThird(third), fRandom(random) {}

CColorVariance::~CColorVariance() {
    if (fColorSet) SMmfree(reinterpret_cast<char*>(fColorSet));
}

// The old set goes first, so a failed or empty call leaves no set, and colors must not point into
// the set held.
void CColorVariance::SetColorSet(long count, const CPixel* colors) {
    if (fColorSet) SMmfree(reinterpret_cast<char*>(fColorSet));
    fColorSet = nullptr;
    fColorCount = 0;
    if (count <= 0 || !colors) return;
    fColorSet = reinterpret_cast<CPixel*>(SMmalloc(long(sizeof(CPixel)) * count));
    if (!fColorSet) return;
    std::memcpy(fColorSet, colors, sizeof(CPixel) * size_t(count));
    fColorCount = count;
}

float CColorVariance::Offset(float variability) {
    const float u = fRandom->URandom();
    return (u - 1 + u) * variability;
}

CPixel CColorVariance::Vary(CPixel color) {
    const UInt32 top = color.Get() & 0xFF000000;
    switch (fKind) {
        case kHSL: {
            // The negated comparisons treat a negative amount, or one that is no number, like 0;
            // the colour then skips the conversion both ways and no random number is drawn.
            if (!(fFirst > 0) && !(fSecond > 0) && !(fThird > 0)) return color;
            const UInt32 p = RGBToHSV(color);
            float h = float(p >> 24) * fHueScale;
            float s = float((p >> 16) & 0xFF) * fComponentScale;
            float l = float((p >> 8) & 0xFF) * fComponentScale;
            if (fFirst > 0) {
                h += Offset(fFirst);
                // Hue is a circle, so it wraps where the others are clamped: 0.9 + 0.2 becomes
                // 0.1. Exactly 1 stays, and byte_of turns its 256 into 0.
                if (h < 0)
                    h += 1;
                else if (h > 1)
                    h -= 1;
            }
            if (fSecond > 0) s = clamp_unit(s + Offset(fSecond));
            if (fThird > 0) l = clamp_unit(l + Offset(fThird));
            const UInt32 varied = byte_of(trueround(h * fHueRange)) << 24 |
                                  byte_of(trueround(s * fComponentRange)) << 16 |
                                  byte_of(trueround(l * fComponentRange)) << 8 | (p & 0xFF);
            // The top byte comes from the given colour, not from the conversion.
            return CPixel{(hsv2rgb(CPixel{varied}) & 0x00FFFFFF) | top};
        }
        case kRGB: {
            if (!(fFirst > 0) && !(fSecond > 0) && !(fThird > 0)) return color;
            float c[3] = {color.Red() * fComponentScale, color.Green() * fComponentScale,
                          color.Blue() * fComponentScale};
            const float amount[3] = {fFirst, fSecond, fThird};
            for (int i = 0; i < 3; ++i)
                if (amount[i] > 0) c[i] = clamp_unit(c[i] + Offset(amount[i]));
            return CPixel{top | byte_of(trueround(c[0] * fComponentRange)) << 16 |
                          byte_of(trueround(c[1] * fComponentRange)) << 8 |
                          byte_of(trueround(c[2] * fComponentRange))};
        }
        case kColorSet: {
            if (!fColorSet || fColorCount <= 0) return color;
            SInt16 i = truefloor(fRandom->URandom() * float(fColorCount));
            // URandom can return 1: with 5 colours that gives index 5, brought back to 4.
            if (i >= fColorCount) i = SInt16(fColorCount - 1);
            return fColorSet[std::max<SInt16>(i, 0)];
        }
        case kGradient:
            return fGradient ? fGradient->Lookup(fRandom->URandom()) : color;
        default:
            return color;
    }
}

std::unique_ptr<CColorVariance> brush_color_variance(const BrushDefinition& brush, CRandom* random,
                                                     CGradient* gradient) {
    // The variant's types in their order: hue, saturation and value; red, green and blue;
    // gradient; colour set.
    static constexpr long kKinds[4] = {CColorVariance::kHSL, CColorVariance::kRGB,
                                       CColorVariance::kGradient, CColorVariance::kColorSet};
    const SInt16 type = brush.color_variability_type;
    // A type outside 0 to 3 becomes kNone, with which Vary returns the colour unchanged.
    const long kind = type >= 0 && type < 4 ? kKinds[type] : long(CColorVariance::kNone);
    auto variance = std::make_unique<CColorVariance>(kind, brush.h_jitter, brush.s_jitter,
                                                     brush.v_jitter, random);
    variance->SetGradient(gradient);
    // The set's records are 28 bytes, the colour in bytes 4 to 7; only whole records are read.
    constexpr long kRecord = 28;
    Handle set = glbLumivar.color_set_handle ? *glbLumivar.color_set_handle : nullptr;
    const long n = glbLumivar.n_colors_in_set ? *glbLumivar.n_colors_in_set : 0;
    if (set && *set && n > 0) {
        // The handle's size bounds the count: 100 bytes hold 3 whole records, whatever n says.
        const long count = std::min<long>(n, long(GetHandleSize(set)) / kRecord);
        std::unique_ptr<CPixel[]> colors(new CPixel[size_t(std::max<long>(count, 1))]);
        for (long i = 0; i < count; ++i)
            std::memcpy(&colors[size_t(i)], *set + kRecord * i + 4, sizeof(CPixel));
        variance->SetColorSet(count, colors.get());
    }
    return variance;
}
