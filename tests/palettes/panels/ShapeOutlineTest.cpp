// The shape tools' drag outline as window points, through a view of any zoom and rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "palettes/panels/ShapeOutline.h"

namespace {

constexpr short kRectangle = 101, kOval = 102;

// A view at the zoom, turned by the angle about the window's origin, document pixel (0, 0) at
// window (100, 100).
auto view(double zoom, double angle) {
    return [zoom, angle](Fixed h, Fixed v) {
        const double x = h / 65536.0 * zoom, y = v / 65536.0 * zoom;
        const double wx = 100 + x * std::cos(angle) - y * std::sin(angle);
        const double wy = 100 + x * std::sin(angle) + y * std::cos(angle);
        return Point{short(std::lround(wy)), short(std::lround(wx))};
    };
}

TEST(ShapeOutline, TheRectangleRunsAlongItsFourEdgesEvenTurned) {
    const Rect r{10, 20, 50, 80};
    const auto pts = shape_outline_points(r, kRectangle, 0x8000, view(2, 0));
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[0].h, 140);
    EXPECT_EQ(pts[0].v, 120);
    EXPECT_EQ(pts[2].h, 260);
    EXPECT_EQ(pts[2].v, 200);
    EXPECT_EQ(pts[4].h, pts[0].h) << "closed";
    EXPECT_EQ(pts[4].v, pts[0].v);
    // Turned by 30 degrees the outline is a turned quadrilateral: no two corners share a row or
    // a column.
    const auto turned = shape_outline_points(r, kRectangle, 0x10000, view(1, M_PI / 6));
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            EXPECT_NE(turned[size_t(i)].h, turned[size_t(j)].h);
            EXPECT_NE(turned[size_t(i)].v, turned[size_t(j)].v);
        }
}

TEST(ShapeOutline, TheOvalReachesLeftAndTopAndStopsAPixelShortAtAnyZoom) {
    const Rect r{0, 0, 40, 60};
    for (double zoom : {1.0, 2.0, 0.5}) {
        const Fixed one = Fixed(65536 / zoom);
        const auto pts = shape_outline_points(r, kOval, one, view(zoom, 0));
        ASSERT_EQ(pts.size(), 51u) << zoom;
        short left = 32767, right = -32768, top = 32767, bottom = -32768;
        for (const Point& p : pts)
            left = std::min(left, p.h), right = std::max(right, p.h), top = std::min(top, p.v),
            bottom = std::max(bottom, p.v);
        EXPECT_NEAR(left, 100, 1) << zoom;
        EXPECT_NEAR(top, 100, 1) << zoom;
        // One screen pixel short of the right and bottom edges.
        EXPECT_NEAR(right, 100 + 60 * zoom - 1, 1) << zoom;
        EXPECT_NEAR(bottom, 100 + 40 * zoom - 1, 1) << zoom;
        EXPECT_LE(std::abs(pts.back().h - pts.front().h) + std::abs(pts.back().v - pts.front().v), 6)
            << "the last point comes close to the first";
    }
    EXPECT_TRUE(shape_outline_points(r, 0, 0x10000, view(1, 0)).empty()) << "no outline for another kind";
}

}  // namespace
