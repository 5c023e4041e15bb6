/*
 * Runs a table of drags through constrain_rect and compares the four edges of the rectangle it
 * writes. Each row gives an anchor, a dragged point, a margin and a ratio, while the limits stay
 * the same for the whole table.
 */
#include "editing/selection/RectConstraint.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    Point anchor, point;
    short margin;
    // Width over height. With 2.0 the drag from (10, 10) to (40, 50) is 40 wide, so the height is
    // cut to 20 and the bottom edge lands on 30.
    double ratio;
    bool centred;
    Rect expected;
    const char* what;
};

// Points are (v, h), rectangles (top, left, bottom, right), within a 100 x 200 picture.
const Case kCases[] = {
    {{10, 10}, {40, 90}, 0, 1.0, false, {10, 10, 40, 40}, "wide drag: the shorter height sizes it"},
    {{10, 10}, {90, 40}, 0, 1.0, false, {10, 10, 40, 40}, "tall drag: the shorter width sizes it"},
    {{50, 50}, {20, 10}, 0, 1.0, false, {20, 20, 50, 50}, "up and left: it grows that way"},
    {{10, 10}, {10, 90}, 0, 1.0, false, {10, 10, 10, 10}, "no height: nothing"},
    {{10, 10}, {40, 90}, 0, 2.0, false, {10, 10, 40, 70}, "ratio 2: twice as wide as high"},
    {{10, 10}, {40, 50}, 0, 2.0, false, {10, 10, 30, 50}, "ratio 2 on a narrow drag"},
    {{50, 100}, {70, 150}, 0, 1.0, true, {30, 80, 70, 120}, "centred on the anchor"},
    {{90, 190}, {140, 250}, 0, 1.0, false, {90, 190, 100, 200}, "held at the picture's corner"},
    {{90, 190}, {140, 250}, 2, 1.0, false, {90, 190, 102, 202}, "the margin widens the limits"},
};

TEST(RectConstraint, TheShorterSideSizesTheRectangleWithinTheLimits) {
    const Rect limits{0, 0, 100, 200};
    for (const Case& c : kCases) {
        // No row expects -1, so an edge left unwritten fails even where the result is empty.
        Rect r{-1, -1, -1, -1};
        constrain_rect(c.anchor, c.point, &r, limits, c.margin, c.ratio, c.centred);
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
    }
}

}  // namespace
