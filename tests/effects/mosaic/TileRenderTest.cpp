/*
 * Draws tile outlines into a picture with render_tile_boundary and checks the alpha left behind,
 * the rectangle reported as touched and the return value. The fixture allocates the coverage and
 * runs rtb_setup before a test body starts, and the outlines a test builds go into one list that
 * TearDown frees. Coordinates are 16.16 fixed point, so one pixel is 65536.
 */
#include "effects/mosaic/TileRender.h"

#include <cmath>
#include <string>

#include "effects/mosaic/MosaicFixture.h"

namespace {

class TileRender : public MosaicTest {
protected:
    void SetUp() override {
        MosaicTest::SetUp();
        ASSERT_TRUE(alloc_mosaic_coverage(doc));
        ASSERT_EQ(rtb_setup(doc), 1);
    }
    void TearDown() override {
        rtb_terminate();
        for (tile_boundary* o : outlines) free_tile_boundary(o);
        MosaicTest::TearDown();
    }
    // An axis-aligned rectangle in pixels (fractions allowed), bounds computed.
    tile_boundary* Box(double l, double t, double r, double b) {
        tile_boundary* o = alloc_tile_boundary(4);
        auto f = [](double v) { return SInt32(std::lround(v * 65536)); };
        // Five points for a count of 4: the repeated first point closes the ring, so the storage
        // has to hold count + 1.
        const tb_point pts[] = {{f(l), f(t)}, {f(r), f(t)}, {f(r), f(b)}, {f(l), f(b)}, {f(l), f(t)}};
        std::copy(pts, pts + 5, tb_points(o));
        tile_boundary_bounds(o);
        outlines.push_back(o);
        return o;
    }
    static UInt32 Alpha(picture* p, int x, int y) { return Get(p->xd, y, x) >> 24; }
    std::vector<tile_boundary*> outlines;
};

bool same_rect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(TileRender, CoverageIsCountedInSixteenthsAndMultipliedIntoTheAlpha) {
    struct Case {
        const char* name;
        double l, t, r, b;
        UInt32 alpha;  // at pixel (2, 3)
        Rect touched;
    };
    // With sixteen samples to a pixel, half a pixel covers 8 and leaves 255 - 128 = 127, and the
    // quarter box covers 2 and leaves 255 - 32 = 223. A Rect lists top, left, bottom, right, the
    // last two exclusive, so pixel (2, 3) reads {3, 2, 4, 3}.
    const Case cases[] = {
        {"a whole pixel on the grid", 2, 3, 3, 4, 0, {3, 2, 4, 3}},
        {"half a pixel across", 2, 3, 2.5, 4, 127, {3, 2, 4, 3}},
        {"a quarter: one column of samples in two rows", 2, 3, 2.25, 3.5, (255 * 223 + 127) / 255, {3, 2, 4, 3}},
        {"a run of full pixels", 1, 3, 6, 4, 0, {3, 1, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rendering multiplies into the alpha already there, and the first case leaves 0 at (2,
        // 3); without this refill the later cases would read 0 too.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) Put(doc->xd, y, x, 0xFF123456u);
        Rect r = {-9, -9, -9, -9};
        ASSERT_EQ(render_tile_boundary(doc, Box(c.l, c.t, c.r, c.b), &r), 1);
        EXPECT_EQ(Alpha(doc, 2, 3), c.alpha);
        EXPECT_EQ(Get(doc->xd, 3, 2) & 0x00FFFFFFu, 0x123456u);  // colour bits kept
        EXPECT_EQ(Alpha(doc, 2, 2), 255u);
        EXPECT_EQ(Alpha(doc, 7, 3), 255u);
        EXPECT_TRUE(same_rect(r, c.touched)) << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    }
}

TEST_F(TileRender, AConcaveOutlineLeavesTheGapBetweenItsSpansAlone) {
    // A U on whole pixels: rows 3 and 4 hold two arms (columns 2 and 5), row 5 the base.
    tile_boundary* u = alloc_tile_boundary(8);
    // Rows 3 and 4 meet edges at x = 2, 3, 5 and 6, which pair into spans 2 to 3 and 5 to 6;
    // filling from the first to the last would clear the gap.
    const double pts[][2] = {{2, 3}, {3, 3}, {3, 5}, {5, 5}, {5, 3}, {6, 3}, {6, 6}, {2, 6}};
    for (int k = 0; k <= 8; ++k)
        tb_points(u)[k] = {SInt32(pts[k % 8][0] * 65536), SInt32(pts[k % 8][1] * 65536)};
    tile_boundary_bounds(u);
    outlines.push_back(u);
    Rect r;
    ASSERT_EQ(render_tile_boundary(doc, u, &r), 1);
    for (int y : {3, 4}) {
        EXPECT_EQ(Alpha(doc, 2, y), 0u);
        EXPECT_EQ(Alpha(doc, 3, y), 255u);
        EXPECT_EQ(Alpha(doc, 4, y), 255u);
        EXPECT_EQ(Alpha(doc, 5, y), 0u);
    }
    for (int x = 2; x < 6; ++x) EXPECT_EQ(Alpha(doc, x, 5), 0u);
    EXPECT_TRUE(same_rect(r, Rect{3, 2, 6, 6}));
}

TEST_F(TileRender, OverlapsMultiplyAgainAndFullCoverageStays) {
    Rect r;
    render_tile_boundary(doc, Box(2, 3, 3.5, 4), &r);
    render_tile_boundary(doc, Box(2, 3, 3.5, 4), &r);
    EXPECT_EQ(Alpha(doc, 2, 3), 0u);
    // Column 3 is half covered both times: 255 falls to 127, then to 16256 / 255 = 63 in whole
    // numbers.
    EXPECT_EQ(Alpha(doc, 3, 3), (127u * 127 + 127) / 255);
}

TEST_F(TileRender, OutlinesOffThePictureOrCoveringNoSampleChangeNothing) {
    Rect r = {-9, -9, -9, -9};
    // Beyond the one-pixel margin on the left and above: 0, rectangle untouched.
    EXPECT_EQ(render_tile_boundary(doc, Box(-4, 5, -2, 6), &r), 0);
    EXPECT_EQ(render_tile_boundary(doc, Box(5, -4, 6, -2), &r), 0);
    EXPECT_EQ(r.top, -9);
    // A sliver between two sample columns: done, nothing touched.
    EXPECT_EQ(render_tile_boundary(doc, Box(2.3, 3, 2.45, 5), &r), 1);
    // A return of 1 with nothing covered still writes the rectangle, as zeros, where the 0 returns
    // above left the -9 markers.
    EXPECT_TRUE(same_rect(r, Rect{0, 0, 0, 0}));
    EXPECT_EQ(Alpha(doc, 2, 3), 255u);
    // Straddling the right and bottom edges: only the picture is written.
    EXPECT_EQ(render_tile_boundary(doc, Box(78, 58, 90, 70), &r), 1);
    EXPECT_TRUE(same_rect(r, Rect{58, 78, 60, 80}));
    EXPECT_EQ(Alpha(doc, 79, 59), 0u);
}

TEST_F(TileRender, OutlinesOfManyEdgesAndWidePicturesRender) {
    // A 400-gon: more edges than a small fixed edge buffer would hold.
    tile_boundary* round = alloc_tile_boundary(400);
    for (int k = 0; k <= 400; ++k) {
        // The modulo gives point 400 the angle of point 0, so the ring closes on exactly the same
        // coordinates.
        const double a = 2 * M_PI * (k % 400) / 400;
        tb_points(round)[k] = {SInt32((40 + 20 * std::cos(a)) * 65536), SInt32((30 + 20 * std::sin(a)) * 65536)};
    }
    tile_boundary_bounds(round);
    outlines.push_back(round);
    Rect r;
    ASSERT_EQ(render_tile_boundary(doc, round, &r), 1);
    EXPECT_EQ(Alpha(doc, 40, 30), 0u);
    EXPECT_EQ(Alpha(doc, 5, 30), 255u);
    EXPECT_TRUE(same_rect(r, Rect{10, 20, 50, 60}));
    // Pictures of 8,192 columns and more render too.
    canvas* wide = make_picture(4, 8300, "/tmp/wide.lmv", 0, false);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(alloc_mosaic_coverage(wide));
    ASSERT_EQ(rtb_setup(wide), 1);
    // Setup serves one picture at a time: preparing the wide one ends the setup of doc.
    EXPECT_EQ(rtb_is_setup(doc), 0);
    EXPECT_EQ(render_tile_boundary(wide, Box(8250, 1, 8252, 2), &r), 1);
    EXPECT_EQ(Alpha(wide, 8250, 1), 0u);
    EXPECT_EQ(Alpha(wide, 8251, 1), 0u);
    EXPECT_TRUE(same_rect(r, Rect{1, 8250, 2, 8252}));
    // TearDown calls rtb_terminate again, so it has to bear a second call with nothing set up.
    rtb_terminate();
    dispose_picture(wide);
}

}  // namespace
