/*
 * Converts length texts to pixels and back, and merges assigned text alignments into those already
 * held. The conversions depend on the screen the test services supply, so both units tests create
 * that object first; the alignment test works on flag words alone.
 */
#include <gtest/gtest.h>

#include "framework/layout/TextAlignment.h"
#include "framework/layout/Units.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

TEST(Units, LengthsBecomePixelsByTheFirstSuffixFound) {
    FrameworkTestServices services;
    struct Case {
        const char* text;
        long pixels;
    } const cases[] = {
        {"12px", 12},  {"12", 12},    {"12pt", 12},   {"2in", 144}, {"50%w", 720},
        {"50%h", 450}, {"3u", 30},    {"10mm", 28},   {"1cm", 28},  {"", -1},
        {"px", -1},    {"abcu", -10}, {"1.5in", 108}, {"-4px", -4},
        // Lengths no coordinate holds are held at its ends.
        {"1e23", 2147483647}, {"-1e23px", -2147483648L},
    };
    // A text without a readable number counts as -1 before its unit applies: "px" stays -1, while
    // "abcu" becomes -10 because a base unit is 10 pixels.
    for (const Case& c : cases)
        EXPECT_EQ(Units<long>::toPixels(std::string(c.text)), c.pixels) << c.text;
    EXPECT_EQ(Units<long>::getUnit(L"5cm"), Units<long>::kCentimetres);
    EXPECT_EQ(Units<long>::getUnit(L"5"), Units<long>::kPixels);
    // "u" anywhere reads as base units unless an earlier suffix matched.
    EXPECT_EQ(Units<long>::getUnit(L"7auto"), Units<long>::kBaseUnits);
}

TEST(Units, PixelsGoBackIntoTheUnitWithItsSuffix) {
    FrameworkTestServices services;
    EXPECT_EQ(Units<float>::toUnit(144, Units<long>::kInches), L"2in");
    EXPECT_EQ(Units<float>::toUnit(720, Units<long>::kPercentWidth), L"50%w");
    // 35 pixels over 10 per base unit keeps its fraction, 3.5.
    EXPECT_EQ(Units<float>::toUnit(35, Units<long>::kBaseUnits), L"3.5u");
    EXPECT_EQ(Units<float>::toUnit(12, Units<long>::kPixels), L"12");
}

TEST(TextAlignments, AnAssignedAlignmentReplacesOnlyTheGroupsItSets) {
    TextAlignment a(TextAlignment::kLeft | TextAlignment::kTop);
    a = TextAlignment(TextAlignment::kRight);
    EXPECT_EQ(a.flags, TextAlignment::kRight | TextAlignment::kTop);
    // Zero names no group, so nothing is cleared.
    a = 0u;
    EXPECT_EQ(a.flags, TextAlignment::kRight | TextAlignment::kTop);
    // Bottom displaces top within the vertical group; right survives because no horizontal flag is
    // assigned.
    a = TextAlignment::kWrap | TextAlignment::kBottom;
    EXPECT_EQ(a.flags, TextAlignment::kRight | TextAlignment::kWrap | TextAlignment::kBottom);
    // A copy is the whole word.
    const TextAlignment copy(a);
    EXPECT_EQ(copy.flags, a.flags);
}
