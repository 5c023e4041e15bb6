// A colour of three single-precision floats, nominally 0 to 1 and not held there, and its
// packed pixel 0x00RRGGBB: components are scaled by 255, truncated and clamped only when packed.
#pragma once

#include "platform/core/MacTypes.h"

struct TColorRGB {
    float red = 0, green = 0, blue = 0;

    TColorRGB() = default;
    TColorRGB(float r, float g, float b) : red(r), green(g), blue(b) {}
    // The top byte is ignored.
    explicit TColorRGB(unsigned long pixel)
        : red(float((pixel >> 16) & 0xFF) / 255.0f), green(float((pixel >> 8) & 0xFF) / 255.0f),
          blue(float(pixel & 0xFF) / 255.0f) {}

    UInt32 ConvertToPixel() const { return (Pack(red) << 16) + (Pack(green) << 8) + Pack(blue); }

private:
    static UInt32 Pack(float component) {
        const float scaled = component * 255.0f;
        // NaN fails both comparisons and packs as 0.
        if (!(scaled > 0.0f)) return 0;
        if (scaled >= 255.0f) return 255;
        const UInt32 v = UInt32(scaled);
        return v > 255 ? 255 : v;
    }
};

// Each unit holds its own copies, built when it starts.
static const TColorRGB kRGB_White(1.0f, 1.0f, 1.0f);
static const TColorRGB kRGB_Black(0.0f, 0.0f, 0.0f);
static const TColorRGB kRGB_Gray(0.5f, 0.5f, 0.5f);
static const TColorRGB kRGB_Red(1.0f, 0.0f, 0.0f);
static const TColorRGB kRGB_Green(0.0f, 1.0f, 0.0f);
static const TColorRGB kRGB_Blue(0.0f, 0.0f, 1.0f);
