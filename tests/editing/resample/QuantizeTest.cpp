// Colour quantisation: the histogram and the median cut's boxes and mean colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editing/resample/Quantize.h"

namespace {

UInt32 entry(const ColorTable& t, int i) {
    const RGBColor& c = t.ctTable[i].rgb;
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

TEST(Quantize, FewColoursComeBackEachAsItsOwnEntry) {
    ASSERT_EQ(init_quantize(5), noErr);
    // Three colours on the 5-bit lattice, in very different amounts; the top byte is ignored.
    std::vector<UInt32> row(100, 0xFFF80000);
    row[0] = 0x000000F8;
    for (int i = 1; i < 10; ++i) row[i] = 0x0000F800;
    add_popularity(row.data(), long(row.size()), 5);
    add_popularity(row.data(), long(row.size()), 6);  // another lattice is not counted
    ColorTable table;
    ColorTable* t = &table;
    ASSERT_EQ(do_median_cut(&t, 256, 5, 0), 3);
    EXPECT_EQ(table.ctSize, 2);
    std::vector<UInt32> got{entry(table, 0), entry(table, 1), entry(table, 2)};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<UInt32>{0x0000FF, 0x00FF00, 0xFF0000}));  // cell 31 is white
    EXPECT_EQ(table.ctTable[2].value, 2);
    term_quantize();
    EXPECT_EQ(do_median_cut(&t, 256, 5, 0), 0);  // no histogram
}

TEST(Quantize, ManyColoursAreCutIntoAtMostTheEntriesAsked) {
    ASSERT_EQ(init_quantize(5), noErr);
    std::vector<UInt32> row;
    for (UInt32 r = 0; r < 256; r += 8)
        for (UInt32 g = 0; g < 256; g += 8) row.push_back(r << 16 | g << 8 | 0x40);
    add_popularity(row.data(), long(row.size()), 5);
    ColorTable table;
    ColorTable* t = &table;
    ASSERT_EQ(do_median_cut(&t, 16, 5, 4), 16);  // 1024 colours into 16, from entry 4
    EXPECT_EQ(table.ctSize, 19);
    EXPECT_EQ(table.ctTable[3].value, 0);  // untouched
    // Each box of the even grid holds a 8 x 8 patch; every mean keeps blue and differs.
    std::vector<UInt32> got;
    for (int i = 4; i < 20; ++i) {
        EXPECT_EQ(entry(table, i) & 0xFF, 0x42u) << i;
        got.push_back(entry(table, i));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::unique(got.begin(), got.end()), got.end());
    // A table has room for 256 entries only.
    EXPECT_EQ(do_median_cut(&t, 256, 5, 250), 6);
    EXPECT_EQ(table.ctSize, 255);
    term_quantize();
    EXPECT_EQ(init_quantize(0), paramErr);
    EXPECT_EQ(init_quantize(9), paramErr);
}

}  // namespace
