// The perspective grid's presets: the nine values against the grid's fields, flags read as
// flags and values beyond the grid's 16-bit fields held at their ends.
#include "painting-aids/grids/GridPresets.h"

#include <gtest/gtest.h>

#include "painting-aids/grids/GridDefinition.h"
#include "platform/core/MacMemory.h"

namespace {

class GridPresets : public testing::Test {
protected:
    void TearDown() override { global_grid_definition = grid_def{}; }
};

}  // namespace

TEST_F(GridPresets, PackedValuesComeBackIntoTheirFields) {
    Handle h = NewHandle(36);
    ASSERT_NE(h, nullptr);
    grid_def& g = global_grid_definition;
    g.point1_a = 11, g.point1_b = 22, g.point2_a = 33, g.point2_b = 44;
    g.show_horizontal = 0, g.show_vertical = 1, g.spacing = 55;
    g.horizontal_color = 0x00112233, g.vertical_color = 0x00445566;
    perspective_grid_preset_packer(h);
    const SInt32* v = reinterpret_cast<const SInt32*>(*h);
    EXPECT_EQ(v[0], 22);  // the first point's second coordinate leads
    EXPECT_EQ(v[1], 11);
    EXPECT_EQ(v[2], 44);
    EXPECT_EQ(v[3], 33);
    EXPECT_EQ(v[6], 55);
    const grid_def before = g;
    g = grid_def{};
    perspective_grid_preset_unpacker(h);
    EXPECT_EQ(g.point1_a, before.point1_a);
    EXPECT_EQ(g.point2_b, before.point2_b);
    EXPECT_EQ(g.show_horizontal, 0);
    EXPECT_EQ(g.show_vertical, 1);
    EXPECT_EQ(g.spacing, 55);
    EXPECT_EQ(g.vertical_color, 0x00445566u);
    DisposeHandle(h);
}

TEST_F(GridPresets, FlagsReadAsFlagsAndValuesBeyondTheFieldsAreHeld) {
    Handle h = NewHandle(36);
    ASSERT_NE(h, nullptr);
    SInt32* v = reinterpret_cast<SInt32*>(*h);
    const SInt32 stored[9] = {70000, -70000, 5, 6, 7, -1, 100000, 1, 2};
    std::copy(stored, stored + 9, v);
    perspective_grid_preset_unpacker(h);
    const grid_def& g = global_grid_definition;
    EXPECT_EQ(g.point1_b, 32767);
    EXPECT_EQ(g.point1_a, -32768);
    EXPECT_EQ(g.show_horizontal, 1);
    EXPECT_EQ(g.show_vertical, 1);
    EXPECT_EQ(g.spacing, 32767);
    // A record shorter than a preset is no preset: nothing is read.
    SetHandleSize(h, 20);
    global_grid_definition = grid_def{};
    perspective_grid_preset_unpacker(h);
    EXPECT_EQ(global_grid_definition.point1_a, 100);
    DisposeHandle(h);
}
