#include "tools/shapes/CurveDrawing.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/QDTestPort.h"

namespace {

using namespace shape_maker;

TEST(ShapeLineClipper, LinesAreCutAtTheBoundsAndLeftOutBeyondThem) {
    QDTestPort port(16, 8);
    reset_clip_state(Bounds{2 << 16, 0, 10 << 16, 7 << 16});
    clip_firstpoint(-5 << 16, 4 << 16);
    clip_nextpoint(20 << 16, 4 << 16);
    EXPECT_TRUE(clip_drew_anything());
    for (short h = 0; h < 16; ++h) EXPECT_EQ(port.at(h, 4), h >= 2 && h <= 10 ? 0u : 0xFFFFFFu) << h;

    reset_clip_state(Bounds{2 << 16, 0, 10 << 16, 7 << 16});
    clip_firstpoint(-5 << 16, 1 << 16);  // wholly to the left
    clip_nextpoint(1 << 16, 6 << 16);
    EXPECT_FALSE(clip_drew_anything());
    // From inside out through the bottom: the line stops on the edge.
    clip_firstpoint(5 << 16, 2 << 16);
    clip_nextpoint(5 << 16, 30 << 16);
    EXPECT_EQ(port.at(5, 7), 0u);
    EXPECT_EQ(port.at(5, 2), 0u);
}

class ShapeOverlay : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(40, 40, 0x00FFFFFF);
        const CFixedPoint2 zero{0, 0};
        const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
        doc->transforms.Init(&zero, &zero, 0x10000, unit);
        doc->view_scale = 0x10000;
        doc->image_rect = Rect{0, 0, 40, 40};
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    shape* Add(shape* s, UInt32 flags) {
        s->flags |= flags;
        s->stroke_width = 0;
        shape_bounds(s);
        doc->AppendChild(s);
        return s;
    }
    canvas* doc = nullptr;
};

// A selected shape shows its outline and markers; an unselected bare one its outline alone; an
// unselected filled one nothing.
TEST_F(ShapeOverlay, RedrawsShowSelectedShapesPointsAndBareShapesOutlines) {
    QDTestPort port(40, 40);
    shape* selected = Add(Polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}}), kShapeFilled);
    selected->selected = 1;
    shape_points(selected)[1].flags |= kCPSelected;
    Add(Polygon({{22, 22}, {32, 22}, {32, 32}, {22, 32}}), 0);
    Add(Polygon({{22, 2}, {32, 2}, {32, 12}, {22, 12}}), kShapeFilled);
    shapes_update(doc);
    EXPECT_EQ(port.at(10, 5), 0x6060FFu);  // the selected shape's outline
    // Markers span 4 x 4 pixels around the pixel's middle.
    EXPECT_EQ(port.at(4, 4), 0x6060FFu);   // its anchor's framed square
    EXPECT_EQ(port.at(6, 6), 0xFFFFFFu);   // erased inside the frame
    EXPECT_EQ(port.at(3, 3), 0xFFFFFFu);
    EXPECT_EQ(port.at(16, 6), 0xFF0000u);  // the selected anchor, painted
    EXPECT_EQ(port.at(27, 22), 0x6060FFu);  // the bare shape's outline
    EXPECT_EQ(port.at(21, 21), 0xFFFFFFu);  // without markers
    EXPECT_EQ(port.at(27, 2), 0xFFFFFFu);   // the filled shape draws nothing

    // In exclusive-or the same marker drawn twice is gone.
    const std::vector<UInt32> before = port.pixels();
    draw_hotspot(doc, Px(30, 30), kMarkSelectedAnchor, true);
    EXPECT_NE(port.pixels(), before);
    draw_hotspot(doc, Px(30, 30), kMarkSelectedAnchor, true);
    EXPECT_EQ(port.pixels(), before);
}

// Large markers from the preferences: the anchor square spans 7 x 7 pixels from the point, in the
// preferences' colours.
TEST_F(ShapeOverlay, LargeMarkersAndColoursComeFromThePreferences) {
    QDTestPort port(40, 40);
    install_shape_tool_prefs([] { return ShapeToolPrefs{kPrefsLargeMarkers, 0x00FF00, 0x0000FF, 0x00FFFF}; });
    draw_hotspot(doc, Px(20, 20), kMarkSelectedAnchor, false);
    draw_hotspot(doc, Px(10, 10), kMarkAnchor, false);
    install_shape_tool_prefs(nullptr);
    for (short d : {-3, 3}) EXPECT_EQ(port.at(20 + d, 20 + d), 0x00FFFFu) << d;
    EXPECT_EQ(port.at(24, 24), 0xFFFFFFu);
    EXPECT_EQ(port.at(16, 16), 0xFFFFFFu);
    EXPECT_EQ(port.at(7, 7), 0x0000FFu);  // the anchor's frame
    EXPECT_EQ(port.at(10, 10), 0xFFFFFFu);
}

// A shape's window rectangle holds its outline and handles with 4 pixels about them; a shape
// without points has none.
TEST_F(ShapeOverlay, AShapesRectangleHoldsItsHandles) {
    shape* s = Add(Polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}}), kShapeFilled);
    shape_points(s)[0].c1 = Px(25, 2);
    Rect r{0, 0, 0, 0};
    EXPECT_FALSE(bezier_shape_rect(doc, s, &r));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, -2);
    EXPECT_EQ(r.right, 29);
    EXPECT_EQ(r.bottom, 19);
    shape* empty = Add(allocate_shape(kShapeRectangle, 0), 0);
    EXPECT_TRUE(bezier_shape_rect(doc, empty, &r));
    EXPECT_EQ(r.right, 29);
}

}  // namespace
