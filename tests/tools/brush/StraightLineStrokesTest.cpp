#include "tools/brush/StraightLineStrokes.h"

#include <gtest/gtest.h>

namespace {

using Vexlo::Lumivar::Tools::constrain45;

// The rubber band's end from an origin at (100, 100): each sector of the turn goes to its
// octant's line; a point on a line or an axis stays.
TEST(StraightLine, TheRubberBandKeepsToTheNearestOctant) {
    struct Case {
        short dh, dv, h, v;
    } cases[] = {
        {5, -1, 5, 0},     // nearly right: onto the axis
        {7, -7, 7, -7},    // on the diagonal already
        {0, 9, 0, 9},      // on an axis already
        {10, -4, 10, 0},   // below the first threshold
        {10, -6, 8, -8},   // up the first diagonal
        {2, -10, 0, -10},  // nearly up
        {-3, -10, 0, -10},
        {-9, -5, -7, -7},  // up the second diagonal
        {-10, 3, -10, 0},  // nearly left
        {-8, 5, -6, 6},    // down the third diagonal
        {1, 10, 0, 10},
        {6, 9, 7, 7},      // down the fourth diagonal: halves truncate toward zero
    };
    for (const Case& c : cases) {
        Point origin{100, 100}, p{short(100 + c.dv), short(100 + c.dh)};
        constrain45(&origin, &p);
        EXPECT_EQ(p.h - 100, c.h) << c.dh << ", " << c.dv;
        EXPECT_EQ(p.v - 100, c.v) << c.dh << ", " << c.dv;
    }
}

}  // namespace
