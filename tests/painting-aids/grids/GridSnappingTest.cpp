#include "painting-aids/grids/GridSnapping.h"

#include <gtest/gtest.h>

#include "painting-aids/grids/GridDefinition.h"

namespace {

long F(double v) { return long(v * 65536.0); }

// Points go to the nearest line of the shown grid, across and down, or one way only for a grid
// of lines in one direction; a half step goes toward the grid's origin; nothing moves while the
// grid is hidden, snapping is off or the kind is not a rectangular grid.
TEST(GridSnapping, PointsGoToTheNearestLinesOfTheShownGrid) {
    const grid_def kept = global_grid_definition;
    global_grid_definition.origin_x = 2;
    global_grid_definition.origin_y = 0;
    global_grid_definition.spacing_x = 10;
    global_grid_definition.spacing_y = 8;
    grid_tracing = true;
    grid_snapping = true;
    struct Case { SInt16 kind; double x, y; double wantX, wantY; };
    for (const Case c : {Case{1, 16.9, 3.9, 12, 0}, Case{1, 17.5, 4.1, 22, 8}, Case{1, 7, 4, 2, 0},
                         Case{1, 17, -4, 12, 0}, Case{2, 16.9, 3.9, 12, 3.9},
                         Case{3, 16.9, 3.9, 16.9, 0}, Case{4, -9, 13, -8, 16},
                         Case{40, 16.9, 3.9, 16.9, 3.9}}) {
        global_grid_definition.kind = c.kind;
        long p[2] = {F(c.x), F(c.y)};
        snap_point_to_grid(p);
        EXPECT_NEAR(p[0] / 65536.0, c.wantX, 1e-4) << c.kind << " " << c.x;
        EXPECT_NEAR(p[1] / 65536.0, c.wantY, 1e-4) << c.kind << " " << c.y;
    }
    global_grid_definition.kind = 1;
    for (const bool shown : {false, true}) {
        grid_tracing = shown;
        grid_snapping = !shown;
        long p[2] = {F(16.9), F(3.9)};
        snap_point_to_grid(p);
        EXPECT_EQ(p[0], F(16.9));
        EXPECT_EQ(p[1], F(3.9));
    }
    grid_tracing = false;
    grid_snapping = true;
    global_grid_definition = kept;
}

}  // namespace
