#include "effects/mosaic/TileBoundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/KVUtils.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/VlrTable.h"

namespace {

constexpr SInt32 px(double v) { return SInt32(v * 65536.0); }

class TileOutlines : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(init_mosaic_allocation()); }
    void TearDown() override {
        for (tile_boundary* o : made) free_tile_boundary(o);
    }
    // An outline of whole-pixel points, bounds computed.
    tile_boundary* Make(std::vector<std::pair<double, double>> pts) {
        tile_boundary* o = alloc_tile_boundary(short(pts.size()));
        EXPECT_NE(o, nullptr);
        for (size_t k = 0; k < pts.size(); ++k) tb_points(o)[k] = {px(pts[k].first), px(pts[k].second)};
        tb_points(o)[pts.size()] = tb_points(o)[0];
        tile_boundary_bounds(o);
        made.push_back(o);
        return o;
    }
    tile_boundary* Keep(tile_boundary* o) {
        if (o) made.push_back(o);
        return o;
    }
    static std::vector<std::pair<double, double>> Points(const tile_boundary* o) {
        std::vector<std::pair<double, double>> out;
        for (long k = 0; k < o->count; ++k)
            out.push_back({tb_points(o)[k].x / 65536.0, tb_points(o)[k].y / 65536.0});
        return out;
    }
    static bool Has(const tile_boundary* o, double x, double y, double tolerance = 0.01) {
        for (auto [a, b] : Points(o))
            if (std::fabs(a - x) < tolerance && std::fabs(b - y) < tolerance) return true;
        return false;
    }
    std::vector<tile_boundary*> made;
};

using P = std::vector<std::pair<double, double>>;

TEST_F(TileOutlines, ASquareInsetAndWidenedByOnePixelHasSidesOfEightAndTwelve) {
    tile_boundary* square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_EQ(tile_boundary_ort(square), 0);  // clockwise on screen
    tile_boundary* in = Keep(inset_tile_boundary(square, px(1)));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(Points(in), (P{{1, 1}, {9, 1}, {9, 9}, {1, 9}}));
    EXPECT_EQ(in->left, px(1));
    EXPECT_EQ(in->bottom, px(9));
    EXPECT_EQ(tile_boundary_area(in), px(128));
    // Right angles are not sharp: mitred corners, no extra vertices.
    tile_boundary* out = Keep(widen_tile_boundary(square, px(1)));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Points(out), (P{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}));
}

TEST_F(TileOutlines, AnInsetThatReversesAShortEdgeMeetsItsNeighboursLines) {
    // A triangle of base 20 and height 10 cut flat at height 9: inset by 3 the top edge turns
    // over, and the two sides' offset lines meet at (10, 10 - 3 * sqrt 2).
    tile_boundary* cut = Make({{0, 0}, {20, 0}, {11, 9}, {9, 9}});
    tile_boundary* in = Keep(inset_tile_boundary(cut, px(3)));
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->count, 3);
    const double s = 3 * std::sqrt(2.0);
    EXPECT_TRUE(Has(in, s + 3, 3));
    EXPECT_TRUE(Has(in, 20 - s - 3, 3));
    EXPECT_TRUE(Has(in, 10, 10 - s));
    // Too deep an inset turns over all but two edges: the tile vanishes.
    tile_boundary* small = Make({{0, 0}, {4, 0}, {0, 4}});
    EXPECT_EQ(inset_tile_boundary(small, px(3)), nullptr);
}

TEST_F(TileOutlines, WideningSquaresSharpCornersOnlyOnTheOutside) {
    // Acute corners at (20, 0) and (0, 10) get two vertices each.
    tile_boundary* outer = Make({{0, 0}, {20, 0}, {0, 10}});
    ASSERT_EQ(tile_boundary_ort(outer), 0);
    tile_boundary* w = Keep(widen_tile_boundary(outer, px(1)));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->count, 5);
    EXPECT_TRUE(Has(w, -1, -1));
    // The same triangle the other way round: mitres only, and it moves inward.
    tile_boundary* inner = Make({{0, 0}, {0, 10}, {20, 0}});
    ASSERT_EQ(tile_boundary_ort(inner), 1);
    tile_boundary* m = Keep(widen_tile_boundary(inner, px(1)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 3);
    tile_boundary_bounds(m);
    EXPECT_TRUE(Has(m, 1, 1));
    EXPECT_LT(tile_boundary_area(m), tile_boundary_area(inner));
}

TEST_F(TileOutlines, AFigureEightKeepsTheLoopHoldingTheReference) {
    struct Case {
        Bounds reference;
        P loop;
    };
    const Case cases[] = {
        {{px(6), px(2), px(9), px(8)}, {{5, 5}, {10, 10}, {10, 0}}},
        {{px(1), px(2), px(4), px(8)}, {{0, 0}, {5, 5}, {0, 10}}},
    };
    for (const Case& c : cases) {
        tile_boundary* eight = alloc_tile_boundary(4);
        const tb_point pts[] = {{0, 0}, {px(10), px(10)}, {px(10), 0}, {0, px(10)}, {0, 0}};
        std::copy(pts, pts + 5, tb_points(eight));
        tile_boundary* kept = Keep(trim_self_intersections(eight, &c.reference));
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->count, 3);
        for (auto [x, y] : c.loop) EXPECT_TRUE(Has(kept, x, y, 0.001)) << x << "," << y;
        EXPECT_EQ(tb_points(kept)[kept->count].x, tb_points(kept)[0].x);
    }
}

TEST_F(TileOutlines, TrimmingWithoutRoomForTheKeptLoopGivesNoOutline) {
    // A table of its own, full and allowed no more chunks, stands in for the mosaic's.
    vlr_tab* const shared = mostab;
    mostab = init_vlrtab(1000, 8);
    ASSERT_NE(mostab, nullptr);
    tile_boundary* eight = alloc_tile_boundary(4);
    ASSERT_NE(eight, nullptr);
    const tb_point pts[] = {{0, 0}, {px(10), px(10)}, {px(10), 0}, {0, px(10)}, {0, 0}};
    std::copy(pts, pts + 5, tb_points(eight));
    vlr_set_chunks_allowed(mostab, 0);
    std::vector<void*> filler;
    while (void* r = vlralloc(mostab, 4)) filler.push_back(r);
    const Bounds reference = {px(6), px(2), px(9), px(8)};
    EXPECT_EQ(trim_self_intersections(eight, &reference), nullptr);
    // The replaced outline went back: with the filler freed the chunk is one hole again.
    for (void* r : filler) vlrfree(mostab, r);
    EXPECT_EQ(vlr_layout(mostab), (std::vector<std::vector<vlr_hole_view>>{{{0, 1000}}}));
    term_vlrtab(mostab);
    mostab = shared;
}

TEST_F(TileOutlines, DoubledAreasAreNeverNegativeAndSaturate) {
    struct Case {
        double side;
        SInt32 area;
    };
    const Case cases[] = {
        {10, 0x00C80000},      // 200.0
        {127, px(32258)},      // the integer sum, still exact
        {128, 0x7FFF0000},     // 32,768 would not fit: the largest value, not a negative one
        {200, 0x7FFF0000},     // wider than 128 pixels: the sum in pixels saturates
    };
    for (const Case& c : cases) {
        tile_boundary* cw = Make({{0, 0}, {c.side, 0}, {c.side, c.side}, {0, c.side}});
        tile_boundary* ccw = Make({{0, 0}, {0, c.side}, {c.side, c.side}, {c.side, 0}});
        EXPECT_EQ(tile_boundary_area(cw), c.area) << c.side;
        EXPECT_EQ(tile_boundary_area(ccw), c.area) << c.side;
    }
}

TEST_F(TileOutlines, PointsOnTheUpperEndOfAnEdgeAreOutsideAndOnTheLowerEndInside) {
    tile_boundary* square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        double x, y;
        short inside;
    };
    const Case cases[] = {{5, 5, 1}, {15, 5, 0}, {-5, 5, 0}, {5, 0, 0}, {5, 10, 1}, {10, 5, 0}, {0, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(pt_in_tile_boundary(px(c.x), px(c.y), square), c.inside) << c.x << "," << c.y;
}

TEST_F(TileOutlines, ReversingKeepsTheFirstVertexAndCompressingDropsNearDuplicates) {
    tile_boundary* square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(orient_tile_boundary(square, 1), 1);
    EXPECT_EQ(Points(square), (P{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_EQ(tile_boundary_ort(square), 1);
    tile_boundary* near = Make({{0, 0}, {10, 0}, {10 + 1 / 512.0, 1 / 512.0}, {10, 10}});
    compress_degenerates(near);
    EXPECT_EQ(near->count, 3);
    EXPECT_EQ(Points(near), (P{{0, 0}, {10 + 1 / 512.0, 1 / 512.0}, {10, 10}}));
    EXPECT_EQ(tb_points(near)[3].x, 0);
    tile_boundary* copy = Keep(copy_tile_boundary(near));
    ASSERT_NE(copy, nullptr);
    scale_tile_boundary(copy, px(2), px(0.5));
    translate_tile_boundary(copy, px(1), px(-1));
    EXPECT_EQ(Points(copy), (P{{1, -1}, {21 + 1 / 256.0, -1 + 1 / 1024.0}, {21, 4}}));
    // Outlines run to 4,091 vertices, whatever the width of the record.
    EXPECT_NE(Keep(alloc_tile_boundary(4091)), nullptr);
    EXPECT_EQ(alloc_tile_boundary(short(kTileBoundaryMaxPoints + 1)), nullptr);
}

// Where a run of turned-over edges lies between parallel edges, their lines are still stepped
// past by the sign of the parameters a zero denominator gives: a strip inset by more than half
// its height vanishes, and a tab on a thin edge leaves no fold behind.
TEST_F(TileOutlines, AnInsetBetweenParallelEdgesStepsOnByTheParametersSign) {
    struct Case {
        P outline;
        double by;
        P expected;  // empty: the outline vanishes
    } cases[] = {
        {{{0, 0}, {50, 0}, {100, 0}, {100, 10}, {50, 10}, {0, 10}}, 6, {}},
        {{{0, 0}, {40, 0}, {40, 4}, {41, 4}, {41, 6}, {40, 6}, {40, 10}, {0, 10}}, 6, {}},
        {{{0, 0}, {40, 0}, {40, 4}, {41, 4}, {41, 6}, {40, 6}, {40, 10}, {0, 10}},
         2.5,
         {{2.5, 2.5}, {37.5, 2.5}, {37.5, 2.5}, {37.5, 7.5}, {2.5, 7.5}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.outline.size() << " points by " << k.by);
        tile_boundary* in = Keep(inset_tile_boundary(Make(k.outline), px(k.by)));
        if (k.expected.empty()) {
            EXPECT_EQ(in, nullptr);
            continue;
        }
        ASSERT_NE(in, nullptr);
        const P got = Points(in);
        ASSERT_EQ(got.size(), k.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, k.expected[i].first, 0.01) << i;
            EXPECT_NEAR(got[i].second, k.expected[i].second, 0.01) << i;
        }
    }
}

}  // namespace
