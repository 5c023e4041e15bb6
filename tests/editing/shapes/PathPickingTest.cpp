#include "editing/shapes/PathPicking.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

using namespace shape_maker;

class PathPicking : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(200, 200, 0x00FFFFFF);
        doc->view_scale = 0x10000;
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    shape* Add(shape* s) {
        shape_bounds(s);
        doc->AppendChild(s);
        return s;
    }
    canvas* doc = nullptr;
};

TEST_F(PathPicking, HotSpotsReachFiveScreenPixels) {
    const BPoint anchor = Px(20, 20);
    EXPECT_TRUE(shape_pt_in_hotspot(doc, Px(24, 24), anchor));
    EXPECT_TRUE(shape_pt_in_hotspot(doc, Px(16, 16), anchor));
    EXPECT_FALSE(shape_pt_in_hotspot(doc, Px(25, 20), anchor));
    EXPECT_FALSE(shape_pt_in_hotspot(doc, Px(20, 15), anchor));
    doc->view_scale = 0x20000;  // 200 %: a screen pixel is half a picture pixel
    EXPECT_TRUE(shape_pt_in_hotspot(doc, Px(22, 22), anchor));
    EXPECT_FALSE(shape_pt_in_hotspot(doc, Px(22.5, 20), anchor));
}

// Anchors of the topmost shape first; handles only of selected segments; hidden and locked
// shapes never.
TEST_F(PathPicking, TheHitTestFindsAnchorsAndSelectedHandlesFromTheTop) {
    shape* below = Add(Oval(50, 50, 20, 20));
    shape* above = Add(Oval(52, 50, 20, 20));
    ASSERT_TRUE(vpi_hit_test(doc, Px(71, 51)));
    EXPECT_EQ(vpi_shape, above);
    EXPECT_EQ(vpi_cp_index, 0);
    EXPECT_EQ(vpi_point_code, kHitAnchor);

    // The first handle of the first point of the lower oval lies at (70, 61.05).
    const BPoint handle = Px(70, 61);
    EXPECT_FALSE(vpi_hit_test(doc, handle));
    shape_points(below)[0].flags |= kCPSegmentSelected;
    ASSERT_TRUE(vpi_hit_test(doc, handle));
    EXPECT_EQ(vpi_shape, below);
    EXPECT_EQ(vpi_point_code, kHitFirstControl);
    ASSERT_TRUE(vpi_hit_test(doc, Px(61, 70)));
    EXPECT_EQ(vpi_point_code, kHitSecondControl);

    above->flags |= kCruiserHidden;
    ASSERT_TRUE(vpi_hit_test(doc, Px(71, 51)));
    EXPECT_EQ(vpi_shape, below);
    below->flags |= kCruiserLocked;
    EXPECT_FALSE(vpi_hit_test(doc, Px(71, 51)));

    clear_all_selected_bits(doc);
    EXPECT_FALSE(shape_points(below)[0].flags & kCPSegmentSelected);
}

// A long straight segment is picked within one picture pixel of it, with the parameter in
// proportion along it; a hidden shape is never picked.
TEST_F(PathPicking, PathsArePickedWithTheirSegmentAndParameter) {
    shape* line = Add(Polygon({{10, 100}, {110, 100}, {110, 150}}, true));
    cruiser* layer = nullptr;
    short index = -1;
    Fixed t = 0;
    shape* holder = nullptr;
    ASSERT_TRUE(rt_pick_path(doc, Px(50, 100.9), 2 << 16, &layer, &index, &t, &holder));
    EXPECT_EQ(layer, line);
    EXPECT_EQ(holder, line);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(t, 0.4 * 65536, 16);
    ASSERT_TRUE(rt_pick_path(doc, Px(110.5, 140), 2 << 16, &layer, &index, &t, &holder));
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(t, 0.8 * 65536, 16);
    EXPECT_FALSE(rt_pick_path(doc, Px(50, 101.1), 2 << 16, &layer, &index, &t, &holder));
    EXPECT_FALSE(rt_pick_path(doc, Px(50, 130), 2 << 16, &layer, &index, &t, &holder));
    line->flags |= kCruiserHidden;
    EXPECT_FALSE(rt_pick_path(doc, Px(50, 100.5), 2 << 16, &layer, &index, &t, &holder));
    EXPECT_TRUE(rt_pick_p_shape(line, Px(50, 100.5), 2 << 16));
}

// With a pick distance installed a path is picked that far from its outline, in window pixels
// at the document's view scale, and no farther.
TEST_F(PathPicking, ThePickDistanceSetsHowFarFromItsOutlineAPathIsPicked) {
    Add(Polygon({{10, 100}, {110, 100}, {110, 150}}, true));
    canvas* kept = canvas::main_buffer;
    canvas::main_buffer = doc;
    static Fixed distance = 0;
    install_shape_pick_distance([] { return distance; });
    const Fixed pixel = doc->view_scale > 0 ? doc->_one_pixel() : Fixed(1 << 16);
    const struct {
        Fixed distance;
        double away;  // window pixels below the outline
        bool picked;
    } cases[] = {{0, 0.9, true}, {0, 3, false}, {6 << 16, 5.5, true}, {6 << 16, 6.5, false}, {20 << 16, 19, true}};
    for (const auto& c : cases) {
        distance = c.distance;
        cruiser* layer = nullptr;
        const double y = 100 + c.away * pixel / 65536.0;
        EXPECT_EQ(rt_pick_path(doc, Px(50, y), 2 << 16, &layer, nullptr, nullptr, nullptr), c.picked)
            << (c.distance >> 16) << " pixels, " << c.away << " away";
    }
    install_shape_pick_distance(nullptr);
    canvas::main_buffer = kept;
}

}  // namespace
