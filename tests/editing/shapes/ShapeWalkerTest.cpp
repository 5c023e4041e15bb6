// The shape walker: per control point and flattened under each flag, stops and the hit report,
// compound shapes with holes, the flattener's limits, bounds with strokes and miter tips, and
// distances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

using namespace shape_maker;

// What a walk's callbacks saw, in order.
struct Trace {
    // np_proc adds no event, so the event lists do not depend on how finely a curve is cut. points
    // and segments grow together: in a flattened walk entry 0 comes from fp_proc with a null
    // segment, and np call n sits at index n + 1.
    std::vector<std::string> events;
    std::vector<shape_point> points;
    std::vector<const control_point*> segments;
    int stop_at = -1;  // the np_proc call (counted from 0) that answers 1
    int np_calls = 0;
};
// The callbacks are plain function pointers, so their lambdas cannot capture anything and reach
// the running test's record through this global.
Trace* trace = nullptr;

// std_shape_procs comes first, because the assignments after it replace entries in the table it
// sets up.
shape_procs Procs(short flags) {
    shape_procs p;
    std_shape_procs(&p, flags);
    p.start_proc = [](shape* s) { trace->events.push_back("start " + std::string(s->name)); };
    // The first argument is the member that has just been finished, and the event carries its
    // name, as in "done inner" followed by "up inner".
    p.up_proc = [](shape* c, shape*) { trace->events.push_back("up " + std::string(c->name)); };
    p.done_proc = [](shape* s) { trace->events.push_back("done " + std::string(s->name)); };
    p.first_proc = [](shape*, control_point*) { trace->events.push_back("first"); };
    p.fp_proc = [](shape_point* pt, control_point*) {
        trace->events.push_back("fp");
        trace->points.push_back(*pt);
        trace->segments.push_back(nullptr);
        return short(0);
    };
    p.np_proc = [](shape_point* pt, control_point* cp) {
        trace->points.push_back(*pt);
        trace->segments.push_back(cp);
        // The count is compared before it is raised, so stop_at = 0 stops at the first call and -1
        // matches none.
        return short(trace->np_calls++ == trace->stop_at ? 1 : 0);
    };
    return p;
}

// trace points at t itself, so a test can write t = {} to start afresh without setting the pointer
// again. A test that disposes of s must also set it to null, or TearDown would dispose of the same
// shape twice.
class ShapeWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(init_bez());
        trace = &t;
    }
    void TearDown() override {
        trace = nullptr;
        dispose_cruiser(s);
    }
    Trace t;
    shape* s = nullptr;
};

TEST_F(ShapeWalk, FlatteningTheOvalEndsEachSegmentAtTheNextAnchor) {
    s = Oval(50, 50, 40, 20);
    s->name.FromCPtr("oval");
    shape_procs p = Procs(kWalkFlatten | kWalkPictureCoordinates);
    EXPECT_EQ(process_shape(s, &p), 0);
    const control_point* cp = shape_points(s);
    // The oval has four segments; 17 is the starting point plus at least four points for each.
    ASSERT_GE(t.points.size(), 4u * 4 + 1);
    EXPECT_EQ(t.points.front().x, cp[0].anchor.x);
    EXPECT_EQ(t.points.front().t, 0);
    int segment = -1;
    // Entry 0 has no segment, so the loop starts at 1. A segment's number is its pointer's
    // distance from the first control point, and it may rise by just one at a time, so a skipped
    // or revisited segment fails.
    for (size_t i = 1; i < t.points.size(); ++i) {
        const int k = int(t.segments[i] - cp);
        if (k != segment) {
            EXPECT_EQ(k, segment + 1);
            segment = k;
        }
        // Testing for the last entry first keeps segments[i + 1] within the vector. For k = 3 the
        // next anchor is record 4, the closing copy of anchor 0.
        if (i + 1 == t.points.size() || t.segments[i + 1] != t.segments[i]) {
            // The last point of segment k is anchor k + 1 at t = 1.
            EXPECT_EQ(t.points[i].x, cp[k + 1].anchor.x);
            EXPECT_EQ(t.points[i].y, cp[k + 1].anchor.y);
            EXPECT_EQ(t.points[i].t, kOne);
        }
    }
    EXPECT_EQ(segment, 3);
    EXPECT_EQ(t.points.back().x, cp[0].anchor.x);
    // A flattened walk announces its start through fp_proc and does not call first_proc, while a
    // walk without flattening does the reverse.
    EXPECT_EQ(t.events, (std::vector<std::string>{"start oval", "fp", "done oval"}));
}

TEST_F(ShapeWalk, ControlPointsComeWithTheirHandles) {
    struct Seen {
        std::vector<const BPoint*> incoming, outgoing;
    } seen;
    // A lambda can use a static local without capturing it, which it could not do with seen
    // itself.
    static Seen* into = nullptr;
    into = &seen;
    for (bool open : {true, false}) {
        seen = {};
        s = Polygon({{0, 0}, {10, 0}, {10, 10}}, open);
        shape_procs p;
        std_shape_procs(&p, kWalkControlPoints);
        p.cp_proc = [](control_point*, BPoint* in, BPoint*, BPoint* out) {
            into->incoming.push_back(in);
            into->outgoing.push_back(out);
            return short(0);
        };
        process_shape(s, &p);
        const control_point* cp = shape_points(s);
        ASSERT_EQ(seen.incoming.size(), 3u);
        // Record k holds the handles of the segment that leaves anchor k: c1 at its start and c2
        // at its end. Anchor 1 thus has its incoming handle in record 0. Anchor 0 finds its own in
        // record 2 when the outline is closed, and has none when it is open.
        EXPECT_EQ(seen.incoming[0], open ? nullptr : &cp[2].c2);
        EXPECT_EQ(seen.incoming[1], &cp[0].c2);
        EXPECT_EQ(seen.outgoing[2], &cp[2].c1);  // also on the last anchor of an open outline
        dispose_cruiser(s);
        s = nullptr;
    }
}

// With kWalkCloseOpen both outlines give four points: the start and the ends of three segments,
// the third back at (0, 0). The flag must not add a second closing segment to an outline that is
// closed already. Without it the open outline stops at its third anchor, giving three points.
TEST_F(ShapeWalk, ClosingAnOpenOutlineAddsAnchorZeroOnce) {
    for (bool open : {true, false}) {
        t = {};
        s = Polygon({{0, 0}, {10, 0}, {10, 10}}, open);
        shape_procs p = Procs(kWalkFlatten | kWalkPictureCoordinates | kWalkCloseOpen);
        process_shape(s, &p);
        // Straight segments flatten to their ends: fp, then one point per segment.
        ASSERT_EQ(t.points.size(), 4u) << open;
        EXPECT_EQ(t.points[3].x, 0) << open;
        EXPECT_EQ(t.points[3].y, 0) << open;
        EXPECT_EQ(t.points[3].t, kOne) << open;
        dispose_cruiser(s);
        s = nullptr;
    }
    t = {};
    s = Polygon({{0, 0}, {10, 0}, {10, 10}}, true);
    shape_procs p = Procs(kWalkFlatten | kWalkPictureCoordinates);
    process_shape(s, &p);
    EXPECT_EQ(t.points.size(), 3u);
}

TEST_F(ShapeWalk, AStopReportsTheSegmentAndParameterAndInvertSwapsTheAnswers) {
    s = Oval(50, 50, 40, 40);
    // A first walk without stops records how the oval is cut. From it, before becomes the number
    // of the np call that gives the first point of segment 2.
    shape_procs count = Procs(kWalkFlatten | kWalkPictureCoordinates);
    process_shape(s, &count);
    // The third point of segment 2.
    int before = 0;
    while (t.segments[size_t(before) + 1] != &shape_points(s)[2]) ++before;
    // Copied by value, since t is emptied below. The segment's third point is np call before + 2,
    // stored at index before + 3 because entry 0 belongs to fp_proc.
    const shape_point third = t.points[size_t(before) + 3];
    // Under kWalkInvert a stopped walk answers 0 and a completed one answers 1. The report in the
    // return_ globals is the same either way.
    for (short invert : {short(0), short(kWalkInvert)}) {
        t = {};
        t.stop_at = before + 2;
        shape_procs p = Procs(kWalkStop | kWalkFlatten | kWalkPictureCoordinates | invert);
        EXPECT_EQ(process_shape(s, &p), invert ? 0 : 1);
        EXPECT_EQ(return_shape, s);
        EXPECT_EQ(return_cpoint, 2);
        EXPECT_EQ(return_t, third.t);
        EXPECT_GT(return_t, 0);
    }
    // Emptying t puts stop_at back to -1, so this walk runs to its end. It has to reset the
    // report, or the shape and segment of the earlier stop would still stand there.
    t = {};
    shape_procs run = Procs(kWalkStop | kWalkFlatten | kWalkPictureCoordinates | kWalkInvert);
    EXPECT_EQ(process_shape(s, &run), 1);
    EXPECT_EQ(return_shape, nullptr);
    EXPECT_EQ(return_cpoint, -1);
}

TEST_F(ShapeWalk, MembersAreWalkedInOrderUnlessOnlyTheOwnOutlineIsAsked) {
    shape* a = Polygon({{0, 0}, {1, 0}, {1, 1}});
    shape* b = Polygon({{0, 0}, {1, 0}, {1, 1}});
    shape* inner = Polygon({{0, 0}, {1, 0}, {1, 1}});
    a->name.FromCPtr("a");
    b->name.FromCPtr("b");
    inner->name.FromCPtr("inner");
    // WithMember returns the outer shape, so a holds inner, and s holds a and then b. The walk
    // goes depth first: a shape's own outline, its members, then done, and for a member up as
    // well.
    s = WithMember(Polygon({{0, 0}, {5, 0}, {5, 5}}), WithMember(a, inner));
    WithMember(s, b);
    s->name.FromCPtr("s");
    shape_procs p = Procs(kWalkPictureCoordinates);
    process_shape(s, &p);
    EXPECT_EQ(t.events,
              (std::vector<std::string>{"start s", "first", "start a", "first", "start inner",
                                        "first", "done inner", "up inner", "done a", "up a",
                                        "start b", "first", "done b", "up b", "done s"}));
    t = {};
    // Asking for the own outline also leaves out done_proc, not just the members.
    shape_procs own = Procs(kWalkPictureCoordinates | kWalkOwnOutline);
    process_shape(s, &own);
    EXPECT_EQ(t.events, (std::vector<std::string>{"start s", "first"}));
}

// An even crossing count of the polyline around the probe: outside.
BPoint probe;
int crossings = 0;
// The previous point of the polyline, so that each np call can treat the pair as one edge.
shape_point last;
// Counts the edges crossed by a ray going right from probe; an odd count means inside. start_proc
// begins the count again, last_proc answers its parity, and process_shape_select gives the result
// for the shape with its members.
short InsideWalk(shape* s) {
    shape_procs p;
    std_shape_procs(&p, kWalkStop | kWalkFlatten | kWalkPictureCoordinates | kWalkCloseOpen);
    p.start_proc = [](shape*) { crossings = 0; };
    p.fp_proc = [](shape_point* pt, control_point*) {
        last = *pt;
        return short(0);
    };
    p.np_proc = [](shape_point* pt, control_point*) {
        // A height equal to the probe's counts as one fixed side, so an outline passing through a
        // vertex at that height is counted once and not twice. Level edges fail the test too, so
        // the divisor below is not zero. The product there is formed in double, as 32 bits could
        // overflow.
        if ((last.y > probe.y) != (pt->y > probe.y)) {
            const double x = last.x + double(probe.y - last.y) * (pt->x - last.x) / (pt->y - last.y);
            if (x > probe.x) ++crossings;
        }
        last = *pt;
        return short(0);
    };
    p.last_proc = [](shape*) { return short(crossings & 1); };
    return process_shape_select(s, &p);
}

TEST_F(ShapeWalk, AHoleIsOutsideUnderBothFillRules) {
    // From (2, 50) the ray leaves the square at x = 100 and crosses the oval at 20 and 80. From
    // (50, 50) it crosses the square once and the oval once, at 80, and the two cancel out. From
    // (150, 50) it meets nothing.
    struct Case {
        const char* what;
        double x, y;
        short inside;
    } cases[] = {
        {"in the ring", 2, 50, 1},
        {"in the hole", 50, 50, 0},
        {"outside", 150, 50, 0},
    };
    for (bool even_odd : {false, true}) {
        s = WithMember(Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}),
                       Oval(50, 50, 30, 30));
        if (even_odd) s->flags |= kShapeEvenOdd;
        for (const Case& c : cases) {
            probe = Px(c.x, c.y);
            EXPECT_EQ(InsideWalk(s), c.inside) << c.what << " even-odd " << even_odd;
        }
        dispose_cruiser(s);
        s = nullptr;
    }
    // An open outline is closed for the test.
    s = Polygon({{0, 0}, {100, 0}, {100, 100}}, true);
    probe = Px(90, 10);
    EXPECT_EQ(InsideWalk(s), 1);
}

TEST(Flattener, StraightCurvedAndNeverFlatSegments) {
    ASSERT_TRUE(init_bez());
    const BPoint a = Px(0, 0), b = Px(100, 0);
    // The result is left in the globals bezarray and bezcount, which the next call overwrites, so
    // each call is checked before another is made. With its handles on its ends the segment is
    // straight and needs no point between them.
    bezeval_t(a, a, b, b, kOne);
    EXPECT_EQ(bezcount, 2);
    bezeval_t(a, Px(0, 50), Px(100, 50), b, kOne);
    EXPECT_GE(bezcount, 5);
    EXPECT_LE(bezcount, 513);
    // Tolerance 0: nothing is ever flat enough, and the depth cap ends it.
    bezeval_t(a, Px(0, 50), Px(100, 50), b, 0);
    // 513 points are the start and 512 pieces, which is nine rounds of halving. Halving t as well
    // makes each piece 65536 / 512 = 128 long, so t rises at every point.
    ASSERT_EQ(bezcount, 513);
    const auto* pts = reinterpret_cast<const shape_point*>(bezarray);
    EXPECT_EQ(pts[512].x, b.x);
    EXPECT_EQ(pts[512].t, kOne);
    for (int i = 1; i < 513; ++i) EXPECT_GT(pts[i].t, pts[i - 1].t) << i;
    // A loop whose ends coincide still subdivides, and a point stays a point.
    bezeval_t(a, Px(100, 100), Px(-100, 100), a, kOne);
    // The chord has no length here, so a flatness test that looked at the distance between the
    // ends alone would accept two points at once.
    EXPECT_GT(bezcount, 5);
    bezeval(a, a, Px(0, 0), a, kOne);
    EXPECT_EQ(bezcount, 2);
    // Far apart ends do not overflow.
    bezeval_t({-0x7FFFFFFF, 0}, {0, 0x7FFFFFFF}, {0, 0x7FFFFFFF}, {0x7FFFFFFF, 0}, kOne);
    EXPECT_LE(bezcount, 513);
    // The ends are 0xFFFFFFFE apart in x, more than a signed 32-bit difference holds, yet the last
    // point must be the exact end. pts was taken several calls earlier, so the array has to stay
    // in the same place.
    EXPECT_EQ(pts[bezcount - 1].x, 0x7FFFFFFF);
}

TEST(ShapeBounds, StrokesWidenByHalfTheirWidthAndProjectingCapsByMore) {
    // The two rows differ in the low digit of join_cap, so the cap alone accounts for the
    // difference. Half the width is 2; a projecting cap's corners lie 2 * sqrt(2), about 2.83,
    // from the end, which a margin of 3 covers. The top and left of the outline are both at 10, so
    // origin_v and bounds.left agree.
    struct Case {
        UInt8 join_cap;
        double widened;
    } cases[] = {
        {0x12, 3},  // projecting cap, round join
        {0x11, 2},
    };
    for (const Case& c : cases) {
        shape* s = Polygon({{10, 10}, {30, 10}, {30, 20}}, true);
        s->flags |= kShapeStroked;
        s->stroke_width = 4 * kOne;
        s->join_cap = c.join_cap;
        shape_bounds(s);
        EXPECT_EQ(s->fixed_bounds.min_x, Px(10 - c.widened, 0).x);
        EXPECT_EQ(s->fixed_bounds.max_y, Px(0, 20 + c.widened).y);
        EXPECT_EQ(s->bounds.left, 10 - c.widened);
        EXPECT_EQ(s->origin_v, 10 - c.widened);
        dispose_cruiser(s);
    }
    // Without a stroke: the outline, members included, and its covering pixels.
    shape* s = WithMember(Polygon({{0.5, 0.5}, {10, 0.5}, {10, 8}}), Oval(20, 20, 5, 2.25));
    // The oval member sets the far sides: 20 + 5 = 25 and 20 + 2.25 = 22.25. Whole-pixel bounds
    // round outward, so 0.5 goes down to 0 and 22.25 up to 23.
    shape_bounds(s);
    EXPECT_EQ(s->fixed_bounds.min_x, Px(0.5, 0).x);
    EXPECT_EQ(s->fixed_bounds.max_x, Px(25, 0).x);
    EXPECT_EQ(s->fixed_bounds.max_y, Px(0, 22.25).y);
    EXPECT_EQ(s->bounds.left, 0);
    EXPECT_EQ(s->bounds.bottom, 23);
    dispose_cruiser(s);
    // One control point: its anchor and its handle.
    s = allocate_shape(kShapeDrawn, 0);
    ASSERT_EQ(allocate_shape_points(s, 1), 0);
    shape_points(s)[0].anchor = Px(4, 4);
    shape_points(s)[0].c1 = Px(9, 1);
    // The closing record is a copy, so it has to be refreshed after record 0 is edited directly
    // and before the bounds are taken.
    refresh_closing_record(s);
    shape_bounds(s);
    EXPECT_EQ(s->fixed_bounds.max_x, Px(9, 0).x);
    EXPECT_EQ(s->fixed_bounds.min_y, Px(0, 1).y);
    dispose_cruiser(s);
}

// The edges meet at about 5.7 degrees, and a miter's length over the stroke width is 1 / sin(half
// the angle), about 20. A limit of 30 lets the tip through and 10 does not, leaving 100 + 2 = 102.
// The tip lies on the outer line of the top edge, y = -2, so min_y is the same in both cases.
TEST(ShapeBounds, MiterTipsCountWithinTheMiterLimit) {
    for (double limit : {30.0, 10.0}) {
        // The corner at (100, 0) is sharp: its miter reaches about 40 pixels beyond it.
        shape* s = Polygon({{0, 0}, {100, 0}, {0, 10}});
        s->flags |= kShapeStroked;
        s->stroke_width = 4 * kOne;
        s->miter_limit = SInt32(limit * kOne);
        s->join_cap = 0x00;  // miter join
        shape_bounds(s);
        if (limit > 20) {
            EXPECT_GT(s->fixed_bounds.max_x, Px(130, 0).x);
        } else {
            EXPECT_EQ(s->fixed_bounds.max_x, Px(102, 0).x);
        }
        // Every tip lies outside the outline, beyond the corner it belongs to.
        EXPECT_EQ(s->fixed_bounds.min_y, Px(0, -2).y);
        dispose_cruiser(s);
    }
}

TEST(ShapeDistance, PointsSegmentsAndCurves) {
    ASSERT_TRUE(init_bez());
    EXPECT_EQ(GetDistance(Px(0, 0), Px(3, 4)), 5 * kOne);
    // The expected distances follow from where the foot of the perpendicular falls. (20, 10) is
    // nearest to the end (10, 10), hence 10; (-3, 1) is 3 and 4 from (0, 5), hence 5. Equal ends
    // have no direction and must fall back to the distance between points, 3 and 4 again giving 5.
    struct Case {
        const char* what;
        BPoint a, b, p;
        double d;
    } cases[] = {
        {"foot inside", Px(0, 0), Px(10, 10), Px(10, 0), std::sqrt(50.0)},
        {"beyond an end", Px(0, 0), Px(10, 10), Px(20, 10), 10},
        {"horizontal", Px(0, 5), Px(10, 5), Px(4, 1), 4},
        {"horizontal beyond", Px(0, 5), Px(10, 5), Px(-3, 1), 5},
        {"equal ends", Px(2, 2), Px(2, 2), Px(5, 6), 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GetDistanceSegment(c.a, c.b, c.p) / double(kOne), c.d, 2.0 / kOne) << c.what;
    // Far ends saturate rather than wrap.
    EXPECT_EQ(GetDistance({-0x7FFFFFFF, -0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}), 0x7FFFFFFF);

    shape* s = Oval(0, 0, 10, 10);
    // The polyline's chords lie within the flatness of the curve.
    EXPECT_NEAR(GetDistanceBezier(s, Px(0, 0), kOne) / double(kOne), 10, 0.25);
    // The nearest point is the anchor (10, 0), which lies on the polyline exactly, so the
    // tolerance can be much tighter than at the centre.
    EXPECT_NEAR(GetDistanceBezier(s, Px(13, 0), kOne) / double(kOne), 3, 0.01);
    dispose_cruiser(s);
    // An open outline has no closing segment.
    for (bool open : {true, false}) {
        // From (0, 10) both drawn edges are 10 away. Closing the outline adds the diagonal from
        // (10, 10) to (0, 0), which passes at sqrt(50), about 7.07.
        s = Polygon({{0, 0}, {10, 0}, {10, 10}}, open);
        EXPECT_NEAR(GetDistanceBezier(s, Px(0, 10), kOne) / double(kOne),
                    open ? 10 : std::sqrt(50.0), 0.01);
        dispose_cruiser(s);
    }
    // With no control points there is nothing to measure, and the answer is the largest value, so
    // it exceeds usual tolerances.
    s = allocate_shape(kShapeDrawn, 0);
    EXPECT_EQ(GetDistanceBezier(s, Px(0, 0), kOne), 0x7FFFFFFF);
    dispose_cruiser(s);
}

class ShapeInDistance : public DocumentTest {};

// The probe lies 3 pixels below the bottom edge and the tolerance is 5, so the scale decides: 3
// passes at scale 1, and 6 fails at scale 2. The last argument, when true, lets hidden shapes
// count; it does not make up for a missing edit area.
TEST_F(ShapeInDistance, MeasuresInWindowUnitsAndSkipsHiddenShapes) {
    shape* s = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const BPoint p = Px(50, 103);
    EXPECT_FALSE(IsShapeInDistance(s, &p, 5 * kOne, true));  // no edit area
    canvas* doc = Current(200, 200);
    static char area;  // only whether the document is shown is read
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    doc->view_scale = kOne;
    EXPECT_TRUE(IsShapeInDistance(s, &p, 5 * kOne, false));
    doc->view_scale = 2 * kOne;  // 3 pixels are 6 on screen
    EXPECT_FALSE(IsShapeInDistance(s, &p, 5 * kOne, false));
    doc->view_scale = kOne;
    s->flags |= kCruiserHidden;
    EXPECT_FALSE(IsShapeInDistance(s, &p, 5 * kOne, false));
    EXPECT_TRUE(IsShapeInDistance(s, &p, 5 * kOne, true));
    EXPECT_FALSE(IsShapeInDistance(nullptr, &p, 5 * kOne, true));
    // A shape far off does not wrap into tolerance at a high magnification.
    shape* far = Polygon({{-30000, -30000}, {-29999, -30000}, {-29999, -29999}});
    // The nearest corner is about 42,500 pixels away, already past the 32767 that 16.16 can hold,
    // and the scale multiplies that by 64. A wrapped product could come out small enough to pass.
    doc->view_scale = 64 * kOne;
    EXPECT_FALSE(IsShapeInDistance(far, &p, 5 * kOne, true));
    // The pointer refers to a static char and not to a real edit area, so it is taken out before
    // the document is disposed of.
    doc->edit_area = nullptr;
    dispose_cruiser(far);
    dispose_cruiser(s);
    dispose_picture(doc);
}

TEST_F(ShapeInDistance, WalksHandWindowCoordinatesWhenTheDocumentIsShown) {
    canvas* doc = Current(200, 200);
    doc->view_scale = 2 * kOne;
    doc->view_matrix[0] = doc->view_matrix[3] = kOne;
    doc->view_matrix[1] = doc->view_matrix[2] = 0;
    doc->picture_anchor = CFixedPoint2(0, 0);
    doc->window_anchor = CFixedPoint2(0, 0);
    // Runs after the scale, matrix and anchors are set, as the transforms are built from them.
    // With an identity matrix and zero anchors, a window coordinate is simply twice the picture
    // coordinate.
    doc->BuildTransforms();
    shape* s = Polygon({{10, 10}, {20, 10}, {20, 20}});
    static std::vector<shape_point> seen;
    seen.clear();
    shape_procs p;
    std_shape_procs(&p, kWalkFlatten);
    p.fp_proc = [](shape_point* pt, control_point*) {
        seen.push_back(*pt);
        return short(0);
    };
    // Both callbacks append to the same list, so seen[0] is the start and seen[1] the end of the
    // first segment, (20, 10).
    p.np_proc = p.fp_proc;
    // Not shown: picture coordinates.
    process_shape(s, &p);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].x, Px(10, 0).x);
    static char area;
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    seen.clear();
    process_shape(s, &p);
    EXPECT_EQ(seen[0].x, Px(20, 0).x);
    EXPECT_EQ(seen[1].x, Px(40, 0).x);
    seen.clear();
    // The flag overrides the window mapping while the document is still shown, so the same end
    // comes back as 20 instead of 40.
    p.flags |= kWalkPictureCoordinates;
    process_shape(s, &p);
    EXPECT_EQ(seen[1].x, Px(20, 0).x);
    doc->edit_area = nullptr;
    dispose_cruiser(s);
    dispose_picture(doc);
}

}  // namespace
