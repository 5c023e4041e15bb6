/*
 * Drives the golden and layout grid controls through their setters and watches what comes back.
 * SetUp installs services that hand out two global parameter records and write outgoing control
 * messages into maps keyed by control id, so a test calls a setter and then reads both the record
 * and the maps. Clearing gDocument makes the record callbacks return null, as with no document
 * open. The records and maps outlive a test, so SetUp resets them first.
 */
#include <gtest/gtest.h>

#include <map>

#include "painting-aids/grids/CompositionGridControls.h"

using namespace composition_grids;

namespace {

GoldenGridParam gGolden;
LayoutGridParam gLayout;
bool gDocument = true;
int gChanged = 0;
std::map<short, bool> gEnabled, gBools;
std::map<short, short> gShorts;
std::map<short, long> gFixed;

struct Controls : ::testing::Test {
    void SetUp() override {
        gGolden = GoldenGridParam{}, gLayout = LayoutGridParam{};
        gDocument = true, gChanged = 0;
        gEnabled.clear(), gBools.clear(), gShorts.clear(), gFixed.clear();
        GridControlServices s;
        s.front_golden = [] { return gDocument ? &gGolden : nullptr; };
        s.front_layout = [] { return gDocument ? &gLayout : nullptr; };
        s.mark_changed = [] { ++gChanged; };
        s.enable = [](short c, bool on) { gEnabled[c] = on; };
        s.send_bool = [](short c, bool on) { gBools[c] = on; };
        s.send_short = [](short c, short v) { gShorts[c] = v; };
        s.send_fixed = [](short c, long v) { gFixed[c] = v; };
        install_grid_control_services(s);
    }
    void TearDown() override { install_grid_control_services(GridControlServices{}); }
};

}  // namespace

TEST_F(Controls, ChangesByHandMarkTheDocumentAndClearThePresetVisibilityDoesNot) {
    set_enable_golden_grid(true);
    EXPECT_EQ(gGolden.shown, 1);
    EXPECT_EQ(gChanged, 1);
    // Showing the grid must send the presets control nothing, so its id has to be absent; reading
    // gShorts[...] here would create it.
    EXPECT_EQ(gShorts.count(kCatGoldenPresets), 0u);
    EXPECT_TRUE(gEnabled[kCatGoldenSize]);

    // Control values are 16.16 fixed point: 0x8000 / 65536 is 0.5, stored as 50 percent.
    set_golden_grid_opacity(0x8000);
    EXPECT_EQ(gGolden.opacity, 50);
    EXPECT_EQ(gShorts[kCatGoldenPresets], -1);
    EXPECT_EQ(gFixed[kCatGoldenOpacity], 0x8000);
    // Emptied so that the count below shows whether the repeated call sends -1 again.
    gShorts.clear();
    set_golden_grid_opacity(0x8000);  // the same value: nothing changed
    EXPECT_EQ(gChanged, 2);
    EXPECT_EQ(gShorts.count(kCatGoldenPresets), 0u);

    set_golden_grid_levels(5 << 16);
    // 205888 / 65536 is 3.1416016, about 9e-6 above pi, so plain division alone would miss the
    // tolerance below.
    set_golden_grid_angle(205888);
    EXPECT_EQ(gGolden.levels, 5);
    EXPECT_NEAR(gGolden.angle, 3.14159265, 1e-6);
    set_enable_golden_spiral_color(false);
    EXPECT_EQ(gGolden.spiral_on, 0);
    EXPECT_FALSE(gEnabled[kCatGoldenSpiralColor]);
    EXPECT_FALSE(gBools[kCatGoldenSpiralOn]);
}

TEST_F(Controls, LinkedCountsAndSizesMoveTogether) {
    set_enable_layout_div_sync(true);
    set_layout_grid_vertdiv(5 << 16);
    EXPECT_EQ(gLayout.vertical_divisions, 5);
    EXPECT_EQ(gLayout.horizontal_divisions, 5);
    EXPECT_EQ(gFixed[kCatLayoutHorizontal], 5 << 16);
    set_enable_layout_size_sync(true);
    set_layout_grid_horz_size(0x8000);
    EXPECT_DOUBLE_EQ(gLayout.vertical_size, 50.0);
    EXPECT_EQ(gFixed[kCatLayoutVerticalSize], 0x8000);
    set_layout_grid_vertdiv(0);  // 0 is allowed: that direction has no lines
    EXPECT_EQ(gLayout.vertical_divisions, 0);
}

TEST_F(Controls, WithoutADocumentEverythingIsDisabled) {
    gDocument = false;
    refresh_golden_grid_controls(true);
    refresh_layout_grid_controls(true);
    for (short c = kCatGoldenShown; c <= kCatLayoutAngle; ++c)
        if (gEnabled.count(c)) {
            EXPECT_FALSE(gEnabled[c]) << c;
        }
    EXPECT_FALSE(gEnabled[kCatGoldenShown]);
    EXPECT_FALSE(gEnabled[kCatLayoutShown]);
    // The -1 has to be really sent: a missing entry would read as 0.
    EXPECT_EQ(gShorts[kCatGoldenPresets], -1);
}

TEST_F(Controls, DraggingMovesAShownGridAndResetHidesIt) {
    drag_golden_grid(100, 0, 1000, 500);
    EXPECT_DOUBLE_EQ(gGolden.offset_x, 0.0);  // hidden: no drag
    gGolden.shown = 1;
    // Offsets are fractions of the picture: 100 / 1000 gives 0.1 and -50 / 500 gives -0.1.
    drag_golden_grid(100, -50, 1000, 500);
    EXPECT_DOUBLE_EQ(gGolden.offset_x, 0.1);
    EXPECT_DOUBLE_EQ(gGolden.offset_y, -0.1);
    gGolden.size = 50;
    reset_golden_grid();
    EXPECT_EQ(gGolden, GoldenGridParam{});
    EXPECT_EQ(gShorts[kCatGoldenPresets], -1);
}
