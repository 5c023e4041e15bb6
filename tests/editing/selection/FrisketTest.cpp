/*
 * Builds small vector paths in 16.16 fixed point and checks how path records are copied, bounded,
 * hit-tested, oriented, traversed, feathered and flattened. A path keeps its points and control
 * points in handles, and its holes in a queue of further paths; a group uses that same queue for
 * its members. The fixture makes a 20 x 20 picture for each test and, when the test ends, frees
 * whatever hangs on the picture's frisket queue. Paths that a test holds outside that queue are
 * freed by the test itself.
 */
#include "editing/selection/Frisket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "platform/core/MacMemory.h"

namespace {

// Converts to 16.16 fixed point: 2.5 becomes 163840 (0x28000). The cast cuts towards zero, so
// exact comparisons need values that are multiples of 1/65536, as the halves and whole numbers
// used here are.
constexpr SInt32 F(double v) { return SInt32(v * 65536); }

// Corners run top-left, top-right, bottom-right, bottom-left, which is clockwise on screen because
// y grows downwards. Swapping corners 1 and 3 reverses the turn but keeps corners 0 and 2 in
// place. Four corners go in; the tests below also read a fifth stored point that repeats the
// first.
frisket* Square(double left, double top, double right, double bottom, bool clockwise = true) {
    std::vector<BPoint> p = {{F(left), F(top)}, {F(right), F(top)}, {F(right), F(bottom)},
                             {F(left), F(bottom)}};
    if (!clockwise) std::swap(p[1], p[3]);
    return make_polygon_frisket(p.data(), short(p.size()));
}

// Stores a length byte followed by the characters, with no terminating zero. The length is cut to
// eight bits, so a name must stay below 256 characters and fit the field.
void Name(frisket* f, const char* n) {
    f->name[0] = UInt8(std::strlen(n));
    std::memcpy(f->name + 1, n, f->name[0]);
}

std::string NameOf(const frisket* f) {
    return std::string(reinterpret_cast<const char*>(f->name + 1), f->name[0]);
}

// Inserting after the list's last link puts the path at the tail. The head must have been
// initialised before, since its previous link is read here.
void Append(queue* list, frisket* f) { insqueue(list->previous, &f->link); }

class Friskets : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(20, 20);
    }
    void TearDown() override {
        // The queue head lies inside the picture, so the paths have to be freed while the picture
        // still exists.
        free_frisket_queue(&doc->friskets);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    // The picture's list [A, G(B, C), D].
    frisket* Tree(bool open) {
        for (const char* n : {"A", "G", "D"}) {
            frisket* f = *n == 'G' ? new_frisket_group() : Square(1, 1, 2, 2);
            Name(f, n);
            Append(&doc->friskets, f);
        }
        // A was appended first and G second, so G is the second link of the list.
        frisket* g = frisket_of(doc->friskets.next->next);
        g->open = open;
        for (const char* n : {"B", "C"}) {
            frisket* m = Square(3, 3, 4, 4);
            Name(m, n);
            // Members join in order: B is the first link of G's queue and C the last. The
            // picture's queue owns the whole tree, so callers do not free the group they get back.
            add_frisket_hole(g, m);
        }
        return g;
    }
    canvas* doc = nullptr;
};

TEST_F(Friskets, CopiesAreDeepAndCarryNoLock) {
    frisket* outer = Square(0, 0, 10, 10);
    add_frisket_hole(outer, Square(2, 2, 8, 8, false));
    cpt c[2] = {{0, F(1), F(1), F(2), F(1), F(3), F(1)}, {0, F(4), F(1), F(4), F(2), F(4), F(3)}};
    outer->cpts = NewHandle(sizeof c);
    std::memcpy(*outer->cpts, c, sizeof c);
    outer->cpt_count = 2;
    // Locked before the copy, so that the check below can tell a lock that was left behind from
    // one that was copied along.
    lock_frisket(outer);
    frisket* copy = copyfrisket(outer);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->flags & kFrisketLocked);
    EXPECT_TRUE(emptyqueue(&copy->intersections));
    EXPECT_NE(copy->points, outer->points);
    // Five points of two 4-byte coordinates: the four corners and the repeated first one.
    EXPECT_EQ(std::memcmp(*copy->points, *outer->points, 5 * 8), 0);
    EXPECT_EQ(std::memcmp(*copy->cpts, c, sizeof c), 0);
    ASSERT_EQ(countqueue(&copy->holes), 1);
    EXPECT_EQ(frisket_points(frisket_of(copy->holes.next))[2].x, F(8));

    frisket* group = new_frisket_group();
    // From here the group owns the copy, and freeing the group frees it too; that is why the copy
    // has no freefrisket of its own below.
    add_frisket_hole(group, copy);
    frisket* empty = new_frisket();
    add_frisket_hole(group, empty);
    frisket* group_copy = copyfrisket(group);
    EXPECT_EQ(group_copy->points, nullptr);
    EXPECT_EQ(group_copy->cpts, nullptr);
    EXPECT_EQ(countqueue(&group_copy->holes), 2);
    const frisket* empty_copy = frisket_of(group_copy->holes.previous);
    EXPECT_EQ(empty_copy->point_count, 0);
    // A path without points still has a handle with room for one 8-byte point, while a group has
    // no point handle at all.
    EXPECT_EQ(GetHandleSize(empty_copy->points), 8);
    freefrisket(group_copy);
    freefrisket(group);
    freefrisket(outer);
}

TEST_F(Friskets, BoundsCoverPointsControlPointsAndHoles) {
    frisket* nothing = new_frisket();
    EXPECT_TRUE(frisket_bounds(nothing));
    // Empty bounds stay inside out, with the minimum at the largest value and the maximum near the
    // smallest, so that the first real point replaces both. A true result reports this empty
    // state.
    EXPECT_EQ(nothing->bounds.min_x, 0x7FFFFFFF);
    EXPECT_EQ(nothing->bounds.max_y, SInt32(0x80000001));
    freefrisket(nothing);

    frisket* f = Square(1, 1, 5, 5);
    add_frisket_hole(f, Square(-3, 2, 3, 9));
    cpt c[2] = {{0, F(1), F(1), F(20), F(1), F(3), F(1)}, {0, F(4), F(1), F(30), F(-7), F(4), F(3)}};
    f->cpts = NewHandle(sizeof c);
    std::memcpy(*f->cpts, c, sizeof c);
    f->cpt_count = 2;
    EXPECT_FALSE(frisket_bounds(f));
    // An open curve leaves out the handles of its last segment.
    EXPECT_EQ(f->bounds.min_x, F(-3));
    EXPECT_EQ(f->bounds.max_x, F(20));
    EXPECT_EQ(f->bounds.min_y, F(1));
    EXPECT_EQ(f->bounds.max_y, F(9));
    // Once the curve is closed, the last segment leads back to the start and its handle at (30,
    // -7) counts: the right bound goes from 20 to 30 and the top from 1 to -7.
    f->flags |= kFrisketBezierClosed;
    frisket_bounds(f);
    EXPECT_EQ(f->bounds.max_x, F(30));
    EXPECT_EQ(f->bounds.min_y, F(-7));
    freefrisket(f);
}

TEST_F(Friskets, PointTestCountsCrossingsAndTakesHolesOut) {
    frisket* f = Square(0, 0, 10, 10);
    frisket* hole = Square(2, 2, 8, 8, false);
    // Three nested squares: a hole takes its area out of the path, and a hole in that hole puts
    // its own area back. So (3, 3) is outside and (5, 5) inside.
    add_frisket_hole(hole, Square(4, 4, 6, 6));
    add_frisket_hole(f, hole);
    const BPoint tri[3] = {{F(0), F(0)}, {F(4), F(4)}, {F(8), F(0)}};
    frisket* t = make_polygon_frisket(tri, 3);
    const BPoint diamond[4] = {{F(4), F(0)}, {F(8), F(4)}, {F(4), F(8)}, {F(0), F(4)}};
    frisket* d = make_polygon_frisket(diamond, 4);
    struct Case {
        const frisket* path;
        double x, y;
        bool inside;
    } cases[] = {
        {f, 1, 1, true},     {f, 3, 3, false},  // in the hole
        {f, 5, 5, true},                        // on the island within the hole
        {f, 11, 5, false},   {f, -1, 5, false},
        {t, 4, 2, true},     {t, 1, 4, false},  // through the vertex both edges end on
        {t, 4, 0.5, true},
        // Through vertices that one edge starts and the next ends on: each counted once.
        {d, 2, 4, true},     {d, -1, 4, false},
    };
    for (const Case& c : cases) {
        const long p[2] = {F(c.x), F(c.y)};
        EXPECT_EQ(pt_in_frisket(p, c.path), c.inside) << c.x << "," << c.y;
    }
    // A horizontal edge never crosses; a point on the lower end of an edge does not count.
    const long p[2] = {F(1), F(5)}, a[2] = {F(3), F(5)}, b[2] = {F(9), F(5)};
    EXPECT_EQ(findcrossing(p, a, b), 0);
    const long lower[2] = {F(5), F(2)}, upper[2] = {F(5), F(8)};
    const long at_lower[2] = {F(1), F(2)}, mid[2] = {F(1), F(4)};
    // Leaving out the end with the smaller y keeps a shared vertex from being counted twice. On
    // the diamond at y = 4, the edge from (4, 0) to (8, 4) counts and the one from (8, 4) to (4,
    // 8) does not, which leaves one crossing to the right of (2, 4).
    EXPECT_EQ(findcrossing(at_lower, lower, upper), 0);
    EXPECT_EQ(findcrossing(mid, lower, upper), 1);
    // The sign follows the direction of the edge: 1 when y grows along it, -1 when it shrinks.
    EXPECT_EQ(findcrossing(mid, upper, lower), -1);
    // The flag overrides the geometry: (1, 1) was found inside this same path by the first case.
    f->flags |= kFrisketNoHit;
    const long inside[2] = {F(1), F(1)};
    EXPECT_FALSE(pt_in_frisket(inside, f));
    freefrisket(f);
    freefrisket(t);
    freefrisket(d);
}

TEST_F(Friskets, OrientationGivesHolesTheOtherTurn) {
    frisket* f = Square(0, 0, 10, 10);  // right, down, left, up on screen: clockwise
    add_frisket_hole(f, Square(2, 2, 8, 8));
    EXPECT_EQ(pts_ort(f), 0);
    // Corner 1 tells the two turns apart: it is (10, 0) clockwise and would be (0, 10) after a
    // reversal.
    const BPoint before = frisket_points(f)[1];
    // The outer path already turns clockwise (0) and keeps its points; the hole was built with the
    // same turn and has to be reversed.
    orient_frisket(f, 0);
    EXPECT_EQ(frisket_points(f)[1].x, before.x);
    EXPECT_EQ(pts_ort(frisket_of(f->holes.next)), 1);
    orient_frisket(f, 1);
    EXPECT_EQ(pts_ort(f), 1);
    EXPECT_EQ(pts_ort(frisket_of(f->holes.next)), 0);
    // Reversing must keep the path closed, so the repeated last point still equals the first.
    const BPoint* p = frisket_points(f);
    EXPECT_EQ(p[0].x, p[4].x);
    EXPECT_EQ(p[0].y, p[4].y);
    EXPECT_FALSE(f->flags & kFrisketLocked);
    freefrisket(f);
}

TEST_F(Friskets, TraversalsVisitLastToFirstWithTheirDepths) {
    static std::string seen;
    auto record = [](frisket* f, short index, short depth) {
        // Static storage lets a lambda without captures reach the string. Each entry reads name,
        // depth, colon, running index, so C2:2 is C at depth 2, visited third.
        seen += NameOf(f) + std::to_string(depth) + ":" + std::to_string(index) + " ";
        return short(1);
    };
    frisket* g = Tree(true);
    seen.clear();
    fri_list_traverse_init();
    fri_list_traverse(doc, record, 1);
    EXPECT_EQ(seen, "D1:0 G1:1 C2:2 B2:3 A1:4 ");
    EXPECT_EQ(fri_list_traverse_term(), 5);
    EXPECT_EQ(number_of_friskets(), 5);
    // A closed group is visited but its members are skipped, so A moves up from index 4 to 2. The
    // second traversal below enters the group all the same.
    g->open = 0;
    seen.clear();
    fri_list_traverse_init();
    fri_list_traverse(doc, record, 1);
    EXPECT_EQ(seen, "D1:0 G1:1 A1:2 ");
    seen.clear();
    fri_list_trav_2_init();
    fri_list_trav_2(doc, record);
    EXPECT_EQ(seen, "D1:0 G1:1 C2:2 B2:3 A1:4 ");

    g->open = 1;
    frisket* b = frisket_of(g->holes.next);
    EXPECT_EQ(fri_outermost_enclosing_group(b), g);
    EXPECT_EQ(fri_outermost_enclosing_group(frisket_of(doc->friskets.next)), nullptr);

    for (queue* q = doc->friskets.next; q != &doc->friskets; q = q->next)
        frisket_of(q)->flags |= kFrisketRendered;
    b->flags |= kFrisketRendered;
    g->open = 0;  // a closed group's members are derendered by the full traversal
    fri_derender_all_friskets(doc);
    EXPECT_FALSE(b->flags & kFrisketRendered);
    EXPECT_FALSE(frisket_of(doc->friskets.next)->flags & kFrisketRendered);
}

TEST_F(Friskets, FeatherComesFromTheFirstSelectedPath) {
    static std::vector<Fixed> announced;
    announced.clear();
    announce_frisket_feather = [](Fixed r) { announced.push_back(r); };
    Tree(true);
    frisket_palette_feather = 99;
    reset_feather();
    // With no path selected the feather falls back to 0 and nothing is announced.
    EXPECT_EQ(frisket_palette_feather, 0);
    EXPECT_TRUE(announced.empty());
    frisket* a = frisket_of(doc->friskets.next);
    a->flags |= kFrisketSelected;
    a->feather_radius = F(2.5);
    reset_feather();
    EXPECT_EQ(frisket_palette_feather, F(2.5));
    EXPECT_EQ(announced, std::vector<Fixed>{F(2.5)});
    announce_frisket_feather = nullptr;
    // The palette's feather would feather every later test's new selections.
    frisket_palette_feather = 0;
}

TEST_F(Friskets, ListsCopyReplacingAndDropRepresentatives) {
    frisket* g = Tree(true);
    frisket_of(g->holes.next)->flags |= kFrisketRepresentative;
    frisket_of(doc->friskets.next)->flags |= kFrisketRepresentative | kFrisketRendered;
    queue copy;
    initqueue(&copy);
    Append(&copy, Square(0, 0, 1, 1));  // replaced, not kept
    ASSERT_TRUE(copy_frisket_queue(&copy, &doc->friskets));
    EXPECT_EQ(countqueue(&copy), 3);
    EXPECT_EQ(NameOf(frisket_of(copy.next)), "A");

    // The links are null on purpose: this copy has to set up the queue head itself.
    queue rendered{nullptr, nullptr};
    ASSERT_TRUE(copy_rendered_frisket_queue(&rendered, &doc->friskets));
    EXPECT_EQ(countqueue(&rendered), 1);
    free_frisket_queue(&rendered);

    const long p[2] = {F(3.5), F(3.5)};
    // B and C both cover (3.5, 3.5), but C alone is rendered. A is rendered too, yet it ends at 2.
    frisket_of(g->holes.previous)->flags |= kFrisketRendered;
    EXPECT_EQ(pt_in_frisket_queue(p, &doc->friskets), frisket_of(g->holes.previous));

    delete_all_representatives(doc);
    EXPECT_EQ(countqueue(&doc->friskets), 2);  // A went; G keeps C
    EXPECT_EQ(countqueue(&g->holes), 1);
    frisket_of(g->holes.next)->flags |= kFrisketRepresentative;
    delete_all_representatives(doc);
    EXPECT_EQ(countqueue(&doc->friskets), 1);  // the emptied group went too
    free_frisket_queue(&copy);
}

TEST_F(Friskets, CurvesFlattenIntoTheirPolygon) {
    // A closed square of four straight segments.
    cpt c[4] = {{0, F(0), F(0), F(0), F(0), F(4), F(0)},
                {0, F(4), F(0), F(4), F(0), F(4), F(4)},
                {0, F(4), F(4), F(4), F(4), F(0), F(4)},
                {0, F(0), F(4), F(0), F(4), F(0), F(0)}};
    frisket* f = new_frisket();
    f->cpts = NewHandle(sizeof c);
    std::memcpy(*f->cpts, c, sizeof c);
    f->cpt_count = 4;
    // With the closed flag set, the fourth segment runs from (0, 4) back to (0, 0). The point test
    // has to work on the curve itself here, before any polygon exists.
    f->flags = kFrisketControlPoints | kFrisketBezierClosed;
    const long inside[2] = {F(2), F(2)}, outside[2] = {F(5), F(2)};
    EXPECT_TRUE(pt_in_frisket(inside, f));
    EXPECT_FALSE(pt_in_frisket(outside, f));
    ASSERT_TRUE(bezier_to_frisket(f));
    EXPECT_FALSE(f->flags & kFrisketControlPoints);
    // The count leaves out the closing point, although it is stored: index 4 is read below and
    // equals index 0.
    EXPECT_EQ(f->point_count, 4);
    EXPECT_EQ(frisket_points(f)[2].x, F(4));
    EXPECT_EQ(frisket_points(f)[4].y, frisket_points(f)[0].y);
    EXPECT_TRUE(pt_in_frisket(inside, f));
    freefrisket(f);
}

}  // namespace
