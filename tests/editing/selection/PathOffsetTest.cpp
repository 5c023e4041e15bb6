#include "editing/selection/PathOffset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionCommands.h"
#include "platform/core/MacMemory.h"
#include "tests/editing/selection/SelectionDocument.h"

// Rings compare point by point.
bool operator==(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

namespace {

constexpr SInt32 kPx = 65536;

point_ring ring_of(std::initializer_list<std::pair<double, double>> pixels) {
    point_ring r;
    for (const auto& [x, y] : pixels) r.push_back({SInt32(std::lround(x * kPx)), SInt32(std::lround(y * kPx))});
    r.push_back(r.front());
    return r;
}

// Twice the signed area in square pixels: positive for a clockwise ring on screen (y down).
double area(const point_ring& r) {
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        a += double(r[i].x) / kPx * double(r[i + 1].y) / kPx - double(r[i + 1].x) / kPx * double(r[i].y) / kPx;
    return a / 2;
}

// A crossing of two edges with every end more than 1/256 pixel off the other's line (a point
// rounded onto the grid of 16.16 values may lie a hair across an edge it ends on).
bool segments_cross(const BPoint& a, const BPoint& b, const BPoint& c, const BPoint& d) {
    auto side = [](const BPoint& p, const BPoint& q, const BPoint& r) {
        const double l = std::hypot(double(q.x) - p.x, double(q.y) - p.y);
        const double v = ((double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x)) / l;
        return v > 256 ? 1 : v < -256 ? -1 : 0;
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Whether two edges that do not share an end cross properly: every pair tested.
bool crosses_itself(const point_ring& r) {
    const size_t n = r.size() - 1;
    for (size_t m = 0; m < n; ++m)
        for (size_t i = m + 2; i < n; ++i)
            if (!(m == 0 && i == n - 1) && segments_cross(r[m], r[m + 1], r[i], r[i + 1])) return true;
    return false;
}

// Straight edges of a convex outline move out by exactly the distance and meet in mitres;
// a negative distance moves them in.
TEST(PathOffset, ConvexEdgesMoveByTheDistanceWithMitredCorners) {
    struct Case {
        double d;
        double l, t, r, b;
    } cases[] = {{2, -2, -2, 12, 12}, {10, -10, -10, 20, 20}, {-3, 3, 3, 7, 7}};
    for (const Case& c : cases) {
        point_ring r = ring_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        ASSERT_EQ(offset_ring(r, long(c.d * kPx)), kOffsetDone) << c.d;
        EXPECT_EQ(r, ring_of({{c.l, c.t}, {c.r, c.t}, {c.r, c.b}, {c.l, c.b}})) << c.d;
    }
}

// Contracting a 10 x 10 square by half its side or more leaves edges of no length or turned
// round: the ring vanishes instead of dividing by a zero length.
TEST(PathOffset, ContractingPastTheMiddleVanishes) {
    for (double d : {5.0, 7.5, 10.0, 40.0}) {
        point_ring r = ring_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        EXPECT_EQ(offset_ring(r, -long(d * kPx)), kOffsetVanished) << d;
    }
    point_ring far = ring_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(offset_ring(far, 16400L * kPx), kOffsetFailed) << "a point past 16,384 pixels";
}

TEST(PathOffset, PointsWithin256thOfAPixelOfTheNextDisappear) {
    point_ring r = ring_of({{0, 0}, {10, 0}, {10.002, 0.001}, {10, 10}, {0, 10}, {0, 0.003}});
    compress_degenerates(r);
    EXPECT_EQ(r, ring_of({{0, 0}, {10.002, 0.001}, {10, 10}, {0, 10}}));
}

// A notch narrower than twice the distance closes: the reversed edges of its sides are
// repaired, and the outline is the widened rectangle with nothing crossing.
TEST(PathOffset, ANarrowNotchClosesWhenWidened) {
    point_ring r = ring_of({{0, 0}, {9, 0}, {9, 6}, {11, 6}, {11, 0}, {20, 0}, {20, 10}, {0, 10}});
    ASSERT_EQ(offset_ring(r, 3 * kPx), kOffsetDone);
    trim_self_intersections(r);
    EXPECT_FALSE(crosses_itself(r));
    EXPECT_NEAR(area(r), 26.0 * 16.0, 0.01);
    for (const BPoint& p : r) {
        const double x = double(p.x) / kPx, y = double(p.y) / kPx;
        EXPECT_TRUE(x == -3 || x == 23 || y == -3 || y == 13) << x << ", " << y;
    }
}

// An outline that crosses itself keeps its longer loop, whichever side of the crossing the
// start point lies on.
TEST(PathOffset, TheShorterLoopOfACrossingIsCut) {
    // A bow tie with one small wing: the big wing stays.
    point_ring a = ring_of({{0, 0}, {30, 30}, {30, 26}, {26, 30}, {0, 40}, {-10, 20}});
    trim_self_intersections(a);
    EXPECT_FALSE(crosses_itself(a));
    EXPECT_EQ(a.size(), 6u) << "the small triangle past the crossing is gone";
    point_ring b = ring_of({{30, 30}, {30, 26}, {26, 30}, {0, 40}, {-10, 20}, {0, 0}});
    trim_self_intersections(b);
    EXPECT_FALSE(crosses_itself(b));
    EXPECT_NEAR(std::fabs(area(b)), std::fabs(area(a)), 0.01);
}

// A long jagged outline widened and trimmed crosses itself nowhere and keeps its orientation
// (the grid finds every crossing that an edge-by-edge search would).
TEST(PathOffset, AJaggedOutlineWidenedCrossesItselfNowhere) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0.6, 1.0);
    for (double d : {1.0, 4.0, -1.0}) {
        point_ring r;
        constexpr int kPoints = 600;
        for (int i = 0; i < kPoints; ++i) {
            const double a = 2 * M_PI * i / kPoints, radius = 100 * jitter(random);
            r.push_back({SInt32(std::lround((200 + radius * std::cos(a)) * kPx)),
                         SInt32(std::lround((200 + radius * std::sin(a)) * kPx))});
        }
        r.push_back(r.front());
        const double before = area(r);
        ASSERT_GT(before, 0);
        compress_degenerates(r);
        ASSERT_EQ(offset_ring(r, long(d * kPx)), kOffsetDone) << d;
        trim_self_intersections(r);
        EXPECT_FALSE(crosses_itself(r)) << d;
        EXPECT_GT(area(r), 0) << d;
        EXPECT_EQ(area(r) > before, d > 0) << d;
    }
}

// A current document, for the command.
class PathOffsetCommand : public SelectionDocument {
protected:
    void SetUp() override {
        MakeDocument(60, 80);
        for (short k : {kWidenKind, kContractKind, kBorderKind}) set_widen_kind_amount(k, 10 << 16);
    }
};

// Bordering keeps the path, inverted, and puts the widened copy at the front; undo brings the
// one path back.
TEST_F(PathOffsetCommand, BorderMakesARingAndUndoTakesItBack) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{20, 30, 40, 50}, 0, true));
    set_widen_kind_amount(kBorderKind, 3 << 16);
    ASSERT_TRUE(widen_selected_paths(doc, kBorderKind, nullptr));
    ASSERT_EQ(Paths(), 2);
    EXPECT_EQ(Path(0)->flags & kFrisketInverted, 0);
    EXPECT_NE(Path(1)->flags & kFrisketInverted, 0);
    EXPECT_EQ(Path(0)->bounds.min_x, 27 * kPx);
    EXPECT_EQ(Path(0)->bounds.max_y, 43 * kPx);
    // The ring is no longer the rectangle it was made from.
    bool rect = true;
    EXPECT_TRUE(is_selection(doc, &rect));
    EXPECT_FALSE(rect);
    undo(false);
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->flags & kFrisketInverted, 0);
    EXPECT_EQ(Path(0)->bounds.min_x, 30 * kPx);
}

// Widening moves the selected path out; contracting a small square past its middle leaves it
// as it was; with nothing selected nothing happens.
TEST_F(PathOffsetCommand, WidenGrowsAndAVanishingContractLeavesThePath) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{20, 30, 30, 40}, 0, true));
    ASSERT_TRUE(widen_selected_paths(doc, kContractKind, nullptr));
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->bounds.min_x, 30 * kPx);
    EXPECT_EQ(Path(0)->bounds.max_x, 40 * kPx);
    set_widen_kind_amount(kWidenKind, 4 << 16);
    ASSERT_TRUE(widen_selected_paths(doc, kWidenKind, nullptr));
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->bounds.min_x, 26 * kPx);
    EXPECT_EQ(Path(0)->bounds.max_y, 34 * kPx);
    EXPECT_NE(Path(0)->flags & kFrisketSelected, 0);
    Path(0)->flags &= UInt16(~kFrisketSelected);
    EXPECT_FALSE(widen_selected_paths(doc, kWidenKind, nullptr));
}

// A path whose point count claims more than its handle holds is refused, not read past.
TEST_F(PathOffsetCommand, APathClaimingMorePointsThanItHoldsIsLeftAlone) {
    const BPoint square[4] = {{0, 0}, {10 * kPx, 0}, {10 * kPx, 10 * kPx}, {0, 10 * kPx}};
    frisket* f = make_polygon_frisket(square, 4);
    ASSERT_NE(f, nullptr);
    f->point_count = 400;
    EXPECT_EQ(offset_frisket_polygon(f, 2 * kPx), kOffsetVanished);
    EXPECT_EQ(GetHandleSize(f->points), Size(5 * sizeof(BPoint)));
    f->point_count = 4;
    freefrisket(f);
}

// A small hole closes when its path is widened: the hole is removed.
TEST(PathOffset, WideningClosesASmallHole) {
    const BPoint outer[4] = {{0, 0}, {40 * kPx, 0}, {40 * kPx, 40 * kPx}, {0, 40 * kPx}};
    const BPoint inner[4] = {{18 * kPx, 18 * kPx}, {22 * kPx, 18 * kPx}, {22 * kPx, 22 * kPx}, {18 * kPx, 22 * kPx}};
    frisket* f = make_polygon_frisket(outer, 4);
    frisket* h = make_polygon_frisket(inner, 4);
    ASSERT_TRUE(f && h);
    add_frisket_hole(f, h);
    orient_frisket(f, 0);
    EXPECT_EQ(offset_frisket_polygon(f, 3 * kPx), kOffsetDone);
    EXPECT_TRUE(emptyqueue(&f->holes));
    EXPECT_EQ(f->bounds.min_x, -3 * kPx);
    freefrisket(f);
}

}  // namespace
