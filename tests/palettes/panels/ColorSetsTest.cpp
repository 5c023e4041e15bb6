// The current colour set: its records as the brush engine reads them, and adding colours.
#include <gtest/gtest.h>

#include <cstring>

#include "palettes/panels/ColorSets.h"

namespace {

TEST(ColorSets, ColoursAreAddedOnceInTheirRecords) {
    clear_color_set();
    EXPECT_FALSE(color_set_changed());
    EXPECT_TRUE(add_color_to_color_set(0xFF123456));  // the top byte does not count
    const UInt32 list[] = {0x00123456, 0x00ABCDEF, 0x00000000, 0x00ABCDEF};
    add_colors_to_set(list, 4);
    add_colors_to_set(nullptr, 4);
    ASSERT_EQ(colors_in_current_set(), 3);
    EXPECT_TRUE(color_set_changed());
    ASSERT_NE(current_color_set(), nullptr);
    UInt32 second;
    std::memcpy(&second, *current_color_set() + kColorSetRecordSize + 4, 4);
    EXPECT_EQ(second, 0x00ABCDEFu);
    EXPECT_EQ(color_set_color(0), 0x00123456u);
    EXPECT_EQ(color_set_color(2), 0u);
    EXPECT_EQ(color_set_color(3), 0u);  // beyond the set
    clear_color_set();
    EXPECT_EQ(colors_in_current_set(), 0);
    EXPECT_EQ(current_color_set(), nullptr);
}

}  // namespace
