// The two process-wide tables between 8-bit colour channels and the wet media's subtractive dye
// densities (units of 3/1024 of an optical density): red, green and blue become amounts of
// cyan, magenta and yellow dye and back. Built on first use, never freed.
#pragma once

#include "platform/core/MacTypes.h"

class ColorConverter {
public:
    static constexpr int kChannelEntries = 256;
    // Far beyond one 10-bit dye amount, so that sums of several amounts need no bound test.
    static constexpr int kDensityEntries = 10000;

    // Builds whichever table is missing; after a failed allocation neither exists.
    static void Initialize();
    // Channel value to density; null when the tables cannot be had.
    static const SInt16* GetRGB2CMYTable();
    // Density to channel value; null when the tables cannot be had.
    static const UInt8* GetCMY2RGBTable();

private:
    static SInt16* m_atab;
    static UInt8* m_dtab;
};
