/*
 * Checks the conversion of polygon paths to Bezier curves and back, along with the point clean-up,
 * bounds, hit test and segment walk that go with it. A path holds its polygon points or its
 * control points as the current form, and kFrisketControlPoints tells which. The tests build a
 * path, fit it, inspect the control points, then flatten it and compare with the shape they began
 * from. Coordinates are 16.16 fixed point. Pointers to points or control points are fetched again
 * after each conversion.
 */
#include "editing/selection/FrisketCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "editing/selection/Frisket.h"
#include "platform/core/MacMemory.h"

namespace {

// Rounds to the nearest 1/65536, so F(1.0 / 32) is 2048 and negative values work as well.
constexpr SInt32 F(double v) { return SInt32(std::lround(v * 65536)); }
constexpr double kPi = 3.14159265358979323846;

// Takes the corners without repeating the first one. The path stores a closing copy at index
// point_count, which does not count as a point.
frisket* Polygon(const std::vector<std::pair<double, double>>& pts) {
    std::vector<BPoint> p;
    for (auto [x, y] : pts) p.push_back({F(x), F(y)});
    frisket* f = make_polygon_frisket(p.data(), short(p.size()));
    f->flags = kFrisketRendered;
    return f;
}

// Spaces n points evenly from angle 0 and stops short of the full turn, so the first is not
// repeated. With n = 120 they are 3 degrees apart.
frisket* Circle(double cx, double cy, double r, int n) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({cx + r * std::cos(2 * kPi * i / n), cy + r * std::sin(2 * kPi * i / n)});
    return Polygon(pts);
}

class Curves : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        UsePool(4);
    }
    void TearDown() override {
        for (frisket* f : made) freefrisket(f);
        TileStoreTest::TearDown();
    }
    // Hands the path to the fixture, which frees it before the tile store goes down, even when an
    // ASSERT ends the test early.
    frisket* Keep(frisket* f) {
        made.push_back(f);
        return f;
    }
    std::vector<frisket*> made;
};

TEST_F(Curves, ASquareFitsToFourLinesAndFlattensBack) {
    frisket* f = Keep(Polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}));
    ASSERT_TRUE(frisket_to_bezier(f, nullptr, false));
    ASSERT_EQ(f->cpt_count, 4);
    EXPECT_TRUE(f->flags & kFrisketControlPoints);
    EXPECT_TRUE(f->flags & kFrisketBezierClosed);
    const cpt* c = frisket_cpts(f);
    for (int i = 0; i < 4; ++i) {
        // The remainder wraps the last segment's end round to anchor 0.
        const cpt& next = c[(i + 1) % 4];
        EXPECT_EQ(c[i].c1x, c[i].x);  // straight: c1 on its anchor, c2 on the next
        EXPECT_EQ(c[i].c1y, c[i].y);
        EXPECT_EQ(c[i].c2x, next.x);
        EXPECT_EQ(c[i].c2y, next.y);
        EXPECT_EQ(c[i].fl, 0x10000);
    }
    ASSERT_TRUE(bezier_to_frisket(f));
    EXPECT_FALSE(f->flags & kFrisketControlPoints);
    ASSERT_EQ(f->point_count, 4);
    const BPoint* p = frisket_points(f);
    EXPECT_EQ(p[4].x, p[0].x);
    EXPECT_EQ(p[4].y, p[0].y);
    // Neither the starting corner nor the direction is fixed here, just that the coordinates are
    // still 10 or 30.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(p[i].x == F(10) || p[i].x == F(30));
        EXPECT_TRUE(p[i].y == F(10) || p[i].y == F(30));
    }
}

TEST_F(Curves, ACircleFitsToAFewSmoothSegmentsThatStayOnIt) {
    frisket* f = Keep(Circle(50, 50, 30, 120));
    ASSERT_TRUE(frisket_to_bezier(f, nullptr, false));
    // Segments of at most 90 degrees need four to go round. The upper limit shows that the 120
    // points really were reduced.
    EXPECT_GE(f->cpt_count, 4);
    EXPECT_LE(f->cpt_count, 24);
    const cpt* c = frisket_cpts(f);
    for (int i = 0; i < f->cpt_count; ++i) {
        const cpt& next = c[(i + 1) % f->cpt_count];
        // No segment turns through more than a right angle.
        const double a0 = std::atan2(c[i].y - 50.0 * 65536, c[i].x - 50.0 * 65536);
        const double a1 = std::atan2(next.y - 50.0 * 65536, next.x - 50.0 * 65536);
        // Adding two full turns keeps the argument of fmod positive. From 3.0 to -3.0 the
        // difference is -6.0, which becomes 6.57 and then a forward turn of 0.28.
        double d = std::fmod(a1 - a0 + 4 * kPi, 2 * kPi);
        EXPECT_LE(d, kPi / 2 + 0.05) << i;
    }
    // Flattened, every point lies near the circle.
    ASSERT_TRUE(bezier_to_frisket(f));
    const BPoint* p = frisket_points(f);
    // Runs up to and including point_count, so the closing point is checked too.
    for (int i = 0; i <= f->point_count; ++i)
        EXPECT_NEAR(std::hypot(p[i].x / 65536.0 - 50, p[i].y / 65536.0 - 50), 30, 1.0) << i;
    // The curve's own point test agrees with the polygon's.
    const long in[2] = {F(50), F(50)}, out[2] = {F(85), F(50)};
    // Flattening dropped the curve, so it is fitted anew before its own point test can be asked.
    // The outer point is 35 from the centre, 5 beyond the radius.
    ASSERT_TRUE(frisket_to_bezier(f, nullptr, false));
    EXPECT_TRUE(point_inside_bezier(in, f));
    EXPECT_FALSE(point_inside_bezier(out, f));
    EXPECT_TRUE(pt_in_frisket(in, f));
}

TEST_F(Curves, NearAndCollinearPointsGoBeforeFitting) {
    // The second point is 1/32 from the first, and (10, 0) lies on the line to (20, 0). Both go,
    // and four corners remain.
    frisket* f = Keep(Polygon({{0, 0}, {1.0 / 32, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}}));
    remove_coincident_points(f);
    ASSERT_EQ(f->point_count, 4);
    const BPoint* p = frisket_points(f);
    for (int i = 0; i < 4; ++i) EXPECT_NE(p[i].x, F(10)) << "the middle of three in a line stays";
    EXPECT_EQ(p[4].x, p[0].x);
    EXPECT_EQ(p[4].y, p[0].y);
}

TEST_F(Curves, PathsWithoutCurvesOrOpenCurvesAnswerAsTheyShould) {
    frisket* f = Keep(Polygon({{0, 0}, {10, 0}, {10, 10}}));
    const BPoint before = frisket_points(f)[1];
    EXPECT_TRUE(bezier_to_frisket(f));  // no control points: left alone
    EXPECT_EQ(frisket_points(f)[1].x, before.x);
    Bounds b;
    bezier_frisket_bounds(f, &b);
    // An empty box is told by its minimum being greater than its maximum.
    EXPECT_GT(b.min_x, b.max_x);  // empty

    // An open curve: its last segment's handles count for nothing, and no point is inside.
    const cpt pts[2] = {{0x10000, 0, 0, F(5), F(-40), F(10), F(-40)},
                        {0x10000, F(20), 0, F(90), F(90), F(95), F(95)}};
    f->cpts = NewHandle(sizeof pts);
    std::memcpy(*f->cpts, pts, sizeof pts);
    f->cpt_count = 2;
    // The control-points flag is set but not kFrisketBezierClosed, which makes the curve open.
    f->flags = UInt16(f->flags | kFrisketControlPoints);
    bezier_frisket_bounds(f, &b);
    // The box covers the handles, not just the curve, which itself reaches no further than 3/4 of
    // -40, or -30. The far handles at 90 and 95 belong to the missing closing segment and are left
    // out.
    EXPECT_EQ(b.min_y, F(-40));
    EXPECT_EQ(b.max_x, F(20));
    EXPECT_EQ(b.max_y, 0);
    // Lies between the arch and the straight line joining its ends, so a closed curve would
    // contain it.
    const long p[2] = {F(10), F(-10)};
    EXPECT_FALSE(point_inside_bezier(p, f));

    // The walk gives the flattened pairs segment by segment, counted from 0 in each.
    struct Walk {
        int pairs = 0, starts = 0;
    } walk;
    // The callback captures nothing; its counters travel through the last argument.
    bezier_segments(
        f,
        [](const long*, const long*, short j, void* d) {
            auto* w = static_cast<Walk*>(d);
            ++w->pairs;
            if (j == 0) ++w->starts;
        },
        &walk);
    EXPECT_EQ(walk.starts, 1);  // open: one segment only
    // Several pairs for one segment show that the curve was subdivided and not replaced by its
    // chord.
    EXPECT_GT(walk.pairs, 3);
}

TEST_F(Curves, AGroupFitsItsMembersAndTheirHoles) {
    frisket* g = Keep(new_frisket_group());
    frisket* outer = Circle(50, 50, 30, 90);
    frisket* hole = Circle(50, 50, 10, 60);
    // The same call hangs the hole on its path and the path on the group, giving two levels for
    // the conversion to descend.
    add_frisket_hole(outer, hole);
    add_frisket_hole(g, outer);
    ASSERT_TRUE(frisket_to_bezier(g, nullptr, true));
    // The group has no outline of its own; the control points belong to the members.
    EXPECT_EQ(g->cpt_count, 0);
    EXPECT_GT(outer->cpt_count, 0);
    EXPECT_GT(hole->cpt_count, 0);
    ASSERT_TRUE(bezier_to_frisket(g));
    EXPECT_FALSE(outer->flags & kFrisketControlPoints);
    EXPECT_FALSE(hole->flags & kFrisketControlPoints);
}

}  // namespace
