#include <vector>

#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/pen/PenRecords.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

// A well of 8 x 8 words around the hot spot (-4 .. 4 both ways) and its second plane, in the
// engine's own buffers for the test.
class PixelWells : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.wellbuf_rect = Rect{-4, -4, 4, 4};
        well.assign(64, 0);
        second.assign(64, 0);
        saved[0] = wellbuf;
        saved[1] = wellbuf2;
        saved[2] = wellbuf_depth;
        saved[3] = wellbuf2_depth;
        wellbuf = wellbuf_depth = reinterpret_cast<Ptr>(well.data());
        wellbuf2 = wellbuf2_depth = reinterpret_cast<Ptr>(second.data());
        host.bdef.smoothing = 1.0f;
        host.bdef.plow = 0;
        host.bdef.bleed = 0;
    }
    void TearDown() override {
        wellbuf = saved[0];
        wellbuf2 = saved[1];
        wellbuf_depth = saved[2];
        wellbuf2_depth = saved[3];
        EngineTest::TearDown();
    }
    UInt32& at(std::vector<UInt32>& plane, int v, int h) { return plane[size_t((v + 4) * 8 + (h + 4))]; }
    // A square dab of side n around the hot spot, all coverage full.
    pen_header* dab(int n) {
        pen.assign(8 + size_t(n * n), 255);
        auto* p = reinterpret_cast<pen_header*>(pen.data());
        p->nrows = SInt16(n);
        p->ncols = SInt16(n);
        p->org_v = SInt16(n / 2);
        p->org_h = SInt16(n / 2);
        return p;
    }
    std::vector<UInt32> well, second;
    std::vector<UInt8> pen;
    Ptr saved[4] = {};
};

TEST_F(PixelWells, TheSmearAveragesAlongTheMovementStartingOneStepAhead) {
    // Heights 100 h along each row of a 4 x 4 block from (-2, -2).
    for (int v = -2; v < 2; ++v)
        for (int h = -2; h < 2; ++h) at(well, v, h) = with_depth_height(0, 1000 + 100 * (h + 2));
    UInt32* origin = &at(well, -2, -2);
    host.bdef.smoothing = 2.0f;  // t = 0xFFFF: the average replaces the height
    process_depth_well_smoothing(origin, 4, 4, 0, 3);
    // Column 0 averages columns 1, 2, 3; the last columns repeat the edge.
    EXPECT_EQ(depth_height(at(well, -2, -2)), (1100 + 1200 + 1300) / 3);
    EXPECT_EQ(depth_height(at(well, 0, 1)), 1300);
    // No movement, or no smoothing, changes nothing.
    const std::vector<UInt32> before = well;
    process_depth_well_smoothing(origin, 4, 4, 0, 0);
    host.bdef.smoothing = 0.0005f;
    process_depth_well_smoothing(origin, 4, 4, 2, 2);
    EXPECT_EQ(well, before);
}

TEST_F(PixelWells, AGrowingDabRepeatsTheEdgesOfThePartThatHoldsPaint) {
    for (int v = -1; v < 1; ++v)
        for (int h = -1; h < 1; ++h) at(well, v, h) = UInt32(0x100 * (v + 2) + (h + 2));
    const Rect last{-1, -1, 1, 1};
    EXPECT_TRUE(check_expand_2d_well(dab(4), reinterpret_cast<UInt32*>(wellbuf), &host.wellbuf_rect, &last));
    EXPECT_EQ(at(well, -1, -2), at(well, -1, -1));  // left of the old part: its first column
    EXPECT_EQ(at(well, 0, 1), at(well, 0, 0));      // right: its last
    EXPECT_EQ(at(well, -2, -2), at(well, -1, -2));  // above: its first row, widened
    EXPECT_EQ(at(well, 1, 1), at(well, 0, 1));      // below: its last
    EXPECT_FALSE(check_expand_2d_well(dab(2), reinterpret_cast<UInt32*>(wellbuf), &host.wellbuf_rect, &last));
}

TEST_F(PixelWells, DepthResaturationBuildsDigsOrStopsAtTheMiddle) {
    struct Case {
        SInt16 type;
        UInt16 mask;
        SInt32 before, after;
    } cases[] = {
        {1, 2, 0x1000, 0x1010}, {1, 2 | 8, 0x1000, 0x0FF0}, {1, 2, 0xFFF8, 0xFFFF},
        {2, 2, 0x7FF8, 0x8000}, {2, 2, 0x8008, 0x8000},    {2, 2, 0x9000, 0x8FF0},
    };
    host.BSR.depth = 0x10000;  // 16 a dab
    for (const Case& c : cases) {
        host.bdef.z_drawing_type = c.type;
        host.bdef.z_drawing_mask = c.mask;
        UInt32 w = with_depth_height(0, c.before);
        process_depth_well_resat(&w, 0, 0, 1);
        EXPECT_EQ(depth_height(w), c.after) << c.type << " " << c.mask << " " << c.before;
    }
}

TEST_F(PixelWells, PlowTakesUpTheDepthUnderTheDab) {
    for (size_t i = 0; i < 64; ++i) {
        well[i] = with_depth_height(0, 0x2000);
        second[i] = with_depth_height(0, 0x6000);
    }
    host.bdef.plow = 0.5f;
    pixel_well_depth_postproc(Point{0, 0}, dab(2));
    EXPECT_EQ(depth_height(well[0]), SInt32((0x2000LL * (0xFFFF - 0x8000) + 0x6000LL * 0x8000 + 0x8000) >> 16));
    host.bdef.plow = 1.5f;  // at 1.0 or more the pick-up replaces the well
    pixel_well_depth_postproc(Point{0, 0}, dab(2));
    EXPECT_NEAR(depth_height(well[5]), 0x6000, 1);
    EXPECT_EQ(last_wellbuf_rect.top, -1);
    EXPECT_EQ(last_wellbuf_rect.bottom, 1);
}

TEST_F(PixelWells, WellsAreUsedOnlyWhenTheBrushAsks) {
    host.bdef.behavior_flags = 0x40;
    host.bdef.resat = 1.0f;
    EXPECT_FALSE(use_pixel_well());  // full resaturation: the plain well
    host.bdef.resat = 0.5f;
    EXPECT_TRUE(use_pixel_well());
    host.bdef.behavior_flags = 0;
    EXPECT_FALSE(use_pixel_well());
    host.bdef.plow = 0.5f;
    host.depth_valid = false;
    EXPECT_FALSE(use_pixel_well_depth());
}

}  // namespace
