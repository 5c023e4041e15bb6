/*
 * Checks mosaic painting pixel by pixel: full and partial rerenders, a changed grout colour, the
 * mask made from the tiles, and the rebuilding of outsets. Most tests lay two known tiles, prepare
 * the document and then compare the picture or mask with values worked by hand, with an earlier
 * full render or with the rasterizer's own coverage. Painting shares the coverage plane doc->xd,
 * which has to be back at its empty value after a render, so several tests check that as well.
 */
#include "effects/mosaic/MosaicPaint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/selection/SelectionRecords.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/TileRender.h"

namespace {

class MosaicPaint : public MosaicTest {
protected:
    void SetUp() override {
        MosaicTest::SetUp();
        // Set before the tests call init_mosaic, which paints the grout in this colour.
        doc->paper_color = 0x00808080;  // the grout
        // Every pixel's alpha byte differs, so that keeping them is seen.
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) Put(doc->pd, y, x, UInt32((x + y) & 0xFF) << 24 | 0x123456);
    }
    void TearDown() override {
        rtb_terminate();
        // The masks and their parameters are released through doc, so this comes before the base
        // TearDown disposes of it.
        free_mask_list(doc);
        dispose_mask_params(doc);
        MosaicTest::TearDown();
    }
    // Two tiles: a whole-pixel square and a rectangle whose right column is half covered.
    void Lay() {
        square = AddTile(doc, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 0x00C03020);
        half = AddTile(doc, {{10, 2}, {14, 2}, {14, 6}, {10, 6}}, 0x0010C040);
        // The half column: move the right edge to x = 14.5.
        for (long k = 0; k <= half->outline->count; ++k)
            if (tb_points(half->outline)[k].x == 14 << 16) tb_points(half->outline)[k].x = (14 << 16) + 0x8000;
        // The points were moved after AddTile had worked out the bounds, so the bounds are taken
        // again; otherwise they would end at x = 14 and miss the half-covered column.
        tile_boundary_bounds(half->outline);
    }
    std::vector<UInt32> Picture() {
        std::vector<UInt32> out;
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) out.push_back(Get(doc->pd, y, x));
        return out;
    }
    // Coverage is stored inverted in the top byte of xd: 0xFF means uncovered and 0 fully covered.
    // Anything left behind would count as coverage for the next tile rendered there.
    bool CoverageClean() {
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x)
                if (Get(doc->xd, y, x) != 0xFF000000u) return false;
        return true;
    }
    static UInt32 Rgb(UInt32 v) { return v & 0x00FFFFFFu; }
    mosaic_tile* square = nullptr;
    mosaic_tile* half = nullptr;
};

TEST_F(MosaicPaint, TilesRenderOverTheGroutToHandWorkedPixelsKeepingAlpha) {
    Lay();
    ASSERT_TRUE(init_mosaic(doc));
    // Get takes the row before the column, so this is x = 9, y = 7, a pixel outside both tiles.
    EXPECT_EQ(Get(doc->pd, 7, 9), 0x10808080u);  // grout, alpha (9 + 7) kept
    rerender_mosaic(doc);
    struct Case {
        int x, y;
        UInt32 rgb;
    };
    // Half coverage is 128 of 255: each channel grout + (tile - grout) * 128 / 255, truncated
    // toward zero: 128 - 56, 128 + 32, 128 - 32 (flooring would give 71 and 95).
    const Case cases[] = {
        {2, 2, 0xC03020}, {5, 5, 0xC03020}, {1, 2, 0x808080}, {6, 5, 0x808080}, {2, 6, 0x808080},
        {10, 3, 0x10C040}, {13, 5, 0x10C040}, {14, 3, 0x48A060}, {15, 3, 0x808080}, {40, 40, 0x808080},
    };
    // Right and bottom edges are exclusive: the square from 2 to 6 fills columns and rows 2 to 5,
    // so (5, 5) has the tile's colour while (6, 5) and (2, 6) are grout. Column 14 is the
    // half-covered one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const UInt32 v = Get(doc->pd, c.y, c.x);
        EXPECT_EQ(Rgb(v), c.rgb);
        EXPECT_EQ(v >> 24, UInt32((c.x + c.y) & 0xFF));
    }
    EXPECT_TRUE(CoverageClean());
}

TEST_F(MosaicPaint, ARerenderedRectangleEqualsTheFullRenderThereAndTouchesNothingElse) {
    Lay();
    ASSERT_TRUE(init_mosaic(doc));
    rerender_mosaic(doc);
    const std::vector<UInt32> full = Picture();
    struct Case {
        const char* name;
        double l, t, r, b;  // pixels
    };
    const Case cases[] = {
        {"across both tiles", 3.5, 0, 14.25, 4.75},
        {"inside one tile", 3, 3, 4, 4},
        {"partly off the picture", -20, -20, 4, 3},
        {"the whole picture and more", -5, -5, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scribble over everything: the area must be painted back, the rest left scribbled.
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) Put(doc->pd, y, x, (full[size_t(y * doc->width + x)] & 0xFF000000u) | 0x0000FF);
        // The scribble kept the alpha bytes because painting does not restore them; with other
        // alphas the repainted area could not equal the full render.
        rerender_mosaic_rect(doc, SInt32(c.l * 65536), SInt32(c.t * 65536), SInt32(c.r * 65536), SInt32(c.b * 65536), false);
        // A pixel touched in part is repainted whole, so the expected area rounds outward and is
        // then clipped to the picture. The first case, 3.5 to 14.25 by 0 to 4.75, gives columns 3
        // to 14 and rows 0 to 4.
        const int l = std::max(0, int(std::floor(c.l))), t = std::max(0, int(std::floor(c.t)));
        const int r = std::min<int>(doc->width, int(std::ceil(c.r))), b = std::min<int>(doc->height, int(std::ceil(c.b)));
        int wrong = 0;
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) {
                const bool inside = x >= l && x < r && y >= t && y < b;
                const UInt32 want = inside ? full[size_t(y * doc->width + x)] : (full[size_t(y * doc->width + x)] & 0xFF000000u) | 0x0000FF;
                wrong += Get(doc->pd, y, x) != want;
            }
        EXPECT_EQ(wrong, 0);
        // The square reached past the area, yet its coverage is gone everywhere.
        EXPECT_TRUE(CoverageClean());
    }
    // Wholly left of or above the picture: nothing at all.
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) Put(doc->pd, y, x, 0xFF0000FFu);
    // Left and right are both negative here, and the next call's bottom edge is exactly 0, which
    // as an exclusive edge still leaves nothing to paint. Pixel (2, 2) would turn into tile and
    // (0, 0) into grout if either area were wrongly clamped into the picture.
    rerender_mosaic_rect(doc, -(20 << 16), 0, -(2 << 16), 30 << 16, false);
    rerender_mosaic_rect(doc, 0, -(20 << 16), 30 << 16, 0, false);
    EXPECT_EQ(Get(doc->pd, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(Get(doc->pd, 0, 0), 0xFF0000FFu);
}

TEST_F(MosaicPaint, AGroutChangeRepaintsGroutAndEdgesOnRerender) {
    Lay();
    ASSERT_TRUE(init_mosaic(doc));
    rerender_mosaic(doc);
    doc->paper_color = 0x00000000;
    // The new grout has to be put down before the tiles are blended: the half-covered pixel (14,
    // 3) must become 0x086020, with no trace of the earlier grey. No second init_mosaic is needed
    // for the colour to take effect.
    rerender_mosaic(doc);
    EXPECT_EQ(Rgb(Get(doc->pd, 40, 40)), 0x000000u);
    // 0 + tile * 128 / 255 per channel.
    EXPECT_EQ(Rgb(Get(doc->pd, 3, 14)), UInt32((0x10 * 128 / 255) << 16 | (0xC0 * 128 / 255) << 8 | (0x40 * 128 / 255)));
    EXPECT_EQ(Rgb(Get(doc->pd, 3, 3)), 0xC03020u);
    EXPECT_EQ(Get(doc->pd, 3, 3) >> 24, 6u);
}

TEST_F(MosaicPaint, TheMaskOfAllTilesMatchesTheirCoverage) {
    Lay();
    AddTile(doc, {{12, 4}, {20, 4}, {16, 12}}, 0x00FFFFFF);  // overlaps the half tile
    ASSERT_TRUE(alloc_td(doc));
    // The mask queue's links may still be null before the first mask is made, and such a queue
    // cannot be counted, so it stands for zero masks.
    const long before = doc->masks.next ? countqueue(&doc->masks) : 0;
    render_tiles_into_friskets(doc);
    ASSERT_EQ(countqueue(&doc->masks), before + 1);
    // The new mask is the last one in the queue.
    auto* m = reinterpret_cast<user_mask*>(doc->masks.previous);
    EXPECT_EQ(m->opacity, 0xFFFFu);
    EXPECT_TRUE(doc->changed);
    EXPECT_TRUE(CoverageClean());
    // The expected values: each tile's coverage taken from the rasterizer itself and combined.
    std::vector<UInt32> want(size_t(doc->width * doc->height), 0);
    // From here the test drives the rasterizer itself, one tile at a time, instead of going
    // through the mask code under test.
    ASSERT_EQ(rtb_setup(doc), 1);
    for (mosaic_tile* t : Tiles(doc)) {
        Rect touched;
        ASSERT_EQ(render_tile_boundary(doc, t->outline, &touched), 1);
        for (int y = touched.top; y < touched.bottom; ++y)
            for (int x = touched.left; x < touched.right; ++x) {
                const UInt32 c = 255 - (Get(doc->xd, y, x) >> 24);
                UInt32& v = want[size_t(y * doc->width + x)];
                // Overlapping coverage adds up without passing 255: each tile covers its share of
                // what is still open. Two halves of 128 give 128 + 128 * 127 / 255 = 191 after
                // truncation.
                v = c == 255 ? 255 : v + c * (255 - v) / 255;
                // Emptying the pixel keeps this tile's coverage out of the next tile's reading,
                // which matters where the triangle overlaps the half tile.
                Put(doc->xd, y, x, 0xFF000000u);
            }
    }
    int wrong = 0;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) wrong += load_pixel_mask(doc, m, short(x), short(y)) != want[size_t(y * doc->width + x)];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(load_pixel_mask(doc, m, 3, 3), 255);
    // Unlike Get, load_pixel_mask takes x first. Row 2 lies above the triangle, which starts at
    // row 4, so only the half tile's 128 counts here.
    EXPECT_EQ(load_pixel_mask(doc, m, 14, 2), 128);
    EXPECT_EQ(load_pixel_mask(doc, m, 40, 40), 0);
    EXPECT_TRUE(std::find(calls.alerts.begin(), calls.alerts.end(), kMosaicMaskAlert) == calls.alerts.end());
}

TEST_F(MosaicPaint, AFullChannelListGetsNoMosaicMaskAndNoStopAlert) {
    Lay();
    while (!doc->masks.next || countqueue(&doc->masks) < kMaxUserMasks) ASSERT_NE(new_user_mask(doc, doc, nullptr), nullptr);
    // With the list already at its limit, the call must leave the count alone and raise no alert.
    render_tiles_into_friskets(doc);
    EXPECT_EQ(countqueue(&doc->masks), kMaxUserMasks);
    EXPECT_TRUE(calls.alerts.empty());
}

TEST_F(MosaicPaint, OutsetsTooWideOrTooSmallAreRebuiltAndFittingOnesKept) {
    grout_width = 2 << 16;
    mosaic_tile* fitting = AddTile(doc, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0x111111);
    mosaic_tile* wide = AddTile(doc, {{30, 10}, {40, 10}, {40, 20}, {30, 20}}, 0x222222);
    mosaic_tile* small = AddTile(doc, {{50, 10}, {60, 10}, {60, 20}, {50, 20}}, 0x333333);
    // Each tile owns its outset, so the ones from AddTile are freed before the boxes below take
    // their place.
    for (mosaic_tile* t : {fitting, wide, small}) free_tile_boundary(t->outset);
    auto box = [](int l, int t, int r, int b) {
        // Four points are counted and five written, the fifth repeating the first to close the
        // ring.
        tile_boundary* o = alloc_tile_boundary(4);
        const tb_point p[] = {{l << 16, t << 16}, {r << 16, t << 16}, {r << 16, b << 16}, {l << 16, b << 16}, {l << 16, t << 16}};
        std::copy(p, p + 5, tb_points(o));
        tile_boundary_bounds(o);
        return o;
    };
    fitting->outset = box(9, 9, 21, 21);   // 12 wide: within 10 + 3 * 2
    wide->outset = box(20, 0, 50, 30);     // 30 wide: more than 16
    small->outset = box(52, 12, 58, 18);   // narrower than the outline
    const tile_boundary* kept = fitting->outset;
    recompute_outsets(doc);
    // Comparing pointers shows that the fitting outset is the same object, not an equal one built
    // anew.
    EXPECT_EQ(fitting->outset, kept);
    for (mosaic_tile* t : {wide, small}) {
        // The outline widened by the grout: two pixels each way.
        EXPECT_EQ(t->outset->right - t->outset->left, 14 << 16);
        EXPECT_EQ(t->outset->bottom - t->outset->top, 14 << 16);
        EXPECT_EQ(tile_boundary_ort(t->outset), 1);
    }
}

}  // namespace
