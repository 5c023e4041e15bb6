#include "editing/shapes/raster/CScanConverter.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

constexpr long kOne = 65536;

// Every delivered value by pixel, and the rows in delivery order.
struct Grid {
    std::map<std::pair<long, long>, long> at;  // (row, column)
    std::vector<long> rows;
    size_t filled() const {
        size_t n = 0;
        for (const auto& [rc, v] : at) n += v != 0;
        return n;
    }
    long operator()(long row, long column) const {
        auto it = at.find({row, column});
        return it == at.end() ? 0 : it->second;
    }
};

void collect(void* context, long row, long x, long count, Fixed* coverage) {
    auto* g = static_cast<Grid*>(context);
    g->rows.push_back(row);
    for (long i = 0; i < count; ++i) g->at[{row, x + i}] = coverage[i];
}

// A closed polygon in pixels, its edges in the order given.
void polygon(CScanConverter& sc, const std::vector<std::pair<double, double>>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        sc.AddEdge(long(a.first * kOne), long(a.second * kOne), long(b.first * kOne),
                   long(b.second * kOne));
    }
}

std::vector<std::pair<double, double>> square(double l, double t, double r, double b,
                                              bool clockwise) {
    if (clockwise) return {{l, t}, {r, t}, {r, b}, {l, b}};
    return {{l, t}, {l, b}, {r, b}, {r, t}};
}

Grid render(CScanConverter& sc, bool nonZero, long w, long h,
            const std::vector<std::vector<std::pair<double, double>>>& contours) {
    Grid g;
    EXPECT_TRUE(sc.StartRender(nonZero, w, h));
    for (const auto& c : contours) polygon(sc, c);
    sc.Render(&g, collect);
    return g;
}

TEST(ScanConverter, RectangleWithFractionalEdgesCoversItsAreaInEachPixel) {
    CScanConverter sc;
    // Both orientations of the contour fill the rectangle; the clockwise one exactly.
    const Grid g = render(sc, true, 4, 3, {square(0.5, 0.5, 2.5, 1.5, true)});
    for (long row : {0L, 1L}) {
        EXPECT_EQ(g(row, 0), 16384);
        EXPECT_EQ(g(row, 1), 32768);
        EXPECT_EQ(g(row, 2), 16384);
        EXPECT_EQ(g(row, 3), 0);
    }
    EXPECT_EQ(g.rows, (std::vector<long>{0, 1}));

    const Grid q = render(sc, true, 4, 3, {square(0.25, 0.25, 3.0, 2.0, true)});
    EXPECT_EQ(q(0, 0), 36864);  // 0.75 x 0.75 of the pixel
    EXPECT_EQ(q(0, 1), 49152);
    EXPECT_EQ(q(1, 0), 49152);
    EXPECT_EQ(q(1, 2), 65536);
    EXPECT_EQ(q(2, 0), 0);
}

TEST(ScanConverter, NestedSquaresFollowTheFillRuleAndTheOrientation) {
    struct Case {
        bool nonZero, innerClockwise;
        long inside;
    } cases[] = {{true, true, 65536}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
    CScanConverter sc;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nonZero << c.innerClockwise);
        const Grid g = render(sc, c.nonZero, 10, 10,
                              {square(1, 1, 9, 9, true), square(3, 3, 7, 7, c.innerClockwise)});
        EXPECT_EQ(g(5, 5), c.inside);
        EXPECT_EQ(g(2, 2), 65536);
        EXPECT_EQ(g(0, 0), 0);
        EXPECT_EQ(g(5, 9), 0);
    }
}

// Two nested contours turned the same way, their edges inside pixels: the non-zero rule fills
// the inner one once, edges and all, the even-odd rule leaves it empty with its edge pixels
// covered by the ring's share only, whichever way the pair runs.
TEST(ScanConverter, NestedContoursOfOneOrientationFollowTheRule) {
    const std::vector<std::pair<double, double>> diamond = {{5, 2}, {8, 5}, {5, 8}, {2, 5}};
    auto reversed = [](std::vector<std::pair<double, double>> p) {
        return std::vector<std::pair<double, double>>(p.rbegin(), p.rend());
    };
    CScanConverter sc;
    for (bool clockwise : {true, false}) {
        const auto outer = square(0.5, 0.5, 9.5, 9.5, clockwise);
        const auto inner = square(3.5, 3.5, 6.5, 6.5, clockwise);
        const auto slanted = clockwise ? diamond : reversed(diamond);
        for (bool nonZero : {true, false}) {
            SCOPED_TRACE(testing::Message() << "clockwise " << clockwise << " non-zero " << nonZero);
            const Grid g = render(sc, nonZero, 10, 10, {outer, inner});
            const long in = nonZero ? 65536 : 0;
            EXPECT_EQ(g(2, 2), 65536);
            EXPECT_EQ(g(5, 5), in);
            EXPECT_EQ(g(0, 0), 16384);
            // Corner and side pixels of the inner square: a quarter and a half inside it.
            EXPECT_EQ(g(3, 3), nonZero ? 65536 : 49152);
            EXPECT_EQ(g(3, 5), nonZero ? 65536 : 32768);
            EXPECT_EQ(g(6, 6), nonZero ? 65536 : 49152);
            EXPECT_EQ(g(5, 3), nonZero ? 65536 : 32768);

            const Grid d = render(sc, nonZero, 10, 10, {outer, slanted});
            EXPECT_EQ(d(5, 5), in);
            // The diamond's edges halve the pixels they cross corner to corner.
            for (auto [r, c] : {std::pair{2, 5}, std::pair{3, 6}, std::pair{6, 3}, std::pair{7, 4}}) {
                SCOPED_TRACE(testing::Message() << "pixel " << r << "," << c);
                EXPECT_NEAR(double(d(r, c)), nonZero ? 65536 : 32768, 8);
            }
        }
    }
}

TEST(ScanConverter, SlantedEdgesCoverTheirTrapezoids) {
    CScanConverter sc;
    // A right triangle: the hypotenuse halves the pixels it crosses.
    const Grid g = render(sc, true, 4, 4, {{{0, 0}, {4, 4}, {0, 4}}});
    for (long r = 0; r < 4; ++r) {
        EXPECT_NEAR(g(r, r), 32768, 4);
        for (long c = 0; c < r; ++c) EXPECT_EQ(g(r, c), 65536);
        for (long c = r + 1; c < 4; ++c) EXPECT_EQ(g(r, c), 0);
    }
    // A nearly horizontal edge crossing a row boundary keeps its coverage: a sliver of
    // 1/4096 pixel in height, 4000 pixels long, gives half of that height over its length.
    const double d = 1.0 / 4096;
    const Grid thin = render(sc, true, 4000, 2, {{{0, 1 - d}, {4000, 1 + d}, {4000, 2}, {0, 2}}});
    long total = 0;
    for (long c = 0; c < 4000; ++c) total += thin(0, c);
    EXPECT_NEAR(double(total), 4000 * d / 2 * kOne, 4000 * 2);
    EXPECT_NEAR(thin(1, 2000), 65536, 8);
}

TEST(ScanConverter, EdgesOutsideTheRasterAndFarOffPointsStayInside) {
    CScanConverter sc;
    // Wider and taller than the raster, far off on every side.
    const Grid g =
        render(sc, true, 5, 5, {square(-1e4, -1e4, 1e4, 2.5, true), {{-30000, 4}, {30000, 4}}});
    for (const auto& [rc, v] : g.at) {
        EXPECT_GE(rc.second, 0);
        EXPECT_LT(rc.second, 5);
        EXPECT_GE(rc.first, 0);
        EXPECT_LT(rc.first, 5);
    }
    EXPECT_EQ(g(0, 0), 65536);
    EXPECT_EQ(g(2, 4), 32768);
    EXPECT_EQ(g(3, 0), 0);

    // An edge entering from above starts at row 0 where it crosses y = 0.
    const Grid e = render(sc, true, 20, 10, {{{0, -10}, {20, 10}, {0, 10}}});
    EXPECT_NEAR(e(0, 10), 32768, 4);
    EXPECT_EQ(e(0, 9), 65536);
    EXPECT_EQ(e(0, 11), 0);

    // Edges wholly above or beginning below are refused.
    ASSERT_TRUE(sc.StartRender(true, 4, 4));
    EXPECT_FALSE(sc.AddEdge(0L, -2 * kOne, kOne, -kOne));
    EXPECT_FALSE(sc.AddEdge(0L, 4 * kOne, kOne, 6 * kOne));
    EXPECT_FALSE(sc.AddEdge(0.0f, 1.0f / 0.0f, 1.0f, 2.0f));
    EXPECT_TRUE(sc.AddEdge(0.0f, 1.0f, 1.0f, 2.0f));
    Grid none;
    EXPECT_FALSE(sc.Render(&none, collect));  // one edge only
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(sc.StartRender(true, 40000, 4));
}

TEST(ScanConverter, HorizontalEdgeAddsItsRectangleInEitherDirection) {
    CScanConverter sc;
    ASSERT_TRUE(sc.StartRender(true, 4, 2));
    sc.AddEdge(kOne / 2, kOne / 4, 3 * kOne, kOne / 4);  // (x1 - x0)(1 - 1/4), positive
    sc.AddEdge(3 * kOne, kOne, 3 * kOne, kOne);           // second edge, adds nothing
    Grid g;
    EXPECT_TRUE(sc.Render(&g, collect));
    EXPECT_EQ(g(0, 0), 24576);
    EXPECT_EQ(g(0, 1), 49152);
    EXPECT_EQ(g(0, 2), 49152);
    ASSERT_TRUE(sc.StartRender(true, 4, 2));
    sc.AddEdge(3 * kOne, kOne / 4, kOne / 2, kOne / 4);
    sc.AddEdge(3 * kOne, kOne, 3 * kOne, kOne);
    Grid n;
    EXPECT_TRUE(sc.Render(&n, collect));
    EXPECT_EQ(n(0, 1), 49152);
}

TEST(ScanConverter, ASecondRenderLeavesNoResidue) {
    CScanConverter sc;
    const Grid big = render(sc, true, 50, 40, {square(0.3, 0.3, 49.7, 39.7, true)});
    EXPECT_EQ(big(20, 20), 65536);
    // An abandoned render with edges in its buckets, then a smaller one.
    ASSERT_TRUE(sc.StartRender(true, 50, 40));
    polygon(sc, square(10, 10, 30, 30, true));
    const Grid small = render(sc, true, 6, 5, {square(1, 1, 2, 2, true)});
    EXPECT_EQ(small.filled(), 1u);
    EXPECT_EQ(small(1, 1), 65536);
    // A lone edge does not linger into the next render either.
    ASSERT_TRUE(sc.StartRender(true, 6, 5));
    sc.AddEdge(0L, 0L, 0L, 4 * kOne);
    Grid none;
    EXPECT_FALSE(sc.Render(&none, collect));
    const Grid again = render(sc, true, 6, 5, {square(1, 1, 2, 2, true)});
    EXPECT_EQ(again.filled(), 1u);
    EXPECT_EQ(again(1, 1), 65536);
}

}  // namespace

namespace {

void startsAnother(void* context, long, long, long, Fixed*) {
    static_cast<CScanConverter*>(context)->StartRender(true, 4, 4);
}

TEST(ScanConverterDeathTest, ARenderInsideAnotherRendersCallbackIsRefused) {
    CScanConverter sc;
    ASSERT_TRUE(sc.StartRender(true, 4, 4));
    polygon(sc, square(0, 0, 2, 2, true));
    EXPECT_DEBUG_DEATH(sc.Render(&sc, startsAnother), "inside another render");
}

}  // namespace
