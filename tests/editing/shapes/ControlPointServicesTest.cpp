/*
 * Builds small shapes with known control points and checks the services that scan, visit, select,
 * reverse, orient and copy them. Selection lives in flag bits on the points, so the tests set
 * those bits directly and then ask the services what they see. Shapes appended to the fixture's
 * canvas are left to it for disposal, while free-standing ones are disposed by the test that made
 * them. The scan reports through the global cp_scan, which the fixture resets before each test.
 */
#include "editing/shapes/ControlPointServices.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "document/DocumentFixture.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

using shape_maker::Polygon;
using shape_maker::Px;
using shape_maker::WithMember;

class ControlPoints : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(100, 100);
        cp_scan = {};
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    shape* Add(cruiser_group* g, shape* s) {
        g->AppendChild(s);
        return s;
    }
    // Sets the bits on the points alone and leaves the shape's own selected mark untouched, so the
    // two can disagree until cpss_proc is run.
    static void Select(shape* s, std::initializer_list<int> at, SInt32 bit = kCPSelected) {
        for (int i : at) shape_points(s)[i].flags |= bit;
    }
    canvas* doc = nullptr;
};

TEST_F(ControlPoints, TheScanCountsToFiveAndKeepsTheFirstFour) {
    shape* a = Add(doc, Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    shape* hole = Polygon({{2, 2}, {2, 8}, {8, 8}});
    shape* b = Add(doc, WithMember(Polygon({{0, 0}, {0, 10}, {10, 10}}), hole));
    Select(a, {1, 3});
    Select(hole, {0, 2});
    Select(b, {2});
    // Five points are selected: two in a, one in b and two in the hole. The count goes one past
    // the four slots that are filled, so it must not be used unchecked as a limit for indexing
    // them.
    control_point_scan(doc);
    EXPECT_EQ(cp_scan.count, 5);
    // The parent's own points before its member's.
    const std::vector<std::pair<shape*, short>> want{{a, 1}, {a, 3}, {b, 2}, {hole, 0}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(cp_scan.slots[i].s, want[i].first) << i;
        EXPECT_EQ(cp_scan.slots[i].index, want[i].second) << i;
    }
    // Visiting reaches all five, each shape bracketed by its callback.
    static std::vector<std::pair<shape*, int>> seen;
    seen.clear();
    // Entry is recorded as -1 and exit as -2. A member is visited after its parent's exit and not
    // nested inside it, which is why b closes before the hole opens.
    for_all_selected_cpts(
        doc, [](shape* s, short i) { seen.push_back({s, i}); },
        [](shape* s, bool before) { seen.push_back({s, before ? -1 : -2}); });
    const std::vector<std::pair<shape*, int>> order{{a, -1}, {a, 1}, {a, 3}, {a, -2},
                                                    {b, -1}, {b, 2}, {b, -2}, {hole, -1},
                                                    {hole, 0}, {hole, 2}, {hole, -2}};
    EXPECT_EQ(seen, order);
}

TEST_F(ControlPoints, SelectingAndDeselectingReachEveryShapeOfAGroup) {
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    cruiser_group* inner = make_empty_cruiser_group(nullptr, TKVStringUTF8("inner"));
    doc->AppendChild(g);
    g->AppendChild(inner);
    shape* a = Add(g, Polygon({{0, 0}, {0, 10}, {10, 10}}));
    shape* hole = Polygon({{2, 2}, {2, 8}, {8, 8}});
    shape* b = Add(inner, WithMember(Polygon({{0, 0}, {0, 10}, {10, 10}}), hole));
    EXPECT_FALSE(any_selected_cpts_in_group(doc));
    Select(hole, {1}, kCPSegmentSelected);
    EXPECT_TRUE(any_selected_cpts_in(b));  // through its member, by the segment bit alone
    EXPECT_TRUE(any_selected_cpts_in_group(doc));
    EXPECT_FALSE(any_selected_cpts_in(a));

    // Selecting also clears the segment bit set on the hole above, so the masked flags must equal
    // kCPSelected exactly.
    select_all_control_points_in(g);
    // The loop runs up to and including count because a closing record follows the last point and
    // has to carry the same bits.
    for (shape* s : {a, b, hole})
        for (short i = 0; i <= s->count; ++i)
            EXPECT_EQ(shape_points(s)[i].flags & (kCPSelected | kCPSegmentSelected), kCPSelected);
    deselect_all_control_points_in(g);
    EXPECT_FALSE(any_selected_cpts_in_group(doc));

    // A layer's selected mark follows its points.
    bool changed = false;
    a->selected = 0;
    Select(a, {0});
    // The flag reports a change of the mark, not its state: the first call turns the mark on and
    // sets it, the second finds nothing to do and leaves it false.
    cpss_proc(doc, a, 0, 0, 0, &changed);
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(changed);
    changed = false;
    cpss_proc(doc, a, 0, 0, 0, &changed);
    EXPECT_FALSE(changed);
}

TEST_F(ControlPoints, ReversingAnOpenPathMovesItsEndAndMirrorsTheHandle) {
    std::vector<control_point> r{
        {0, Px(0, 0), Px(1, 2), Px(3, 4), {7, 8, 9}},
        {0, Px(10, 0), Px(11, 1), Px(19, 1), {0, 0, 0}},
        {0, Px(20, 0), Px(20, 0), Px(20, 0), {0, 0, 0}},
    };
    shape* s = shape_maker::FromRecords(r, true);
    // The path 0, 10, 20 becomes 20, 10, 0. Handles belong to the segment leaving a point, so they
    // move to the point at the segment's other end and swap places, as (11, 1), (19, 1) becomes
    // (19, 1), (11, 1).
    reverse_edges(s);
    const control_point* cp = shape_points(s);
    EXPECT_EQ(cp[0].anchor.x, Px(20, 0).x);
    EXPECT_EQ(cp[0].flags & kCPSegmentKind, kCPCurve);
    // Segment 0 now runs from 20 to 10 through the old segment's handles backwards.
    EXPECT_EQ(cp[0].c1.x, Px(19, 1).x);
    EXPECT_EQ(cp[0].c2.x, Px(11, 1).x);
    EXPECT_EQ(cp[1].c1.x, Px(3, 4).x);
    EXPECT_EQ(cp[1].c2.y, Px(1, 2).y);
    EXPECT_EQ(cp[2].anchor.x, 0);
    EXPECT_EQ(cp[2].flags & kCPSegmentKind, 0);
    EXPECT_EQ(cp[2].reserved[0], 7);  // the words travel with their point
    // The new end's outgoing handle mirrors its incoming one through it.
    EXPECT_EQ(cp[2].c1.x, -Px(1, 2).x);
    EXPECT_EQ(cp[2].c1.y, -Px(1, 2).y);
    // The closing record must be rewritten to match the new first point.
    EXPECT_EQ(cp[3].anchor.x, cp[0].anchor.x);
    dispose_cruiser(s);

    // A single point has no segment to turn and must come through unchanged.
    shape* one = Polygon({{5, 5}}, true);
    reverse_edges(one);
    EXPECT_EQ(shape_points(one)[0].anchor.x, Px(5, 5).x);
    dispose_cruiser(one);
}

TEST_F(ControlPoints, OrientingAClosedPathKeepsItsCurveAndTurnsItsMembers) {
    shape* oval = shape_maker::Oval(50, 50, 20, 10);
    shape* hole = Polygon({{45, 45}, {55, 45}, {55, 55}, {45, 55}});
    WithMember(oval, hole);
    const short before = shape_orientation(oval);
    shape_bounds(oval);
    const Bounds b = oval->fixed_bounds;
    // The test relies on orientation being 0 or 1, so 1 - before asks for the opposite one and
    // forces a real reversal. The member ends up opposite to its parent, which keeps a hole a
    // hole.
    orient_shape(oval, short(1 - before));
    EXPECT_EQ(shape_orientation(oval), 1 - before);
    EXPECT_EQ(shape_orientation(hole), before);
    // The bounds are worked out again from the reversed points; b is a copy taken before, so the
    // comparison is with the old values.
    shape_bounds(oval);
    EXPECT_EQ(oval->fixed_bounds.min_x, b.min_x);
    EXPECT_EQ(oval->fixed_bounds.max_y, b.max_y);
    const control_point* cp = shape_points(oval);
    EXPECT_EQ(cp[0].anchor.x, Px(70, 50).x);  // the first anchor stays
    for (short i = 0; i < oval->count; ++i) EXPECT_EQ(cp[i].flags & kCPSegmentKind, kCPCurve) << i;

    // The copy is deep: it has its own point block and its own member. Writing to its first point
    // must not reach the oval, and the two are disposed separately.
    shape* copy = copyshape(oval);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->points, oval->points);
    EXPECT_EQ(countqueue(&copy->members), 1);
    EXPECT_NE(member_shape(copy->members.next), hole);
    shape_points(copy)[0].anchor.x = 0;
    EXPECT_EQ(cp[0].anchor.x, Px(70, 50).x);
    dispose_cruiser(copy);
    dispose_cruiser(oval);
}

}  // namespace
