/*
 * Checks moving, reversing and transforming outlines against values worked out by hand in whole
 * pixels. Outlines hold one record more than they have points, a closing copy of the first, so
 * tests that edit handles refresh it before the call and look at it afterwards. Compound members
 * and groups are included, because an operation on the outer object has to reach the shapes
 * inside. The last test runs a transform inside an undo record and goes back and forth through it.
 */
#include <gtest/gtest.h>

#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

using namespace shape_maker;

// Exact equality without a tolerance, which suits fixed-point values moved by whole pixels or
// doubled.
bool Same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

TEST(ShapeGeometry, TranslationMovesEveryPointOnceWithTheClosingCopyAndTheBounds) {
    shape* s = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    shape* hole = Polygon({{2, 2}, {4, 2}, {4, 4}});
    // Inserting after the queue's last link appends the hole as a member of s.
    insqueue(s->members.previous, &hole->link);
    // Gives fixed_bounds a real starting value; the checks at the end compare against it.
    shape_bounds(s);
    // Handles off their anchors, so that a point moved twice would show.
    control_point* cp = shape_points(s);
    cp[1].c1 = Px(12, 3);
    cp[1].c2 = Px(11, 8);
    refresh_closing_record(s);
    const control_point before[2] = {cp[0], cp[1]};
    const BPoint holeAnchor = shape_points(hole)[0].anchor;
    const Bounds b = s->fixed_bounds;
    // The handle at (12, 3) must arrive at (22, -2); a second move would put it at (32, -7).
    translate_shape(s, Px(10, -5));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(
            Same(cp[i].anchor, {before[i].anchor.x + 10 * kOne, before[i].anchor.y - 5 * kOne}));
        EXPECT_TRUE(Same(cp[i].c1, {before[i].c1.x + 10 * kOne, before[i].c1.y - 5 * kOne}));
        EXPECT_TRUE(Same(cp[i].c2, {before[i].c2.x + 10 * kOne, before[i].c2.y - 5 * kOne}));
    }
    // Record 4 is the closing copy. It has to equal record 0 after the move, neither left behind
    // nor moved twice.
    EXPECT_TRUE(Same(cp[4].anchor, cp[0].anchor));
    EXPECT_TRUE(Same(cp[4].c2, cp[0].c2));
    EXPECT_TRUE(
        Same(shape_points(hole)[0].anchor, {holeAnchor.x + 10 * kOne, holeAnchor.y - 5 * kOne}));
    EXPECT_EQ(s->fixed_bounds.min_x, b.min_x + 10 * kOne);
    EXPECT_EQ(s->fixed_bounds.max_y, b.max_y - 5 * kOne);
    dispose_cruiser(s);
}

// A record's c1 and c2 shape the segment that leaves its anchor. Running backwards, a segment
// therefore belongs to the anchor it used to end at, and its two handles change places.
TEST(ShapeGeometry, AReversedTriangleRunsBackWithItsHandlesSwapped) {
    shape* s = Polygon({{0, 0}, {10, 0}, {5, 8}});
    control_point* cp = shape_points(s);
    // A -> B, B -> C and C -> A with handles of their own.
    cp[0].c1 = Px(3, -1), cp[0].c2 = Px(7, -1);
    cp[1].c1 = Px(10, 3), cp[1].c2 = Px(8, 6);
    cp[2].c1 = Px(3, 7), cp[2].c2 = Px(0, 3);
    refresh_closing_record(s);
    // Copies, because reverse_boundary rewrites the records in place.
    const control_point A = cp[0], B = cp[1], C = cp[2];
    reverse_boundary(s);
    EXPECT_TRUE(Same(cp[0].anchor, C.anchor));
    EXPECT_TRUE(Same(cp[1].anchor, B.anchor));
    EXPECT_TRUE(Same(cp[2].anchor, A.anchor));
    // C -> B carries the old B -> C handles swapped, B -> A the old A -> B, A -> C the old C -> A.
    EXPECT_TRUE(Same(cp[0].c1, B.c2) && Same(cp[0].c2, B.c1));
    EXPECT_TRUE(Same(cp[1].c1, A.c2) && Same(cp[1].c2, A.c1));
    EXPECT_TRUE(Same(cp[2].c1, C.c2) && Same(cp[2].c2, C.c1));
    EXPECT_TRUE(Same(cp[3].anchor, cp[0].anchor));
    reverse_boundary(s);
    EXPECT_TRUE(Same(cp[1].c1, B.c1) && Same(cp[1].c2, B.c2)) << "twice is the original";
    dispose_cruiser(s);
}

TEST(ShapeGeometry, ATransformReachesEveryShapeOfAGroupAndKeepsBoundsCurrent) {
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8());
    ASSERT_NE(g, nullptr);
    g->kind = kCruiserGroup;
    shape* a = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    shape* b = Oval(20, 20, 5, 3);
    shape* inner = Polygon({{2, 2}, {4, 2}, {4, 4}});
    // The triangle hangs below a, two levels under the group, so the transform has to descend into
    // members as well as children.
    insqueue(a->members.previous, &inner->link);
    g->AppendChild(a);
    g->AppendChild(b);
    // Doubles every coordinate.
    auto twice = +[](void* calls, BPoint* p) {
        ++*static_cast<int*>(calls);
        p->x *= 2, p->y *= 2;
    };
    int calls = 0;
    transform_shape(g, twice, &calls);
    // Three points for each of 11 records, 33 calls. The closing copies are not passed to the
    // function; counting them would give 42.
    EXPECT_EQ(calls, 3 * (4 + 4 + 3));
    EXPECT_TRUE(Same(shape_points(a)[2].anchor, Px(20, 20)));
    EXPECT_TRUE(Same(shape_points(a)[4].anchor, shape_points(a)[0].anchor));
    EXPECT_TRUE(Same(shape_points(inner)[1].anchor, Px(8, 4)));
    // The oval's left edge is 20 - 5 = 15, doubled 30; its largest y is 20 + 3 = 23, doubled 46.
    EXPECT_EQ(b->fixed_bounds.min_x, 30 * kOne);
    EXPECT_EQ(b->fixed_bounds.max_y, 46 * kOne);
    // Not a group or a shape: nothing.
    transform_shape(nullptr, twice, &calls);
    dispose_cruiser(g);
}

class ShapeTransformUndo : public UndoTest {};

// The caller's record keeps every shape's outline, members included, and the group's bounds.
TEST_F(ShapeTransformUndo, ATransformedGroupComesBackWithUndoAndGoesAgainWithRedo) {
    canvas* doc = Doc(100, 100, 0x00FFFFFF);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8());
    ASSERT_NE(g, nullptr);
    g->kind = kCruiserGroup;
    shape* a = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    shape* inner = Polygon({{2, 2}, {4, 2}, {4, 4}});
    insqueue(a->members.previous, &inner->link);
    // Needed before compute_group_rect, which works from the members' bounds.
    shape_bounds(a);
    g->AppendChild(a);
    doc->AppendChild(g);
    compute_group_rect(g);
    const Rect before = g->bounds;
    auto twice = +[](void*, BPoint* p) { p->x *= 2, p->y *= 2; };
    // The record must be open before the transform, which adds what undo needs to it, and is
    // closed straight after.
    ASSERT_TRUE(init_operations_undo(1, doc));
    transform_shape(g, twice, nullptr);
    done_with_undo();
    EXPECT_EQ(g->bounds.right, 20);
    undo(false);
    EXPECT_TRUE(Same(shape_points(a)[2].anchor, Px(10, 10)));
    EXPECT_TRUE(Same(shape_points(a)[4].anchor, Px(0, 0)));
    // The member is looked up in the queue again instead of through inner, so the check does not
    // depend on undo keeping the same object.
    shape* back = static_cast<shape*>(cruiser::FromLink(a->members.next));
    EXPECT_TRUE(Same(shape_points(back)[1].anchor, Px(4, 2)));
    EXPECT_EQ(a->fixed_bounds.max_x, 10 * kOne);
    // The group's rectangle returns to 10 along with the outlines, without being computed again by
    // the test.
    EXPECT_EQ(g->bounds.right, before.right);
    redo();
    EXPECT_TRUE(Same(shape_points(a)[2].anchor, Px(20, 20)));
    back = static_cast<shape*>(cruiser::FromLink(a->members.next));
    EXPECT_TRUE(Same(shape_points(back)[1].anchor, Px(8, 4)));
    EXPECT_EQ(g->bounds.right, 20);
}

}  // namespace
