/*
 * Checks pixel rules on packed 32-bit words, with the mask in the top byte and the colours in the
 * lower three. Posterizing and video limiting work in two steps: a table is built once from a
 * setting, then rows of pixels are run through it, so the table values are pinned first and the
 * row results after. Square roots are held to a tolerance, and the video-limited colours to
 * relations between their channels.
 */
#include "effects/tonal/ColorRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Only neighbours are compared, so a table that fell back to an earlier value would list that
// value twice and fail the comparison.
std::vector<int> Levels(short levels) {
    UInt8 table[256];
    compute_posterize_table(table, levels);
    std::vector<int> distinct;
    for (int v = 0; v < 256; ++v)
        if (distinct.empty() || distinct.back() != table[v]) distinct.push_back(table[v]);
    return distinct;
}

TEST(Posterize, LevelTablesAreEquallySpacedAndTruncated) {
    EXPECT_EQ(Levels(2), (std::vector<int>{0, 255}));
    EXPECT_EQ(Levels(3), (std::vector<int>{0, 127, 255}));
    EXPECT_EQ(Levels(4), (std::vector<int>{0, 85, 170, 255}));
    EXPECT_EQ(Levels(8), (std::vector<int>{0, 36, 72, 109, 145, 182, 218, 255}));
    struct Case {
        short levels;
        int v, out;
    } cases[] = {
        {2, 127, 0},   {2, 128, 255}, {8, 31, 0},     {8, 32, 36},   {8, 224, 255},
        {128, 1, 0},   {128, 3, 2},   {128, 253, 252}, {128, 254, 255}, {255, 1, 0},
        {255, 254, 253}, {255, 255, 255},
        // Below 2 levels (a script's value) posterizes with 2.
        {1, 127, 0}, {1, 200, 255}, {0, 200, 255}, {-5, 10, 0},
    };
    // The pinned values fit a band of v * levels / 256 and an output of band * 255 / (levels - 1),
    // both truncated: 254 with 255 levels is band 253, and 253 * 255 / 254 = 253.996 gives 253.
    for (const Case& c : cases) {
        UInt8 table[256];
        compute_posterize_table(table, c.levels);
        EXPECT_EQ(table[c.v], c.out) << c.levels << " levels, value " << c.v;
    }
}

TEST(Posterize, RowsChangeTheColoursOrOnlyTheMaskByte) {
    UInt8 table[256];
    compute_posterize_table(table, 2);
    UInt32 row[2] = {0x407F80C0u, 0x90102030u};
    posterize_row(table, row, 2, false);
    EXPECT_EQ(row[0], 0x4000FFFFu);
    EXPECT_EQ(row[1], 0x90000000u);
    UInt32 mask[2] = {0x407F80C0u, 0x90102030u};
    posterize_row(table, mask, 2, true);
    EXPECT_EQ(mask[0], 0x007F80C0u);
    EXPECT_EQ(mask[1], 0xFF102030u);
}

TEST(Negative, InvertsTheColoursOrTheMaskByteAndTwiceGivesThemBack) {
    UInt32 row[3] = {0x12345678u, 0xFF000000u, 0x00FFFFFFu};
    negate_row(row, 3, false);
    EXPECT_EQ(row[0], 0x12CBA987u);
    EXPECT_EQ(row[1], 0xFFFFFFFFu);
    EXPECT_EQ(row[2], 0x00000000u);
    negate_row(row, 3, false);
    EXPECT_EQ(row[0], 0x12345678u);
    negate_row(row, 3, true);
    EXPECT_EQ(row[0], 0xED345678u);
}

TEST(VideoLegal, TablesAndLimitsOfTheStandards) {
    VideoLegalTables ntsc, pal;
    build_video_legal_tables(ntsc, kVideoNTSC);
    build_video_legal_tables(pal, kVideoPAL);
    // The entries at 1 show that the tables are not linear: 1/255 raised to 1/2.2 is about 0.0806,
    // so 2448 at 255 becomes 197 at 1. Negative entries truncate toward zero, so -2245 becomes
    // -180.
    const int at255[9] = {2448, 4805, 937, 4881, -2245, -2636, 1730, -4281, 2550};
    const int at1[9] = {197, 387, 75, 393, -180, -212, 139, -344, 205};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(ntsc.t[k][255], at255[k]) << k;
        EXPECT_EQ(ntsc.t[k][1], at1[k]) << k;
    }
    EXPECT_EQ(ntsc.chroma_limit, 4428);
    EXPECT_EQ(ntsc.chroma_limit2, 4428 * 4428);
    EXPECT_EQ(ntsc.composite_limit, 9963);
    EXPECT_EQ(ntsc.gamma, Fixed(65536 * 2.2 + 0.5));
    EXPECT_EQ(pal.chroma_limit, 4096);
    EXPECT_EQ(pal.composite_limit, 9830);
    // Any other standard is NTSC.
    VideoLegalTables other;
    build_video_legal_tables(other, 7);
    EXPECT_EQ(other.composite_limit, 9963);
    EXPECT_EQ(other.t[3][255], 4881);
}

TEST(VideoLegal, SquareRootIsCloseToTheTrueRoot) {
    EXPECT_EQ(sqrt32(0), 0);
    EXPECT_EQ(sqrt32(-40), 0);
    EXPECT_EQ(sqrt32(16777216), 4096);
    // Roots up to the largest 16-bit value, all the encoder asks for.
    for (SInt32 x : {1, 2, 99, 4428 * 4428, 9963 * 9963, 30000 * 30000, 32767 * 32767}) {
        const double root = std::sqrt(double(x));
        // The tolerance grows with the root, from about 1 for small values to about 34 at a root
        // of 32767.
        EXPECT_NEAR(sqrt32(x), root, 1.0 + root / 1000) << x;
    }
}

TEST(VideoLegal, GreysPassAndSaturatedColoursDarkenWithTheirHue) {
    for (short system : {kVideoNTSC, kVideoPAL}) {
        VideoLegalTables t;
        build_video_legal_tables(t, system);
        std::vector<UInt32> greys;
        // Steps of 15 reach both 0 and 255, and the multiplier 0x010101 repeats v in the three
        // colour bytes. The 0x5A shows that the top byte is carried over.
        for (UInt32 v = 0; v < 256; v += 15) greys.push_back(0x5A000000u | v * 0x010101u);
        std::vector<UInt32> out(greys.size());
        enforce_video_legal_colors(t, greys.data(), out.data(), long(greys.size()));
        EXPECT_EQ(out, greys) << system;
    }
    VideoLegalTables ntsc;
    build_video_legal_tables(ntsc, kVideoNTSC);
    UInt32 row[2] = {0x33FFFF00u, 0x77FF0000u};  // yellow and red
    // Source and destination are the same row here, so the limiting must also work in place.
    enforce_video_legal_colors(ntsc, row, row, 2);
    EXPECT_EQ(row[0] >> 24, 0x33u);
    EXPECT_EQ(row[1] >> 24, 0x77u);
    const UInt32 yr = (row[0] >> 16) & 0xFF, yg = (row[0] >> 8) & 0xFF;
    EXPECT_LT(yr, 255u);
    EXPECT_EQ(yr, yg);  // still yellow
    EXPECT_EQ(row[0] & 0xFF, 0u);
    EXPECT_LT((row[1] >> 16) & 0xFF, 255u);
    EXPECT_EQ(row[1] & 0xFFFF, 0u);  // still red
    // Once in range it stays: the limit is not passed again.
    UInt32 again = row[1];
    enforce_video_legal_colors(ntsc, &again, &again, 1);
    EXPECT_NEAR(double((again >> 16) & 0xFF), double((row[1] >> 16) & 0xFF), 2.0);
}

}  // namespace
