// The script selector's icons: a 64 x 64 thumbnail shrunk to 30 x 30, each pixel the rounded
// mean of those it covers, mask byte included.
#include <gtest/gtest.h>

#include <vector>

#include "palettes/panels/ScriptSelector.h"

namespace {

TEST(ScriptSelector, ThumbnailsShrinkToTheMeanOfWhatEachPixelCovers) {
    std::vector<UInt32> source(64 * 64), target(30 * 30, 0x12345678);
    // The left half black, the right half white with a mask byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) source[size_t(y * 64 + x)] = x < 32 ? 0x00000000 : 0x80FFFFFF;
    shrink_script_thumbnail(source.data(), target.data());
    EXPECT_EQ(target[0], 0x00000000u);
    EXPECT_EQ(target[29], 0x80FFFFFFu);
    EXPECT_EQ(target[29 * 30], 0x00000000u);
    // The middle column covers source columns 32 and 33 only (30 x 64 / 30 = 64 ... 15 x 64 / 30 = 32).
    EXPECT_EQ(target[15], 0x80FFFFFFu);
    // Column 14 covers 29 ... 31: black.
    EXPECT_EQ(target[14], 0x00000000u);
}

}  // namespace
