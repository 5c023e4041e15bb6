#include "tools/shapes/CurveFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

BPoint At(const control_point& a, const BPoint& end, double t) {
    const double u = 1 - t;
    auto mix = [&](double p0, double p1, double p2, double p3) {
        return (u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3) / 65536.0;
    };
    return {SInt32(mix(a.anchor.x, a.c1.x, a.c2.x, end.x) * 65536), SInt32(mix(a.anchor.y, a.c1.y, a.c2.y, end.y) * 65536)};
}

// The distance from the point to the nearest of many points along the fitted outline.
double Off(const std::vector<control_point>& cp, bool closed, const FitPoint& p) {
    double best = 1e9;
    const size_t segments = closed ? cp.size() : cp.size() - 1;
    for (size_t i = 0; i < segments; ++i)
        for (int k = 0; k <= 200; ++k) {
            const BPoint q = At(cp[i], cp[(i + 1) % cp.size()].anchor, k / 200.0);
            best = std::min(best, std::hypot(q.x / 65536.0 - p.x, q.y / 65536.0 - p.y));
        }
    return best;
}

// A sampled circle and an S curve are fitted with a few curved segments that pass within a
// pixel of every sample; the knots are at least 20 pixels apart.
TEST(CurveFit, SampledCurvesFitWithFewSegmentsNearEverySample) {
    std::vector<FitPoint> circle, wave;
    for (int i = 0; i < 120; ++i) {
        const double a = 2 * kPi * i / 120;
        circle.push_back({100 + 60 * std::cos(a), 100 + 60 * std::sin(a), false});
    }
    for (int i = 0; i <= 100; ++i) wave.push_back({20.0 + 2 * i, 100 + 40 * std::sin(2 * kPi * i / 100), false});
    struct Case {
        const std::vector<FitPoint>* points;
        bool closed;
        size_t least, most;
    } cases[] = {{&circle, true, 4, 16}, {&wave, false, 4, 16}};
    for (const Case& c : cases) {
        const std::vector<control_point> cp = fit_curve(*c.points, c.closed);
        ASSERT_GE(cp.size(), c.least);
        EXPECT_LE(cp.size(), c.most);
        for (size_t i = 0; i + 1 < cp.size(); ++i) EXPECT_EQ(cp[i].flags, kCPCurve) << i;
        EXPECT_EQ(cp.back().flags, c.closed ? kCPCurve : 0);
        double worst = 0;
        for (const FitPoint& p : *c.points) worst = std::max(worst, Off(cp, c.closed, p));
        EXPECT_LT(worst, 1.0) << "closed " << c.closed;
        EXPECT_EQ(cp[0].anchor.x, SInt32(std::trunc((*c.points)[0].x * 65536 + 0.5)));
    }
}

// A straight stroke whose end carries the release's line mark is one straight segment and the
// terminal point; too few points make nothing.
TEST(CurveFit, StraightStrokesAndTooFewPoints) {
    const std::vector<control_point> line = fit_curve({{10, 10, false}, {90, 50, true}}, false);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].flags, kCPCurve | kCPCorner);
    EXPECT_EQ(line[0].c1.x, line[0].anchor.x);
    EXPECT_EQ(line[0].c2.x, 90 << 16);
    EXPECT_EQ(line[1].flags, 0);
    // A point left of the picture: 16.16 is v·65536 + 1/2 truncated toward zero, not floored.
    const std::vector<control_point> left = fit_curve({{-0.00003, 10, false}, {-90.00001, 50, true}}, false);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].anchor.x, -1);
    EXPECT_EQ(left[1].anchor.x, SInt32(std::trunc(-90.00001 * 65536 + 0.5)));
    EXPECT_TRUE(fit_curve({{10, 10, false}}, false).empty());
    EXPECT_TRUE(fit_curve({{10, 10, false}, {20, 10, false}}, true).empty());
}

// Thinning drops repeats within 1/16 pixel (passing their line mark on) and the middle of
// three points on one line.
TEST(CurveFit, ThinningDropsRepeatsAndCollinearPoints) {
    const BPoint p[] = {{0, 0}, {10 << 16, 0}, {20 << 16, 0}, {20 << 16, 10 << 16}, {(20 << 16) + 100, 10 << 16}};
    const UInt8 marks[] = {0, 0, 0, 1, 0};
    const std::vector<FitPoint> t = thin_points(p, marks, 5);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_DOUBLE_EQ(t[1].x, 20);
    EXPECT_TRUE(t[2].line);
    EXPECT_TRUE(thin_points(nullptr, nullptr, -3).empty());
}

}  // namespace
