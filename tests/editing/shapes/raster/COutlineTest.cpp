/*
 * Strokes short paths with COutline and checks the geometry of the edges it emits, with no pixels
 * drawn. Path builds a stroked shape on the heap, and Outline feeds it through COutline into an
 * EdgeRecorder that takes the scan converter's place, then deletes it. Loop chains the recorded
 * edges back into a point list, so a test can tell one closed contour from several or from a
 * broken one. Coordinates are pixels with y down, and a width of 2 puts each side 1 pixel from the
 * path.
 */
#include "editing/shapes/raster/COutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr Fixed kOne = 65536;

// Keeps the edges it is given, in pixels.
struct EdgeRecorder : CScanConverterBase {
    struct Edge {
        double x0, y0, x1, y1;
    };
    std::vector<Edge> edges;
    bool StartRender(bool, long, long) override { return true; }
    bool AddEdge(long x0, long y0, long x1, long y1) override {
        edges.push_back({x0 / 65536.0, y0 / 65536.0, x1 / 65536.0, y1 / 65536.0});
        return true;
    }
    // Records nothing, so the tests see just the edges that arrive in fixed point.
    bool AddEdge(float, float, float, float) override { return false; }
    bool Render(void*, ScanSpanProc) override { return true; }
    // The edges joined end to start, from the first, until they close or break off.
    std::vector<std::pair<double, double>> Loop() const {
        std::vector<std::pair<double, double>> loop;
        std::vector<bool> used(edges.size());
        if (edges.empty()) return loop;
        double x = edges[0].x0, y = edges[0].y0;
        loop.push_back({x, y});
        // One step per edge at most, so the walk ends on any input. N edges forming one closed
        // loop give N + 1 points, the first repeated last; a smaller count means a gap or a second
        // loop.
        for (size_t n = 0; n < edges.size(); ++n) {
            size_t i = 0;
            while (i < edges.size() &&
                   (used[i] || std::fabs(edges[i].x0 - x) > 1e-3 || std::fabs(edges[i].y0 - y) > 1e-3))
                ++i;
            if (i == edges.size()) break;
            used[i] = true;
            x = edges[i].x1;
            y = edges[i].y1;
            loop.push_back({x, y});
        }
        return loop;
    }
};

// The caller owns the result. The low four bits of capJoin hold the cap and the next four the
// join, so 0x20 is join 2 with cap 0.
CShape* Path(const std::vector<std::pair<double, double>>& at, bool closed, double width,
             UInt8 capJoin, double miterLimit = 1.0) {
    auto* s = new CShape;
    s->AddStart();
    for (auto [x, y] : at) s->AddLineTo(CFixedPoint2(long(x * kOne), long(y * kOne)));
    if (closed) s->ClosePath();
    s->flags |= kCShapeStroked;
    s->strokeWidth = Fixed(width * kOne);
    s->capJoin = capJoin;
    s->miterLimit = Fixed(miterLimit * kOne);
    s->ComputeBounds();
    return s;
}

// Consumes the shape: it is deleted here once its edges are recorded.
EdgeRecorder Outline(CShape* s) {
    EdgeRecorder r;
    CAffine2D identity;
    identity.SetIdentity();
    const CRect area(0, 0, 100, 100);
    // Has to come before bez is used below.
    EXPECT_TRUE(MakeSharedBezierEvaluator());
    COutline o(&r, bez, s, &identity, &area);
    o.GenerateSegments();
    delete s;
    return r;
}

using Points = std::vector<std::pair<double, double>>;

// The same closed loop, wherever it starts.
void ExpectLoop(Points got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    // Drops the repeated closing point so that the rotation works on distinct corners; it is put
    // back from the new front afterwards. Direction still counts: a loop running the other way
    // fails.
    got.pop_back();
    for (size_t k = 0; k < got.size(); ++k) {
        if (std::fabs(got[k].first - want[0].first) < 1e-3 &&
            std::fabs(got[k].second - want[0].second) < 1e-3) {
            std::rotate(got.begin(), got.begin() + long(k), got.end());
            break;
        }
    }
    got.push_back(got.front());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-3) << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-3) << i;
    }
}

TEST(StrokeOutline, ButtAndSquareCapsCloseOneClockwiseLoop) {
    ExpectLoop(Outline(Path({{0, 0}, {10, 0}}, false, 2, kCapButt)).Loop(),
               {{0, -1}, {10, -1}, {10, 1}, {0, 1}, {0, -1}});
    ExpectLoop(Outline(Path({{0, 0}, {10, 0}}, false, 2, kCapSquare)).Loop(),
               {{-1, -1}, {11, -1}, {11, 1}, {-1, 1}, {-1, -1}});
}

TEST(StrokeOutline, RoundCapsAreHalfCirclesOfFourChords) {
    const EdgeRecorder r = Outline(Path({{0, 0}, {10, 0}}, false, 2, kCapRound));
    const Points loop = r.Loop();
    ASSERT_EQ(loop.size(), r.edges.size() + 1);  // one closed loop of every edge
    EXPECT_EQ(r.edges.size(), 2u + 4u + 4u);  // two sides, two half circles of four chords
    double farRight = 0, farLeft = 0;
    for (auto [x, y] : loop) {
        // Measured from the nearer end of the path; the ends of the straight sides, such as (10,
        // -1), are at distance 1 too.
        EXPECT_NEAR(std::hypot(x - (x > 5 ? 10 : 0), y), 1.0, 1e-3);
        farRight = std::max(farRight, x);
        farLeft = std::min(farLeft, x);
    }
    // An even number of chords puts a vertex on the axis, at (11, 0); three chords would reach
    // just 10.87.
    EXPECT_NEAR(farRight, 11, 1e-3);
    EXPECT_NEAR(farLeft, -1, 1e-3);
}

TEST(StrokeOutline, JoinsAtARightCorner) {
    // The corner (10, 0) of a path turning down; its outer side is the upper right.
    struct Case {
        UInt8 join;
        double limit;
        bool tip;  // the outer side reaches (11, -1), r √2 from the corner
    } cases[] = {{kJoinMiterBevelled, 1.0, false}, {kJoinMiterBevelled, 2.0, true},
                 {kJoinBevel, 2.0, false}, {kJoinRound, 2.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.join));
        const EdgeRecorder r =
            Outline(Path({{0, 0}, {10, 0}, {10, 10}}, false, 2, UInt8(c.join << 4), c.limit));
        bool tip = false, beyond = false;
        for (const auto& e : r.edges) {
            tip |= std::fabs(e.x0 - 11) < 1e-3 && std::fabs(e.y0 + 1) < 1e-3;
            beyond |= std::hypot(e.x0 - 10, e.y0) > 1.0 + 1e-3 && e.x0 > 10 && e.y0 < 0;
        }
        EXPECT_EQ(tip, c.tip);
        EXPECT_EQ(beyond, c.tip);  // nothing else leaves the circle of radius r
        EXPECT_EQ(r.Loop().size(), r.edges.size() + 1);
    }
    // Collinear points give one point on each side and no join.
    const EdgeRecorder straight = Outline(Path({{0, 0}, {5, 0}, {10, 0}}, false, 2, 0));
    // Two edges along each side, meeting at x = 5, and one across each end.
    EXPECT_EQ(straight.edges.size(), 6u);
}

TEST(StrokeOutline, AClosedSquareGivesTwoLoopsAndAZeroWidthNothing) {
    const EdgeRecorder r = Outline(Path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 2, 0x20));
    const Points first = r.Loop();
    EXPECT_LT(first.size(), r.edges.size() + 1);  // the first loop leaves edges for the second
    EXPECT_NEAR(first.front().first, first.back().first, 1e-3);
    EXPECT_NEAR(first.front().second, first.back().second, 1e-3);
    for (auto [x, y] : first) EXPECT_TRUE(x <= -0.999 || x >= 0.999 || y <= -0.999 || y >= 0.999);

    // The width is a single fixed-point unit, whose half is too small to represent: any edges left
    // lie on the path itself and enclose no area.
    const EdgeRecorder none = Outline(Path({{0, 0}, {10, 0}}, false, 1.0 / 65536, 0));
    for (const auto& e : none.edges) {
        EXPECT_EQ(e.y0, 0);
        EXPECT_EQ(e.y1, 0);
    }
}

}  // namespace
