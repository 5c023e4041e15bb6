// The grid as Grid Paper paints it: line widths from the thickness, lines found left of the
// rectangle, dots, and records that would give no grid.
#include "painting-aids/grids/GridRendering.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kLine = 0x00102030, kPaper = 0x00FFFFFF;

grid_def Grid(SInt16 kind, float spacing, float thickness) {
    grid_def g;
    g.kind = kind;
    g.spacing_x = g.spacing_y = spacing;
    g.thickness = thickness;
    g.line_color = kLine;
    g.background_color = kPaper;
    return g;
}

// One row of the picture as '#' for line and '.' for paper.
std::string Row(const grid_def& g, Rect r, int row) {
    const int w = r.right - r.left;
    std::vector<UInt32> px(size_t(w) * (r.bottom - r.top), 0xDEADBEEF);
    render_grid_def(&g, px.data(), &r);
    std::string out;
    for (int x = 0; x < w; ++x) {
        const UInt32 p = px[size_t(row) * w + x];
        out += p == kLine ? '#' : p == kPaper ? '.' : '?';
    }
    return out;
}

}  // namespace

TEST(GridRendering, TheThicknessRoundsToWholePixelsAndTheLinesCentreOnTheirPlace) {
    struct Case {
        float thickness;
        const char* row;
    } cases[] = {
        // Lines at x 0, 10 and 20 start half the thickness to their left.
        {1.0f, ".........#.........#"},
        {1.5f, ".........#.........#"},  // still one pixel wide
        {1.6f, "#........##........#"},  // two
        {3.0f, "#.......###.......##"},
    };
    for (const Case& c : cases) {
        grid_def g = Grid(2, 10, c.thickness);
        EXPECT_EQ(Row(g, Rect{0, 0, 2, 20}, 1), c.row) << c.thickness;
    }
}

TEST(GridRendering, ANegativeOriginStartsLeftOfTheRectangleAndClips) {
    grid_def g = Grid(2, 10, 4);
    g.origin_x = -3;
    // Lines at -3, 7, 17 less half the thickness: columns -5..-2, 5..8, 15..18.
    EXPECT_EQ(Row(g, Rect{0, 0, 1, 20}, 0), ".....####......####.");
    // The same lines seen from a rectangle further right.
    EXPECT_EQ(Row(g, Rect{0, 10, 1, 20}, 0), ".....####.");
}

TEST(GridRendering, KindsDotsAndTheTransparentBackground) {
    grid_def g = Grid(3, 5, 1);
    EXPECT_EQ(Row(g, Rect{0, 0, 10, 8}, 4), "########");  // horizontal line at y 5 → row 4
    EXPECT_EQ(Row(g, Rect{0, 0, 10, 8}, 2), "........");
    g.kind = 4;
    EXPECT_EQ(Row(g, Rect{0, 0, 10, 12}, 4), "....#....#..");
    EXPECT_EQ(Row(g, Rect{0, 0, 10, 12}, 2), "............");
    g.kind = 7;  // an unknown kind: the background only
    EXPECT_EQ(Row(g, Rect{0, 0, 10, 12}, 4), "............");
    g.kind = 1;
    g.transparent_background = 1;
    EXPECT_EQ(Row(g, Rect{0, 0, 10, 12}, 2), "????#????#??");
}

TEST(GridRendering, ASpacingThatIsNoPositiveNumberDrawsNoLines) {
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        grid_def g = Grid(1, bad, 1);
        EXPECT_EQ(Row(g, Rect{0, 0, 3, 12}, 1), "............") << bad;
    }
    // A rectangle without area writes nothing.
    grid_def g = Grid(1, 10, 1);
    UInt32 untouched = 7;
    const Rect empty{5, 5, 5, 9};
    render_grid_def(&g, &untouched, &empty);
    EXPECT_EQ(untouched, 7u);
}
