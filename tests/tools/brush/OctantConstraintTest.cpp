// The brush tool's octant constraint: the direction a Shift-stroke keeps.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/brush/BrushTool.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

TEST(OctantConstraint, TheFirstPointBeyondTheDeadZoneChoosesTheDirection) {
    struct Case {
        double degrees;
        double chosen;
    };
    const Case cases[] = {{25, 0},     {35, 45},   {31, 45},     {59, 45},  {90, 90},
                          {-100, -90}, {170, 180}, {-140, -135}, {130, 135}};
    for (const Case& c : cases) {
        constraint_angle_set = false;
        long origin[2] = {100L << 16, 100L << 16};
        const double a = c.degrees * M_PI / 180.0;
        // y points down in the picture.
        long point[2] = {origin[0] + std::lround(20 * std::cos(a) * 65536),
                         origin[1] - std::lround(20 * std::sin(a) * 65536)};
        snap_fixed_to_nearest_octant(origin, point);
        EXPECT_TRUE(constraint_angle_set);
        EXPECT_NEAR(constraint_angle * 180.0 / M_PI, c.chosen, 1e-9) << c.degrees;
        // The point lies on the chosen line through the origin.
        const double dx = (point[0] - origin[0]) / 65536.0, dy = -(point[1] - origin[1]) / 65536.0;
        const double r = c.chosen * M_PI / 180.0;
        EXPECT_NEAR(dx * std::sin(r) - dy * std::cos(r), 0.0, 1e-3) << c.degrees;
    }
    // The direction stays for the rest of the stroke; a point behind the origin goes to the
    // line's other half.
    constraint_angle_set = false;
    long origin[2] = {0, 0};
    long first[2] = {20L << 16, 0};
    snap_fixed_to_nearest_octant(origin, first);
    long back[2] = {-(30L << 16), 5L << 16};
    snap_fixed_to_nearest_octant(origin, back);
    EXPECT_NEAR(double(back[0]), double(-(30L << 16)), 1.0);
    EXPECT_EQ(back[1], 0);
    // No movement leaves the direction unchosen.
    constraint_angle_set = false;
    long same[2] = {0, 0};
    snap_fixed_to_nearest_octant(origin, same);
    EXPECT_FALSE(constraint_angle_set);
    constraint_angle_set = false;
}

}  // namespace
