#include <gtest/gtest.h>

#include <vector>

#include "painting-aids/grids/CompositionGridDrawing.h"

namespace {

struct Segment {
    double x0, y0, x1, y1;
    unsigned long colour;
    long opacity;
};

void keep(void* context, long* a, long* b, unsigned long colour, long opacity) {
    static_cast<std::vector<Segment>*>(context)->push_back(
        {a[0] / 65536.0, a[1] / 65536.0, b[0] / 65536.0, b[1] / 65536.0, colour, opacity});
}

std::vector<Segment> golden(const GoldenGridParam& g, short w, short h) {
    std::vector<Segment> out;
    draw_golden_grid(g, w, h, &out, keep);
    return out;
}
std::vector<Segment> layout(const LayoutGridParam& g, short w, short h) {
    std::vector<Segment> out;
    draw_layout_grid(g, w, h, &out, keep);
    return out;
}

}  // namespace

TEST(CompositionGridDrawing, TheLayoutGridsDivisionsAreItsLines) {
    LayoutGridParam g;
    EXPECT_TRUE(layout(g, 300, 300).empty());  // hidden
    g.shown = 1;
    g.horizontal_on = 0;
    const std::vector<Segment> v = layout(g, 300, 300);
    ASSERT_EQ(v.size(), 4u);  // three columns: both sides and the thirds
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(v[size_t(i)].x0, 100.0 * i);
        EXPECT_EQ(v[size_t(i)].colour, 0x45398Cu);
        EXPECT_EQ(v[size_t(i)].opacity, 65536);
    }
    // A division count of 0 draws no line in that direction.
    g.horizontal_on = 1;
    g.vertical_divisions = 0;
    g.horizontal_divisions = 2;
    const std::vector<Segment> h = layout(g, 300, 300);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_DOUBLE_EQ(h[1].y0, 150.0);
    EXPECT_EQ(h[1].colour, 0x016F3Eu);
}

TEST(CompositionGridDrawing, TheGoldenRectangleFitsAndIsCutIntoSquares) {
    GoldenGridParam g;
    g.shown = 1;
    g.spiral_on = g.axis_on = 0;
    g.levels = 1;
    g.orientation = 0;
    const std::vector<Segment> s = golden(g, 1000, 1000);
    // The outline and one dividing line: a landscape rectangle 1000 wide, 618 high, centred.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_DOUBLE_EQ(s[0].y0, 191.0);
    EXPECT_DOUBLE_EQ(s[1].y0, 809.0);
    EXPECT_DOUBLE_EQ(s[4].x0, 382.0);  // X1 = X0 + round(h / φ)
    EXPECT_EQ(s[0].opacity, 75 * 65536 / 100);

    // A grid of 5 pixels or narrower shows its outline and axes only.
    g.axis_on = g.spiral_on = 1;
    g.levels = 15;
    g.size = 1.0;
    EXPECT_EQ(golden(g, 400, 300).size(), 7u);

    // The spiral: one quarter circle of small segments a level, within the levels asked.
    g.size = 100;
    g.grid_on = g.axis_on = 0;
    g.levels = 3;
    const std::vector<Segment> spiral = golden(g, 1000, 618);
    EXPECT_EQ(spiral.size(), 3u * 157u);
    for (const Segment& seg : spiral) EXPECT_EQ(seg.colour, 0x02993Cu);
}
