#include "tools/shapes/PointTools.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "tests/tools/shapes/ShapeToolFixture.h"

namespace {

using namespace shape_maker;

class PointTools : public ShapeToolTest {
protected:
    std::vector<shape*> Shapes() {
        std::vector<shape*> out;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            out.push_back(static_cast<shape*>(cruiser::FromLink(q)));
        return out;
    }
    std::vector<BPoint> Anchors(const shape* s) {
        std::vector<BPoint> out;
        for (short i = 0; i < s->count; ++i) out.push_back(shape_points(s)[i].anchor);
        return out;
    }
    void Select(shape* s, std::initializer_list<short> points) {
        for (short i : points) shape_points(s)[i].flags |= kCPSelected;
    }
};

// Cutting a closed rectangle at its second anchor opens it there: five points from that corner
// round to it again, unfilled; an open path cut inside a segment becomes two open shapes that
// share the new anchor. Each cut is one undo step.
TEST_F(PointTools, ScissorsOpenAClosedPathAndSplitAnOpenOne) {
    shape* r = Add(Polygon({{20, 20}, {120, 20}, {120, 80}, {20, 80}}));
    r->flags |= kShapeFilled;
    ASSERT_TRUE(scissors_click(doc, Px(121, 21)));
    ASSERT_EQ(r->count, 5);
    EXPECT_TRUE(r->flags & kShapeOpen);
    EXPECT_FALSE(r->flags & kShapeFilled);
    EXPECT_TRUE(Same(shape_points(r)[0].anchor, Px(120, 20)));
    EXPECT_TRUE(Same(shape_points(r)[4].anchor, Px(120, 20)));
    EXPECT_EQ(shape_points(r)[4].flags & kCPSegmentKind, 0);
    undo(false);
    EXPECT_EQ(r->count, 4);
    EXPECT_FALSE(r->flags & kShapeOpen);

    remqueue(&r->link);
    dispose_cruiser(r);
    shape* o = Add(Polygon({{20, 150}, {100, 150}, {180, 150}}, true));
    EXPECT_FALSE(scissors_click(doc, Px(20, 150)));  // an open path's end is no cut
    ASSERT_TRUE(scissors_click(doc, Px(140, 150)));
    const std::vector<shape*> pieces = Shapes();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], o);
    ASSERT_EQ(o->count, 3);
    ASSERT_EQ(pieces[1]->count, 2);
    EXPECT_TRUE(pieces[1]->flags & kShapeOpen);
    EXPECT_TRUE(Near(shape_points(o)[2].anchor, Px(140, 150), 0x100));
    EXPECT_TRUE(Same(shape_points(o)[2].anchor, shape_points(pieces[1])[0].anchor));
    undo(false);
    EXPECT_EQ(Shapes().size(), 1u);
    EXPECT_EQ(o->count, 3);
}

// Adding a point splits the segment where clicked and leaves the new anchor selected; removing
// it puts the outline back; a click on nothing changes nothing.
TEST_F(PointTools, AddAndRemoveChangeTheAnchors) {
    shape* s = Add(Polygon({{20, 20}, {120, 20}, {120, 80}}));
    EXPECT_FALSE(control_point_add(doc, Px(60, 60)));
    ASSERT_TRUE(control_point_add(doc, Px(70, 20)));
    ASSERT_EQ(s->count, 4);
    EXPECT_TRUE(Near(shape_points(s)[1].anchor, Px(70, 20), 0x100));
    EXPECT_TRUE(shape_points(s)[1].flags & kCPSelected);
    EXPECT_FALSE(control_point_add(doc, Px(70, 20)));  // an anchor is there now
    ASSERT_TRUE(control_point_sub(doc, Px(120, 80)));
    EXPECT_EQ(s->count, 3);
    undo(false);
    EXPECT_EQ(s->count, 4);
    undo(false);
    EXPECT_EQ(s->count, 3);
}

// Deleting joins the neighbours, keeping the outer handles; with sever a closed path opens at
// the gap, two gaps make two shapes; deleting every point deletes the shape, undoably.
TEST_F(PointTools, DeletingJoinsOrSevers) {
    shape* open = Add(FromRecords({{0, Px(10, 10), Px(20, 0), Px(30, 0), {0, 0, 0}},
                                   {0, Px(40, 10), Px(50, 20), Px(60, 20), {0, 0, 0}},
                                   {0, Px(70, 10), Px(70, 10), Px(70, 10), {0, 0, 0}}},
                                  true));
    Select(open, {1});
    kill_control_points(false);
    ASSERT_EQ(open->count, 2);
    EXPECT_TRUE(Same(shape_points(open)[0].c1, Px(20, 0)));
    EXPECT_TRUE(Same(shape_points(open)[0].c2, Px(60, 20)));
    undo(false);
    ASSERT_EQ(open->count, 3);
    remqueue(&open->link);
    dispose_cruiser(open);

    shape* ring = Add(Polygon({{20, 20}, {120, 20}, {120, 120}, {20, 120}, {10, 70}}));
    Select(ring, {1});
    kill_control_points(true);
    ASSERT_EQ(Shapes().size(), 1u);
    EXPECT_TRUE(ring->flags & kShapeOpen);
    const std::vector<BPoint> a = Anchors(ring);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_TRUE(Same(a[0], Px(120, 120)));
    EXPECT_TRUE(Same(a[3], Px(20, 20)));
    undo(false);
    ASSERT_EQ(ring->count, 5);
    EXPECT_FALSE(ring->flags & kShapeOpen);

    shape_points(ring)[1].flags &= ~kCPSelected;
    Select(ring, {0, 2});
    kill_control_points(true);
    const std::vector<shape*> two = Shapes();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->count + two[1]->count, 3);
    undo(false);
    ASSERT_EQ(Shapes().size(), 1u);

    for (short i = 0; i < ring->count; ++i) shape_points(ring)[i].flags |= kCPSelected;
    kill_control_points(false);
    EXPECT_TRUE(Shapes().empty());
    undo(false);
    ASSERT_EQ(Shapes().size(), 1u);
    EXPECT_EQ(Shapes()[0]->count, 5);
}

}  // namespace
