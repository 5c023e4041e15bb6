// Tapered segments into a preview buffer and a coverage mask: coverage across the width, caps,
// profiles, overlaps and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "effects/generative/TaperedLines.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr short kRows = 40, kCols = 60;
// One in 16.16 fixed point, the scale of both coordinates and half widths: 4.25 becomes 0x44000.
constexpr SInt32 kOne = 0x10000;

FixedPoint At(double x, double y) { return {SInt32(x * kOne), SInt32(y * kOne)}; }

// A preview target for the length of one test. The renderer is started and ended through free
// functions without a handle, so only one target is in use at a time. The destructor's body runs
// before px is freed, so rendering ends while the buffer still exists.
struct Preview {
    // The filler is neither white nor zero, so a pixel that the start call fails to clear stands
    // out.
    std::vector<UInt32> px = std::vector<UInt32>(size_t(kRows) * kCols, 0xDEADBEEF);
    Preview() { start_preview_line_rendering(px.data(), kRows, kCols, 0x00336699); }
    ~Preview() { end_line_rendering(); }
    UInt32 coverage(int x, int y) const { return px[size_t(y) * kCols + size_t(x)] >> 24; }
    // Draws a whole segment: render_line leaves its end pending and render_line_end finishes it.
    // Both results are stored before they are combined, so the second call runs whatever the first
    // returns. Only the rectangle of the end call reaches out.
    bool segment(FixedPoint a, FixedPoint b, SInt32 hw1, SInt32 hw2, bool hard,
                 Rect* out = nullptr) {
        Rect cap{}, rest{};
        const bool one = render_line(a, b, hw1, hw2, &cap, hard);
        const bool two = render_line_end(&rest, hard);
        if (out) *out = rest;
        return one || two;
    }
};

TEST(TaperedLines, ZeroLengthDrawsNothingAndLeavesNothingPending) {
    Preview p;
    Rect out{};
    EXPECT_FALSE(render_line(At(10, 10), At(10, 10), 5 * kOne, 5 * kOne, &out, true));
    EXPECT_FALSE(render_line_end(&out, true));
    // Starting the preview sets each pixel to white with coverage 0, and a segment of no length
    // must leave it so.
    for (UInt32 v : p.px) ASSERT_EQ(v, 0x00FFFFFFu);
}

TEST(TaperedLines, CoverageAcrossAHorizontalSegment) {
    // Segment along row 20 from column 10 to 50; coverage is read at column 30, offset rows.
    struct Case {
        const char* what;
        double hw;
        bool hard;
        int offset;
        UInt32 coverage;
    };
    // A hard edge has radius hw + 0.5 and coverage equal to the distance inside it, held to 1: for
    // hw 4.25 at offset 4, 4.75 - 4 = 0.75, and 0.75 · 255 = 191.25 gives 191. A soft edge fades
    // as 1 - offset / hw: for hw 4 at offset 1, also 0.75.
    const Case cases[] = {
        {"half width 0 soft is one pixel", 0, false, 0, 255},
        {"half width 0 soft ends at its radius", 0, false, 1, 0},
        {"half width 0 hard shades its rim", 0, true, 0, 127},  // radius 0.5, half a pixel inside
        {"hard interior is full", 4, true, 3, 255},             // radius 4.5, 1.5 inside
        {"hard rim shades by distance", 4.25, true, 4, 191},    // radius 4.75: 0.75 inside
        {"hard outside", 4, true, 5, 0},
        {"soft fades from the middle", 4, false, 1, 191},  // depth 3/4
        {"soft halves go toward zero", 4, false, 2, 127},  // depth 1/2: dround(127.5)
        {"soft edge", 4, false, 4, 0},
    };
    for (const Case& k : cases) {
        // Each case needs a fresh buffer, because overlapping strokes keep the larger coverage.
        Preview p;
        ASSERT_TRUE(
            p.segment(At(10, 20), At(50, 20), SInt32(k.hw * kOne), SInt32(k.hw * kOne), k.hard))
            << k.what;
        // Column 30 is 20 columns from either end, out of reach of the round caps, and both sides
        // of the axis must agree.
        EXPECT_EQ(p.coverage(30, 20 + k.offset), k.coverage) << k.what;
        EXPECT_EQ(p.coverage(30, 20 - k.offset), k.coverage) << k.what;
    }
}

TEST(TaperedLines, FullPixelsTakeTheColourAndShadedOnesMixFromWhite) {
    Preview p;
    p.segment(At(10, 20), At(50, 20), 4 * kOne, 4 * kOne, true);
    EXPECT_EQ(p.px[20 * kCols + 30], 0xFF336699u);
    // Row 24 is 4 rows off the axis, half a pixel inside the radius of 4.5.
    const UInt32 rim = p.px[24 * kCols + 30];
    EXPECT_EQ(rim >> 24, 128u);
    // Halfway from white toward the colour.
    EXPECT_NEAR(double(rim >> 16 & 0xFF), (255 + 0x33) / 2.0, 1.0);
    // Blue lies midway between 255 and 153, at 204.
    EXPECT_NEAR(double(rim & 0xFF), (255 + 0x99) / 2.0, 1.0);
}

TEST(TaperedLines, RoundCapsAndTaper) {
    Preview p;
    p.segment(At(15, 20), At(45, 20), 8 * kOne, 2 * kOne, true);
    // Round start cap: beyond the start along the axis, and not on the diagonal corner.
    EXPECT_EQ(p.coverage(9, 20), 255u);
    // This pixel is 7 columns and 7 rows from the start, about 9.9 away and outside the radius of
    // 8.5, though a square cap would cover it.
    EXPECT_EQ(p.coverage(8, 13), 0u);
    // The width narrows toward the end: 6 rows off the axis is inside near the start only.
    EXPECT_EQ(p.coverage(17, 26), 255u);
    // The radius shrinks from 8.5 to 2.5 over 30 columns: about 8.1 at column 17, but only 2.9 at
    // column 43.
    EXPECT_EQ(p.coverage(43, 26), 0u);
    // End cap of radius 2.5.
    EXPECT_EQ(p.coverage(46, 20), 255u);
    EXPECT_EQ(p.coverage(49, 20), 0u);
}

TEST(TaperedLines, OverlapsKeepTheLargerCoverage) {
    Preview p;
    p.segment(At(10, 10), At(50, 10), 3 * kOne, 3 * kOne, false);
    p.segment(At(30, 2), At(30, 30), 3 * kOne, 3 * kOne, false);
    // At (31, 11) both give depth 2/3: the sum would be more.
    EXPECT_EQ(p.coverage(31, 11), UInt32(dround(2.0 / 3 * 255)));
    // The crossing lies on both axes, where each stroke alone is already full.
    EXPECT_EQ(p.coverage(30, 10), 255u);
}

TEST(TaperedLines, ClippedRectanglesStayInTheTarget) {
    Preview p;
    Rect out{};
    ASSERT_TRUE(render_line_rect(At(-10, -5), At(20, 50), 6 * kOne, 6 * kOne, &out, true));
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.bottom, kRows);
    // The right edge is exclusive and rounded up: 20 + 6 + 0.5 = 26.5 gives 27. The other three
    // sides pass the target and are clipped to it.
    EXPECT_EQ(out.right, 27);
    // Even with its cap this segment ends near column -7.5, so nothing is left after clipping.
    EXPECT_FALSE(render_line_rect(At(-30, 10), At(-10, 10), 2 * kOne, 2 * kOne, &out, true));
    ASSERT_TRUE(p.segment(At(-10, -5), At(20, 50), 6 * kOne, 6 * kOne, true, &out));
    EXPECT_GE(out.top, 0);
    EXPECT_GE(out.left, 0);
    EXPECT_LE(out.bottom, kRows);
    EXPECT_LE(out.right, kCols);
    EXPECT_FALSE(p.segment(At(-30, 10), At(-10, 10), 2 * kOne, 2 * kOne, true));
}

TEST(TaperedLines, RoundingHalvesGoTowardZero) {
    // std::round would give 3 here. This rule is why a coverage of 127.5 is stored as 127.
    EXPECT_EQ(dround(2.5), 2);
    EXPECT_EQ(dround(-2.5), -2);
    EXPECT_EQ(dround(2.6), 3);
    // A plain cast to an integer would give 0.
    EXPECT_EQ(dfloor(-0.5), -1);
    EXPECT_EQ(dceiling(0.25), 1);
}

// Gives each test a picture database to use as a coverage mask, with the tile manager it needs set
// up first. Teardown goes the other way: rendering ends before the database it draws into is
// disposed of, and the tiles go last.
class TaperedMask : public ::testing::Test {
protected:
    void SetUp() override {
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(10);
        db = new IPictureDatabase();
        // The fill has coverage 0 in the top byte and a recognisable colour below it, so a test
        // can see that drawing changes the top byte alone.
        db->new_database(kCols, kRows, 0x00123456, 0, 0, 0);
    }
    void TearDown() override {
        end_line_rendering();
        db->dispose_database();
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
    }
    // RIP_pb_get takes the row before the column, the reverse of this helper's order.
    UInt32 at(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(db, short(y), short(x), 1, &v);
        return v;
    }
    IPictureDatabase* db = nullptr;
};

TEST_F(TaperedMask, SoftEdgesFollowTheBrushProfileAndHardOnesOnlyShadeTheRim) {
    struct Case {
        short profile;
        bool hard;
        int offset;  // rows off a segment of radius 8 (soft) or 7.25 + 0.5 (hard)
        double expected;
    };
    const double x = 0.5;  // depth 4 rows off a soft radius of 8
    // At depth 0.5 the soft rows expect 63.75, 191.25, 127.5 and 127.5. The hard radius is 7.75,
    // so row 7 is 0.75 inside and the squared profile gives about 143.
    const Case cases[] = {
        {1, false, 4, 255 * x * x},
        {4, false, 4, 255 * (1 - (1 - x) * (1 - x))},
        {2, false, 4, 255 * (3 * x * x - 2 * x * x * x)},
        {3, false, 4, 255 * x},  // no table: linear
        {1, true, 6, 255},       // 1.75 pixels inside the hard edge: full whatever the profile
        {1, true, 7, 255 * 0.75 * 0.75},  // the rim, 0.75 inside, through the profile
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << k.profile << (k.hard ? " hard" : " soft"));
        ASSERT_TRUE(start_picture_line_rendering(db, kRows, kCols, k.profile));
        const SInt32 hw = k.hard ? SInt32(7.25 * kOne) : 8 * kOne;
        Rect out{};
        render_line(At(5, 20), At(55, 20), hw, hw, &out, k.hard);
        ASSERT_TRUE(render_line_end(&out, k.hard));
        EXPECT_NEAR(double(at(30, 20 + k.offset) >> 24), k.expected, 1.0);
        // The colour bits are kept.
        EXPECT_EQ(at(30, 20 + k.offset) & 0x00FFFFFFu, 0x00123456u);
        end_line_rendering();
        // The mask is put back between cases. Otherwise the 191 that profile 4 leaves on row 24
        // could remain where profile 2 expects about 127.
        const UInt32 clear = 0x00123456;
        for (short r = 0; r < kRows; ++r)
            for (short c = 0; c < kCols; ++c) RIP_pb_put(db, r, c, 1, &clear);
    }
}

TEST(TaperedProfile, TablesMatchTheirCurves) {
    compute_profile_table(1);
    EXPECT_EQ(profile_entry(4096), 255);
    // The index runs to 4096 for full depth, so 2048 is half: 255 · 0.5² = 63.75, stored as 64.
    EXPECT_EQ(profile_entry(2048), 64);
    compute_profile_table(4);
    EXPECT_EQ(profile_entry(0), 0);
    EXPECT_EQ(profile_entry(4096), 255);
    compute_profile_table(9);  // unknown kinds keep the table
    EXPECT_EQ(profile_entry(4096), 255);
    compute_profile_table(5);
    // Kind 5 leaves no table, which reads as -1, unlike kind 9, which leaves the earlier one in
    // place. The table outlives each call, so the order of these calls matters.
    EXPECT_EQ(profile_entry(2048), -1);
}

}  // namespace
