/*
 * Checks the outlines make_shape builds for rectangles and ovals, and the selection
 * shape_to_selection makes from them. The selection is read in two forms that have to agree: the
 * top byte of the document's pixels and the queue of paths on the document. The fixture starts
 * with a 20 by 20 picture at transparency 255, so nothing is selected until a shape is turned into
 * a selection.
 */
#include "editing/shapes/ShapeSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/DocumentFixture.h"
#include "editing/selection/FrisketRender.h"
#include "editing/shapes/ShapePoints.h"

namespace {

class ShapesToSelection : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        DocumentServices s{};
        // Writes a Pascal string: a length byte, then the text with no terminator. The %d takes
        // the shape's number, which gives "Rectangle 1" below.
        s.get_index_string = [](unsigned char* out, short list, short item) {
            const char* text = list == 25 && item == 2 ? "Rectangle %d" : "";
            out[0] = UInt8(std::strlen(text));
            std::memcpy(out + 1, text, out[0]);
        };
        install_document_services(&s);
        doc = Current(20, 20, 0xFF000000);
    }
    void TearDown() override {
        free_frisket_queue(&doc->friskets);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    // 0 means selected and 255 not selected. Get takes the row first, hence y before x.
    UInt8 Mask(int x, int y) { return UInt8(Get(doc->pd, y, x) >> 24); }
    canvas* doc = nullptr;
};

TEST_F(ShapesToSelection, RectanglesAndOvalsGetTheirOutlines) {
    const Rect r{0, 0, 100, 100};
    shape* rect = make_shape(doc, &r, kShapeRectangle, 4, -1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(std::string(rect->name), "Rectangle 1");
    const control_point* cp = shape_points(rect);
    const SInt32 corners[5][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cp[i].anchor.x, corners[i][0] << 16) << i;
        EXPECT_EQ(cp[i].anchor.y, corners[i][1] << 16) << i;
    }
    // The fifth record repeats the first corner, so its c2 lies on the second corner, (0, 100).
    EXPECT_EQ(cp[4].c2.y, 100 << 16);
    dispose_cruiser(rect);

    shape* oval = make_shape(doc, &r, kShapeOval, 4, -1);
    cp = shape_points(oval);
    EXPECT_EQ(cp[0].anchor.x, 50 << 16);
    EXPECT_EQ(cp[0].anchor.y, 100 << 16);
    // The weights add up to 65536, so this is a 16.16 point about 0.55 of the way from the middle,
    // 50, to the right edge, 100: roughly 77.6.
    EXPECT_EQ(cp[0].c1.x, 50 * 29374 + 100 * 36162);
    EXPECT_EQ(cp[0].c1.y, 100 << 16);
    EXPECT_EQ(doc->shape_name_counter, 2);
    dispose_cruiser(oval);
}

TEST_F(ShapesToSelection, ShapesReplaceAddToAndSubtractFromTheSelection) {
    const Rect square{2, 2, 12, 12}, hole{4, 4, 10, 10}, other{14, 14, 18, 18};
    ASSERT_TRUE(shape_to_selection(doc, make_shape(doc, &square, kShapeRectangle, 4, -1), 0,
                                   false, false));
    EXPECT_EQ(Mask(3, 3), 0);
    // The right edge is exclusive: a square from 2 to 12 selects column 11 but not column 12.
    EXPECT_EQ(Mask(12, 3), 255);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 1);
    // Mode 2 subtracts: the oval's middle goes back to 255 while the square around it stays at 0.
    // Mode 1 further down adds, and mode 0 replaces.
    ASSERT_TRUE(shape_to_selection(doc, make_shape(doc, &hole, kShapeOval, 4, -1), 2, false,
                                   false));
    EXPECT_EQ(Mask(7, 7), 255);
    EXPECT_EQ(Mask(3, 3), 0);
    ASSERT_TRUE(shape_to_selection(doc, make_shape(doc, &other, kShapeRectangle, 4, -1), 1,
                                   false, false));
    EXPECT_EQ(Mask(15, 15), 0);
    EXPECT_EQ(countqueue(&doc->friskets), 3);
    frisket* oval = frisket_of(doc->friskets.next->next);
    EXPECT_EQ(oval->shape_kind, kShapeOval);
    EXPECT_TRUE(oval->flags & kFrisketInverted);
    EXPECT_FALSE(oval->flags & kFrisketControlPoints);
    // The oval is kept as a flattened outline instead of control points, so it has far more points
    // than its few anchors.
    EXPECT_GT(oval->point_count, 8);
    ASSERT_TRUE(shape_to_selection(doc, make_shape(doc, &other, kShapeRectangle, 4, -1), 0,
                                   false, false));
    EXPECT_EQ(Mask(3, 3), 255);  // replaced
    EXPECT_EQ(countqueue(&doc->friskets), 1);
}

}  // namespace
