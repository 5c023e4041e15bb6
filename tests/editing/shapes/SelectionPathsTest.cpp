#include "editing/shapes/SelectionPaths.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

using namespace shape_maker;

class SelectionPaths : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(100, 100, 0x00FFFFFF);
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    canvas* doc = nullptr;
};

// The selected points of every shape, members and groups included, are named and put back.
TEST_F(SelectionPaths, SelectedPointsAreNamedAndPutBack) {
    EXPECT_EQ(create_full_selection_path(doc), "~");
    shape* first = Polygon({{1, 1}, {9, 1}, {9, 9}});
    doc->AppendChild(first);
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
    doc->AppendChild(group);
    shape* inner = WithMember(Oval(50, 50, 20, 20), Oval(50, 50, 5, 5));
    insqueue(group->children.previous, &inner->link);
    shape_points(first)[1].flags |= kCPSelected;
    first->selected = 1;
    shape* member = member_shape(inner->members.next);
    shape_points(member)[2].flags |= kCPSelected | kCPSegmentSelected;
    const std::string path = create_full_selection_path(doc);
    EXPECT_EQ(path, "(0{010},1*(0*[0*{0030}]))~");

    shape_points(first)[0].flags |= kCPSelected;
    ASSERT_TRUE(interpret_full_selection_path(doc, path));
    EXPECT_EQ(create_full_selection_path(doc), path);
    EXPECT_FALSE(shape_points(first)[0].flags & kCPSelected);
    for (const char* bad : {"(5)~", "(0{0101})~", "(0{01x})~", "(0", "(1*(0*[3]))~", "(0)~x"})
        EXPECT_FALSE(interpret_full_selection_path(doc, bad)) << bad;
    EXPECT_TRUE(interpret_full_selection_path(doc, "~"));
    EXPECT_EQ(create_full_selection_path(doc), "~");
}

}  // namespace
