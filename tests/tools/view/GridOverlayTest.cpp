// The grids over a document view: which lines the grid record gives for a picture rectangle,
// and what a band of the window gets at zoom and rotation.
#include "tools/view/GridOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridSnapping.h"
#include "window/document/ViewFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

struct Line {
    double x0, y0, x1, y1;
    unsigned long colour;
};
std::vector<Line> gLines;

void note(void*, long* s, long* e, unsigned long colour, long width) {
    EXPECT_EQ(width, 0x10000);
    gLines.push_back({s[0] / 65536.0, s[1] / 65536.0, e[0] / 65536.0, e[1] / 65536.0, colour});
}

class GridOverlay : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        gLines.clear();
        global_grid_definition = grid_def{};
        grid_tracing = true;
    }
    void TearDown() override {
        global_grid_definition = grid_def{};
        grid_tracing = false;
        install_composition_grid_drawers({});
        ViewTest::TearDown();
    }
    static void Lines(const LmvrEditArea& a, Rect p) {
        gLines.clear();
        enumerate_grid_lines(a, nullptr, p, note, note);
    }
    static int Count(bool vertical) {
        int n = 0;
        for (const Line& l : gLines) n += (l.x0 == l.x1) == vertical && !(l.x0 == l.x1 && l.y0 == l.y1);
        return n;
    }
    static void View(LmvrEditArea* a, Fixed scale, double degrees) {
        canvas* c = a->GetCanvas();
        const double r = degrees * M_PI / 180.0;
        c->view_scale = scale;
        c->view_angle = Fixed(std::lround(r * 65536));
        c->view_matrix[0] = Fixed(std::lround(std::cos(r) * 65536));
        c->view_matrix[1] = Fixed(std::lround(std::sin(r) * 65536));
        c->view_matrix[2] = -c->view_matrix[1];
        c->view_matrix[3] = c->view_matrix[0];
        a->set_view_transform_inval(false);
    }
    // The band of the whole edit rectangle drawn with the grid alone over white.
    static std::vector<UInt32> Band(const LmvrEditArea& a, Rect& band) {
        band = Rect{0, 0, 400, 600};
        std::vector<UInt32> px(400 * 600, 0x00FFFFFF);
        render_grid(a, px.data(), band);
        return px;
    }
};

}  // namespace

TEST_F(GridOverlay, TheKindsGiveTheirLinesFromTheFirstAtOrBeforeTheRectangle) {
    Shown& s = Show(300, 200);
    grid_def& g = global_grid_definition;
    g.spacing_x = g.spacing_y = 50;
    struct Case {
        SInt16 kind;
        int horizontal, vertical, dots;
    } cases[] = {{1, 4, 6, 0}, {2, 0, 6, 0}, {3, 4, 0, 0}, {4, 0, 0, 24}, {5, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        g.kind = c.kind;
        Lines(*s.area, Rect{0, 0, 200, 300});
        EXPECT_EQ(Count(false), c.horizontal) << c.kind;
        EXPECT_EQ(Count(true), c.vertical) << c.kind;
        EXPECT_EQ(int(gLines.size()), c.horizontal + c.vertical + c.dots) << c.kind;
    }
    // An origin right of the rectangle still has lines to its left, the first before the edge.
    g.kind = 2;
    g.origin_x = 130;
    Lines(*s.area, Rect{0, 0, 200, 300});
    ASSERT_EQ(Count(true), 7);
    EXPECT_NEAR(gLines.front().x0, -20, 1e-4);
    EXPECT_EQ(gLines.front().y0, 0);
    EXPECT_EQ(gLines.front().y1, 200);
    EXPECT_EQ(gLines.back().x0, 280);
    // Nothing while the overlay is off.
    grid_tracing = false;
    Lines(*s.area, Rect{0, 0, 200, 300});
    EXPECT_TRUE(gLines.empty());
}

TEST_F(GridOverlay, ASpacingThatIsNoPositiveNumberDrawsNoRegularGrid) {
    Shown& s = Show(300, 200);
    for (float bad : {0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), 1e-9f}) {
        global_grid_definition.spacing_x = bad;
        global_grid_definition.spacing_y = bad;
        Lines(*s.area, Rect{0, 0, 200, 300});
        EXPECT_TRUE(gLines.empty()) << bad;
    }
}

TEST_F(GridOverlay, TheBandGetsTheLinesWhereTheViewPutsThem) {
    Shown& s = Show(300, 200);  // at 100 % the picture's corner is window (150, 100)
    global_grid_definition.spacing_x = global_grid_definition.spacing_y = 50;
    global_grid_definition.line_color = 0x00FF0000;
    Rect band;
    std::vector<UInt32> px = Band(*s.area, band);
    auto at = [&](int h, int v) { return px[size_t(v) * 600 + h] & 0x00FFFFFF; };
    EXPECT_NE(at(200, 125), 0x00FFFFFFu);  // picture x 50
    EXPECT_NE(at(175, 150), 0x00FFFFFFu);  // picture y 50
    EXPECT_EQ(at(175, 125), 0x00FFFFFFu);  // inside a cell
    EXPECT_EQ(at(100, 150), 0x00FFFFFFu);  // the grey surround gets no grid
    // Twice the size: the picture's x 50 is 100 window pixels from its corner.
    View(s.area, 0x20000, 0);
    px = Band(*s.area, band);
    Point w{0, 0};
    Point p{0, 50};
    s.area->picture_point_to_window_point(&p, &w);
    EXPECT_NE(at(w.h, 200), 0x00FFFFFFu);
    EXPECT_EQ(at(w.h + 50, 200 + 1), 0x00FFFFFFu);
    // Turned a quarter: the horizontal lines run down the window.
    global_grid_definition.kind = 3;
    View(s.area, 0x10000, 90);
    px = Band(*s.area, band);
    p = Point{50, 100};
    s.area->picture_point_to_window_point(&p, &w);
    int marked = 0;
    for (int v = 0; v < 400; ++v) marked += at(w.h, v) != 0x00FFFFFFu;
    EXPECT_GT(marked, 250);  // a whole picture width of one column
    int across = 0;
    for (int h = 0; h < 600; ++h) across += at(h, w.v + 3) != 0x00FFFFFFu;
    EXPECT_LT(across, 10);
}

TEST_F(GridOverlay, ADotIsAOnePixelSegment) {
    Shown& s = Show(300, 200);
    global_grid_definition.kind = 4;
    global_grid_definition.spacing_x = global_grid_definition.spacing_y = 100;
    Rect band;
    const std::vector<UInt32> px = Band(*s.area, band);
    int marked = 0;
    for (UInt32 p : px) marked += (p & 0x00FFFFFF) != 0x00FFFFFF;
    EXPECT_GT(marked, 0);
    EXPECT_LE(marked, 6 * 4);  // six dots, none more than a couple of pixels
}

TEST_F(GridOverlay, ThePerspectiveGridPlacesItsHandlesAndTakesASpacingOfNoneAsTen) {
    Shown& s = Show(400, 200);
    grid_def& g = global_grid_definition;
    g.perspective_shown = 1;
    g.spacing = 0;
    Lines(*s.area, Rect{0, 0, 200, 400});
    EXPECT_EQ(g.spacing, 10);  // and stays so
    EXPECT_EQ(g.reset_position, 0);
    EXPECT_EQ(g.point1_a, 50);   // horizon a quarter down
    EXPECT_EQ(g.point1_b, 100);  // vanishing point a quarter across
    EXPECT_EQ(g.point2_a, 150);
    EXPECT_EQ(g.point2_b, 300);
    ASSERT_FALSE(gLines.empty());
    bool ground = false, wall = false;
    for (const Line& l : gLines) {
        ground |= l.colour == g.horizontal_color;
        wall |= l.colour == g.vertical_color;
    }
    EXPECT_TRUE(ground);
    EXPECT_TRUE(wall);
    // The ground's first row lies on the wall line.
    EXPECT_EQ(gLines.front().y0, 150);
    // Neither family shown: nothing but the horizon, which is off.
    g.show_horizontal = g.show_vertical = 0;
    Lines(*s.area, Rect{0, 0, 200, 400});
    EXPECT_TRUE(gLines.empty());
    g.drawing_option = 1;
    Lines(*s.area, Rect{0, 0, 200, 400});
    EXPECT_EQ(gLines.size(), 3u);  // the horizon, its tick and the wall line
    // Drawn into the band: the horizon's row, a quarter down the picture, in its colour.
    g.horizontal_color = 0x000000FF;
    Rect band;
    const std::vector<UInt32> px = Band(*s.area, band);
    Point w{0, 0};
    Point p{50, 200};
    s.area->picture_point_to_window_point(&p, &w);
    int blue = 0;
    for (int v = w.v - 1; v <= w.v; ++v) blue += (px[size_t(v) * 600 + w.h] & 0xFF) > 0x80 && (px[size_t(v) * 600 + w.h] >> 16 & 0xFF) < 0xC0;
    EXPECT_GE(blue, 1);
}

// A band beside the picture, in the grey surround: the perspective grid's horizon runs across
// the whole view and is drawn there, the regular grid stays inside the picture.
TEST_F(GridOverlay, TheHorizonIsDrawnBesideThePicture) {
    Shown& s = Show(400, 200);  // at 100 % the picture's corner is window (100, 100)
    grid_def& g = global_grid_definition;
    g.spacing_x = g.spacing_y = 50;
    g.line_color = g.horizontal_color = g.vertical_color = 0x000000FF;
    Point w{0, 0};
    const Point p{50, 0};  // the horizon's row, which the handles' reset puts a quarter down
    s.area->picture_point_to_window_point(&p, &w);
    struct Case {
        const char* what;
        UInt8 perspective, horizon;
        bool drawn;
    } cases[] = {{"horizon", 1, 1, true}, {"regular grid", 0, 0, false}};
    for (const Case& c : cases) {
        g.perspective_shown = c.perspective;
        g.drawing_option = c.horizon;
        g.show_horizontal = g.show_vertical = 0;
        g.reset_position = 1;
        Rect band{0, 0, 400, 90};
        std::vector<UInt32> px(400 * 90, 0x00FFFFFF);
        render_grid(*s.area, px.data(), band);
        int marked = 0;
        for (UInt32 v : px) marked += (v & 0x00FFFFFF) != 0x00FFFFFF;
        if (c.drawn) {
            EXPECT_GE(marked, 80) << c.what;  // the band's width of one row
            const bool on_row = (px[size_t(w.v) * 90 + 45] & 0x00FFFFFF) != 0x00FFFFFF ||
                                (px[size_t(w.v - 1) * 90 + 45] & 0x00FFFFFF) != 0x00FFFFFF;
            EXPECT_TRUE(on_row) << c.what;
        } else {
            EXPECT_EQ(marked, 0) << c.what;
        }
    }
}

TEST_F(GridOverlay, TheCompositionGridsAreDrawnWithTheOverlayOff) {
    Shown& s = Show(300, 200);
    grid_tracing = false;
    static int drawn;
    drawn = 0;
    CompositionGridDrawers d;
    d.draw_layout_grid = [](const LmvrEditArea&, void*, GridLineProc) { ++drawn; };
    install_composition_grid_drawers(d);
    Lines(*s.area, Rect{0, 0, 200, 300});
    EXPECT_EQ(drawn, 1);
}
