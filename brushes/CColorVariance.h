// Turns one colour into a randomly varied one, the way a brush with colour variability varies
// every dab: random offsets of hue, saturation and lightness or of red, green and blue, a random
// pick from a colour set, or a random position on a gradient. The generator and the gradient are
// borrowed; the colour set is a copy of its own.
#pragma once

#include <memory>

#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

class CGradient;
class CRandom;
struct BrushDefinition;

class CColorVariance {
public:
    enum : long { kNone = 0, kHSL = 1, kRGB = 2, kColorSet = 3, kGradient = 4 };

    // first, second and third: the largest offset of each component, in units of its range.
    CColorVariance(long kind, float first, float second, float third, CRandom* random);
    ~CColorVariance();
    CColorVariance(const CColorVariance&) = delete;
    CColorVariance& operator=(const CColorVariance&) = delete;

    // Copies the colours; without memory for them the set is empty.
    void SetColorSet(long count, const CPixel* colors);
    void SetGradient(CGradient* gradient) { fGradient = gradient; }
    long ColorCount() const { return fColorCount; }

    CPixel Vary(CPixel color);

private:
    // (2u - 1) x variability, with u the generator's next value in (0, 1].
    float Offset(float variability);

    long fKind;
    float fFirst, fSecond, fThird;
    float fHueScale = 1.0f / 256;
    float fComponentScale = 1.0f / 255;
    float fHueRange = 256.0f;
    float fComponentRange = 255.0f;
    CRandom* fRandom;
    CPixel* fColorSet = nullptr;
    long fColorCount = 0;
    CGradient* fGradient = nullptr;
};

// The variance a brush's colour variability asks for: its type (0 hue, saturation and value,
// 1 red, green and blue, 2 gradient, 3 colour set) with its three amounts, drawing from the
// current colour set that the brush engine is bound to and from the gradient given.
std::unique_ptr<CColorVariance> brush_color_variance(const BrushDefinition& brush, CRandom* random,
                                                     CGradient* gradient);
