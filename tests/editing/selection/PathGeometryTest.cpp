// The point walker and its transforms, picking by segment, smoothing and freehand entry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editing/selection/Frisket.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/PathTransforms.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt32 F(double v) { return SInt32(std::lround(v * 65536)); }

frisket* Polygon(std::vector<std::pair<double, double>> pts) {
    std::vector<BPoint> p;
    for (auto [x, y] : pts) p.push_back({F(x), F(y)});
    return make_polygon_frisket(p.data(), short(p.size()));
}
frisket* Square(double l, double t, double r, double b) { return Polygon({{l, t}, {r, t}, {r, b}, {l, b}}); }

void Append(queue* list, frisket* f) {
    if (!list->next) initqueue(list);
    insqueue(list->previous, &f->link);
}

std::vector<std::pair<long, long>> g_seen;
void Note(long* p) { g_seen.push_back({p[0], p[1]}); }

TEST(PathWalker, VisitsEveryStoredPairOfPathControlPointsAndChildren) {
    frisket* f = Square(0, 0, 10, 10);
    frisket* hole = Square(2, 2, 4, 4);
    add_frisket_hole(f, hole);
    f->cpts = NewHandleClear(2 * sizeof(cpt));
    f->cpt_count = 2;
    g_seen.clear();
    process_frisket(f, Note);
    // 4 + 1 points, 2 x 3 control pairs, then the hole's 4 + 1.
    ASSERT_EQ(g_seen.size(), 5u + 6u + 5u);
    EXPECT_EQ(g_seen[4], g_seen[0]);  // the closing point is walked too
    EXPECT_EQ(g_seen[11], (std::pair<long, long>{F(2), F(2)}));
    EXPECT_FALSE(f->flags & kFrisketCptsLocked);

    // A path without points still has its control points and children walked.
    f->point_count = 0;
    g_seen.clear();
    process_frisket(f, Note);
    EXPECT_EQ(g_seen.size(), 6u + 5u);

    // A group is walked only through its members.
    frisket* g = new_frisket_group();
    add_frisket_hole(g, Square(0, 0, 1, 1));
    add_frisket_hole(g, Square(0, 0, 2, 2));
    g_seen.clear();
    process_frisket(g, Note);
    EXPECT_EQ(g_seen.size(), 10u);
    freefrisket(f);
    freefrisket(g);
}

TEST(PathWalker, PointProceduresTruncateEachProductTowardZero) {
    struct Case {
        const char* name;
        void (*setup)();
        void (*proc)(long*);
        long in[2];
        long out[2];
    };
    const Case cases[] = {
        {"translate", [] { frisket_trans_delta[0] = 3; frisket_trans_delta[1] = -5; }, te_point, {10, 10}, {13, 5}},
        {"scale about centres",
         [] {
             oldcenter[0] = oldcenter[1] = 0;
             newcenter[0] = 100;
             newcenter[1] = 200;
             x_factor = 0x8000;
             y_factor = -0x8000;
         },
         sf_point, {-3, 3}, {100 - 1, 200 - 1}},
        {"flip horizontally", [] { ff_axis = F(5); ff_horizontal = true; }, flip_point, {F(1), 7}, {F(9), 7}},
        {"flip vertically", [] { ff_axis = F(5); ff_horizontal = false; }, flip_point, {7, F(1)}, {7, F(9)}},
        {"magnify x only",
         [] {
             mag_anchor[0] = mag_anchor[1] = 0;
             mag_x_factor = 0x18000;
             mag_y_factor = 0x30000;
             mag_x_apply = true;
             mag_y_apply = false;
         },
         me_point, {-5, 9}, {-7, 9}},
        {"magnify on whole pixels",
         [] {
             mag_anchor[0] = mag_anchor[1] = 0;
             mag_x_factor = mag_y_factor = 0x18000;
             mag_x_apply = mag_y_apply = true;
         },
         me_point_constrained, {F(1.3), F(-1.3)}, {F(2), F(-2)}},
        {"skew along x",
         [] {
             skew_anchor[0] = skew_anchor[1] = 0;
             skew_x_factor = 0x8000;
             skew_y_factor = 0x4000;
             skew_x_apply = true;
         },
         sk_point, {-3, 10}, {-3 - 1, 10}},
        {"rotate a quarter turn",
         [] {
             rot_anchor[0] = F(10);
             rot_anchor[1] = F(10);
             rot_matrix[0] = 0;
             rot_matrix[1] = -0x10000;
             rot_matrix[2] = 0x10000;
             rot_matrix[3] = 0;
         },
         re_point, {F(12), F(10)}, {F(10), F(12)}},
        {"layer rotation",
         [] {
             frisket_oldcenter_x = frisket_oldcenter_y = 0;
             frisket_center_x = 1000;
             frisket_center_y = 2000;
             frisket_xx = 0x10000;
             frisket_xy = 0x8000;
             frisket_yx = -0x8000;
             frisket_yy = 0x10000;
         },
         ro_pt, {3, 4}, {3 + 1000 - 2, 1 + 2000 + 4}},
    };
    for (const Case& c : cases) {
        c.setup();
        long p[2] = {c.in[0], c.in[1]};
        c.proc(p);
        EXPECT_EQ(p[0], c.out[0]) << c.name;
        EXPECT_EQ(p[1], c.out[1]) << c.name;
    }
}

TEST(PathWalker, TransformsDropTheRepresentativeMarkAndRecomputeBounds) {
    frisket* f = Square(0, 0, 10, 10);
    f->flags |= kFrisketRepresentative;
    ff_axis = F(20);
    ff_horizontal = true;
    flip_frisket(f);
    EXPECT_FALSE(f->flags & kFrisketRepresentative);
    EXPECT_EQ(f->bounds.min_x, F(30));
    EXPECT_EQ(f->bounds.max_x, F(40));
    // Queue scaling keeps the mark.
    queue q;
    initqueue(&q);
    f->flags |= kFrisketRepresentative;
    Append(&q, f);
    long from[2] = {0, 0}, to[2] = {0, 0};
    scale_frisket_queue(&q, from, 0x20000, 0x20000, to);
    EXPECT_TRUE(f->flags & kFrisketRepresentative);
    EXPECT_EQ(f->bounds.max_x, F(80));
    EXPECT_TRUE(all_representative_friskets(&q));
    free_frisket_queue(&q);
}

TEST(PathWalker, QueueTranslationMovesRenderedPathsAndGroupsFollowTheirMembers) {
    queue q;
    initqueue(&q);
    frisket* rendered = Square(0, 0, 10, 10);
    rendered->flags |= kFrisketRendered;
    frisket* loose = Square(0, 0, 10, 10);
    frisket* group = new_frisket_group();
    frisket* member = Square(20, 20, 30, 30);
    member->flags |= kFrisketRendered;
    add_frisket_hole(group, member);
    frisket_bounds(group);
    for (frisket* f : {rendered, loose, group}) Append(&q, f);
    long delta[2] = {F(5), F(-1)};
    translate_frisket_queue(&q, delta);
    EXPECT_EQ(rendered->bounds.min_x, F(5));
    EXPECT_EQ(frisket_points(rendered)[0].y, F(-1));
    EXPECT_EQ(loose->bounds.min_x, 0);
    EXPECT_EQ(group->bounds.min_x, F(25));
    EXPECT_EQ(group->bounds.max_y, F(29));
    Bounds b;
    compute_frisket_queue_bounds(&q, &b);
    EXPECT_EQ(b.min_x, F(5));
    EXPECT_EQ(b.max_x, F(35));
    free_frisket_queue(&q);
}

struct Pick {
    frisket* top = nullptr;
    frisket* path = nullptr;
    short index = -1;
    long fraction = -1;
    long distance = 0;
};

Pick PickAt(queue* q, double x, double y, double tolerance = 2) {
    Pick r;
    r.distance = F(tolerance);
    const long p[2] = {F(x), F(y)};
    for (queue* e = q->next; e != q; e = e->next)
        pick_a_frisket(p, &r.distance, frisket_of(e), frisket_of(e), &r.top, &r.path, &r.index, &r.fraction);
    return r;
}

TEST(SelectionPathPicking, FindsTheNearestSegmentItsPointAndFraction) {
    queue q;
    initqueue(&q);
    frisket* f = Square(0, 0, 10, 10);
    Append(&q, f);
    struct Case {
        double x, y;
        bool hit;
        short index;
        long fraction;
    } cases[] = {
        {5, 1, true, 0, 0x8000},     // above the top edge's middle
        {10, 0, true, 1, 0},         // at a vertex: found as the end of the segment before it
        {0, 0, true, 0, 0},          // point 0 as the start of segment 0
        {-1, 5, true, 3, 0x8000},    // the left edge
        {-1, -0.5, true, 0, 0},      // beyond the end of the last segment: point 0
        {5, 5, false, -1, -1},       // farther than the tolerance from every edge
    };
    for (const Case& c : cases) {
        const Pick r = PickAt(&q, c.x, c.y);
        EXPECT_EQ(r.top != nullptr, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(r.index, c.index) << c.x << "," << c.y;
        EXPECT_EQ(r.fraction, c.fraction) << c.x << "," << c.y;
    }
    EXPECT_EQ(PickAt(&q, 5, 1).distance, F(1));
    free_frisket_queue(&q);
}

TEST(SelectionPathPicking, AnOpenGroupsMemberIsItsOwnTopAClosedGroupIsTheTop) {
    queue q;
    initqueue(&q);
    frisket* g = new_frisket_group();
    frisket* a = Square(0, 0, 10, 10);
    frisket* b = Square(20, 0, 30, 10);
    add_frisket_hole(g, a);
    add_frisket_hole(g, b);
    Append(&q, g);
    EXPECT_EQ(PickAt(&q, 20, 5).top, g);
    EXPECT_EQ(PickAt(&q, 20, 5).path, b);
    g->open = 1;
    EXPECT_EQ(PickAt(&q, 20, 5).top, b);
    // A hole counts for its path.
    frisket* hole = Square(2, 2, 8, 8);
    add_frisket_hole(a, hole);
    const Pick r = PickAt(&q, 2, 5);
    EXPECT_EQ(r.top, a);
    EXPECT_EQ(r.path, hole);
    free_frisket_queue(&q);
}

bool Collinear(BPoint a, BPoint b, BPoint c) {
    const double cross = double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
    const double len = std::hypot(double(c.x - a.x), double(c.y - a.y));
    return len > 0 && std::fabs(cross) / len <= 4096.0;
}

TEST(PathSmoothing, RoundsCornersClosesThePathAndThins) {
    frisket* f = Square(0, 0, 100, 100);
    add_frisket_hole(f, Square(40, 40, 60, 60));
    ASSERT_TRUE(relax_frisket(f));
    const BPoint* p = frisket_points(f);
    const short n = f->point_count;
    ASSERT_GT(n, 8);
    EXPECT_EQ(p[n].x, p[0].x);
    EXPECT_EQ(p[n].y, p[0].y);
    for (short i = 0; i < n; ++i) {
        EXPECT_TRUE(p[i].x >= 0 && p[i].x <= F(100) && p[i].y >= 0 && p[i].y <= F(100)) << i;
        const bool corner = (p[i].x == 0 || p[i].x == F(100)) && (p[i].y == 0 || p[i].y == F(100));
        EXPECT_FALSE(corner) << "a corner stayed sharp: " << i;
        const BPoint& q = p[(i + 1) % n];
        EXPECT_FALSE(std::abs(q.x - p[i].x) < 0x8000 && std::abs(q.y - p[i].y) < 0x8000) << "too close: " << i;
        if (i >= 1 && i + 1 < n) {
            EXPECT_FALSE(Collinear(p[i - 1], p[i], p[i + 1])) << "collinear kept: " << i;
        }
    }
    // The bounds follow, the hole is smoothed as well.
    EXPECT_GE(f->bounds.min_x, 0);
    EXPECT_LE(f->bounds.max_x, F(100));
    frisket* hole = frisket_of(f->holes.next);
    EXPECT_GT(hole->point_count, 4);
    freefrisket(f);
}

TEST(PathSmoothing, ShortSegmentsAreNotResampledButStillSmoothed) {
    // Every segment no longer than a quarter of the radius: the points stay as many or fewer.
    std::vector<std::pair<double, double>> ring;
    for (int k = 0; k < 40; ++k) {
        const double a = k * 2 * M_PI / 40;
        ring.push_back({50 + 10 * std::cos(a), 50 + 10 * std::sin(a)});
    }
    frisket* f = Polygon(ring);
    ASSERT_TRUE(relax_frisket(f));
    EXPECT_LE(f->point_count, 40);
    EXPECT_GT(f->point_count, 3);
    // Smoothing pulls a circle of 10 pixels inwards.
    EXPECT_GT(f->bounds.min_x, F(40));
    freefrisket(f);
    // A path without points is left alone.
    frisket* empty = new_frisket();
    EXPECT_TRUE(relax_frisket(empty));
    EXPECT_EQ(empty->point_count, 0);
    freefrisket(empty);
}

TEST(PathEntry, TakesUpToItsCapacityAndMarksLines) {
    ASSERT_TRUE(frisket_init());
    entry_frisket_init();
    const unsigned char* name = entry_frisket->name;
    EXPECT_GT(name[0], 0);
    const long first[2] = {F(3), F(4)};
    frisket_last_point_mark_line();  // nothing under way: nothing changes
    frisket_first_point_pressure(nullptr, first, 0x8000, false);
    for (int i = 1; i <= kEntryCapacity; ++i) {
        const long p[2] = {F(3 + i % 7), F(4 - i % 5)};
        frisket_next_point_pressure(nullptr, p, i, i % 2 == 1);
    }
    EXPECT_EQ(entry_frisket->point_count, kEntryCapacity);
    EXPECT_EQ(entry_frisket->bounds.min_y, F(0));
    EXPECT_EQ(entry_frisket->bounds.max_x, F(9));
    const UInt8* lines = reinterpret_cast<const UInt8*>(*entry_frisket_lines);
    const SInt32* pressure = reinterpret_cast<const SInt32*>(*entry_frisket_pressure);
    EXPECT_EQ(lines[0], 0);
    EXPECT_EQ(lines[1], 1);
    EXPECT_EQ(pressure[0], 0x8000);
    EXPECT_EQ(pressure[kEntryCapacity - 1], kEntryCapacity - 1);
    frisket_last_point_mark_line();
    EXPECT_EQ(lines[0], 1);
    EXPECT_EQ(lines[2], 1);
    frisket_end_entry();
    const long late[2] = {0, 0};
    frisket_next_point_pressure(nullptr, late, 0, false);
    EXPECT_EQ(entry_frisket->point_count, kEntryCapacity);
    // Each new entry takes the next default name.
    const SInt16 ord = frisket_ord;
    entry_frisket_init();
    EXPECT_EQ(frisket_ord, ord + 1);
    EXPECT_EQ(entry_frisket->point_count, 0);
}

}  // namespace
