/*
 * Checks how the golden and layout composition grids follow a canvas that is flipped, padded or
 * turned, and how their stored records are read back. The parameter structs are plain values
 * changed in place by free functions, so each test builds its own and needs no document. Offsets
 * are fractions of the canvas measured from its centre, and angles are radians kept within one
 * turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/canvas/Canvas.h"

TEST(CompositionGrids, FlipsMirrorTheGoldenOrientationByItsTable) {
    // Each table is its own inverse: a horizontal flip swaps o with o ^ 4, a vertical one with o ^
    // 6. Orientation 1 below therefore goes to 5 and then to 3.
    const int horizontal[8] = {4, 5, 6, 7, 0, 1, 2, 3}, vertical[8] = {6, 7, 4, 5, 2, 3, 0, 1};
    for (SInt8 o = 0; o < 8; ++o) {
        EXPECT_EQ(flipped_golden_orientation(o, true), horizontal[o]) << int(o);
        EXPECT_EQ(flipped_golden_orientation(o, false), vertical[o]) << int(o);
    }
    GoldenGridParam g;
    g.shown = 1, g.orientation = 1, g.offset_x = 0.2, g.offset_y = -0.1;
    flip_golden_grid(g, true);
    EXPECT_EQ(g.orientation, 5);
    EXPECT_DOUBLE_EQ(g.offset_x, -0.2);
    flip_golden_grid(g, false);
    EXPECT_EQ(g.orientation, 3);
    EXPECT_DOUBLE_EQ(g.offset_y, 0.1);

    // A rotated grid turns the other way in the mirror, either way flipped; so does the layout grid.
    for (bool h : {true, false}) {
        GoldenGridParam r;
        r.shown = 1, r.angle = 0.5;
        flip_golden_grid(r, h);
        // The mirrored angle is brought back into 0 to 2π instead of turning negative, so 0.5
        // becomes about 5.783, and a second flip returns it.
        EXPECT_NEAR(r.angle, kGridTwoPi - 0.5, 1e-12) << h;
        flip_golden_grid(r, h);
        EXPECT_NEAR(r.angle, 0.5, 1e-12) << h;
        LayoutGridParam l;
        l.shown = 1, l.angle = 1.0, l.offset_x = 0.1;
        flip_layout_grid(l, h);
        EXPECT_NEAR(l.angle, kGridTwoPi - 1.0, 1e-12) << h;
        EXPECT_DOUBLE_EQ(h ? l.offset_x : l.offset_y, h ? -0.1 : 0.0);
    }

    // A hidden grid is left alone by every change of the canvas.
    GoldenGridParam hidden;
    // Orientation 1 would become 5 in a horizontal flip, so a change made despite the grid being
    // hidden would show in the comparison.
    hidden.orientation = 1;
    flip_golden_grid(hidden, true);
    pad_golden_grid(hidden, 1200, 1200, 100, 100, 100, 100);
    rotate_golden_grid(hidden, 1.0, 100, 100, 100, 100);
    EXPECT_EQ(hidden, [] { GoldenGridParam h; h.orientation = 1; return h; }());
}

TEST(CompositionGrids, PaddingKeepsTheLayoutGridOnItsPixels) {
    LayoutGridParam g;
    g.shown = 1;
    g.offset_y = 0.1;
    // The canvas grows from 1000 to 1200 rows, so the relative vertical size shrinks to 100 * 1000
    // / 1200 to keep the same pixels. No columns are added, so the horizontal size stays.
    pad_layout_grid(g, 1000, 1200, 100, 0, 100, 0);
    EXPECT_NEAR(g.vertical_size, 83.333, 0.001);
    EXPECT_DOUBLE_EQ(g.horizontal_size, 100.0);
    // The centre was at 600 of 1000 rows; 100 rows were added above it.
    EXPECT_NEAR((g.offset_y + 0.5) * 1200, 700.0, 1e-9);
}

TEST(CompositionGrids, TheHalfTurnTurnsTheGridAndItsCentre) {
    GoldenGridParam g;
    g.shown = 1, g.offset_x = 0.25, g.angle = 0.5;
    rotate_golden_grid(g, kGridTwoPi / 2, 400, 300, 400, 300);
    EXPECT_NEAR(g.offset_x, -0.25, 1e-9);
    EXPECT_NEAR(g.offset_y, 0.0, 1e-9);
    EXPECT_NEAR(g.angle, 0.5 + kGridTwoPi / 2, 1e-9);
}

TEST(CompositionGrids, RecordsReadBackWithinThePalettesRanges) {
    GoldenGridParam g;
    g.shown = 1, g.orientation = 5, g.size = 80, g.angle = 1.25, g.levels = 9, g.opacity = 40, g.offset_x = 0.3;
    EXPECT_EQ(golden_grid_from_record(golden_grid_record(g)), g);
    LayoutGridParam l;
    l.shown = 1, l.vertical_divisions = 0, l.horizontal_divisions = 7, l.angle = 3, l.sizes_linked = 1;
    EXPECT_EQ(layout_grid_from_record(layout_grid_record(l)), l);

    // Values that are not finite fall back to the default, while finite ones out of range are
    // clamped, or wrapped if they are angles.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    RIFF_Golden_Grid r = golden_grid_record(g);
    r.words[0] = 7;          // any non-zero is shown
    r.words[1] = 0x102;      // no orientation: not narrowed to 2 by chance, the default
    r.reals[0] = nan;        // size
    r.reals[1] = 7.0;        // angle beyond 2π
    r.positions[0] = inf;
    // The opacity comes first and is cut to its maximum; the levels follow and are raised to 0.
    r.shorts[0] = 500, r.shorts[1] = -3;
    const GoldenGridParam back = golden_grid_from_record(r);
    EXPECT_EQ(back.shown, 1);
    EXPECT_EQ(back.orientation, 2);
    EXPECT_DOUBLE_EQ(back.size, 100.0);
    EXPECT_NEAR(back.angle, 7.0 - kGridTwoPi, 1e-12);
    EXPECT_DOUBLE_EQ(back.offset_x, 0.0);
    EXPECT_EQ(back.opacity, kGridOpacityMax);
    EXPECT_EQ(back.levels, 0);

    RIFF_Layout_Grid q = layout_grid_record(l);
    q.shorts[0] = 30000, q.shorts[1] = -1;
    q.measures[0] = 1e9, q.measures[4] = -1.0;
    const LayoutGridParam lb = layout_grid_from_record(q);
    EXPECT_EQ(lb.vertical_divisions, kLayoutDivisionsMax);
    EXPECT_EQ(lb.horizontal_divisions, 0);
    EXPECT_DOUBLE_EQ(lb.vertical_size, kGridSizeMax);
    EXPECT_NEAR(lb.angle, kGridTwoPi - 1.0, 1e-12);
}
