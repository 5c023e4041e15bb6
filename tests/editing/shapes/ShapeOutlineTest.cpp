#include "editing/shapes/ShapeOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"

namespace {

using shape_maker::Polygon;
using shape_maker::Px;
using shape_maker::WithMember;

constexpr UInt8 kButt = 0, kRoundCap = 1, kSquare = 2;
constexpr UInt8 kMiter = 0x00, kRoundJoin = 0x10, kBevel = 0x20;

// Sums the signed area the edges enclose, in square pixels: each closed loop adds its own.
struct AreaRecorder : CScanConverterBase {
    double twice_area = 0;
    int edges = 0;
    bool StartRender(bool, long, long) override { return true; }
    bool AddEdge(long x0, long y0, long x1, long y1) override {
        twice_area += (x0 / 65536.0) * (y1 / 65536.0) - (x1 / 65536.0) * (y0 / 65536.0);
        ++edges;
        return true;
    }
    bool AddEdge(float, float, float, float) override { return false; }
    bool Render(void*, ScanSpanProc) override { return true; }
    double Area() const { return std::fabs(twice_area) / 2; }
};

class ShapeOutlines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(init_bez());
        saved = the_scan_converter;
        the_scan_converter = &recorder;
    }
    void TearDown() override {
        the_scan_converter = saved;
        for (shape* s : made) dispose_cruiser(s);
    }
    shape* Stroked(const std::vector<std::pair<double, double>>& at, bool open, double width,
                   UInt8 cap_join, double miter = 7.0) {
        shape* s = Polygon(at, open);
        s->flags |= kShapeStroked;
        s->stroke_width = Fixed(width * 65536);
        s->join_cap = cap_join;
        s->miter_limit = Fixed(miter * 65536);
        made.push_back(s);
        return s;
    }
    // The stroke's area as the scan converter is given it.
    double EdgeArea(shape* s) {
        recorder = AreaRecorder{};
        COffsetAffine2D identity;
        identity.SetIdentity();
        OutlineSegments(s, identity, CRect(0, 0, 100, 100));
        return recorder.Area();
    }
    // Whether the point is on the stroke by the hit test and by the selection path, which must agree.
    bool On(shape* s, double x, double y) {
        const bool hit = pt_in_outline(Px(x, y), s);
        frisket* f = outline_frisket(s);
        const BPoint p = Px(x, y);
        const long at[2] = {p.x, p.y};
        const bool in_path = f && pt_in_frisket(at, f);
        if (f) freefrisket(f);
        EXPECT_EQ(hit, in_path) << "at (" << x << ", " << y << ")";
        return hit;
    }
    AreaRecorder recorder;
    CScanConverterBase* saved = nullptr;
    std::vector<shape*> made;
};

TEST_F(ShapeOutlines, RoundJoinsAndCapsTakeTheirArcStepFromTheHalfWidth) {
    // A 6-pixel stroke: 7 steps for hit tests, held to 8; 15 for rendering.
    EXPECT_EQ(outline_arc_steps(3.0, 1.0), 8);
    EXPECT_EQ(outline_arc_steps(3.0, 0.25), 15);
    EXPECT_EQ(outline_arc_steps(0.0, 0.25), 8);
    EXPECT_EQ(outline_arc_steps(10000.0, 0.25), 100);
}

TEST_F(ShapeOutlines, TheCapsOfAnOpenSegment) {
    // A segment 10 pixels long stroked 6 wide: butt ends at its ends, square ends 3 pixels
    // further, round ends in half circles.
    shape* butt = Stroked({{10, 20}, {20, 20}}, true, 6, kButt);
    EXPECT_NEAR(EdgeArea(butt), 60.0, 1e-3);
    EXPECT_TRUE(On(butt, 15, 22.9));
    EXPECT_FALSE(On(butt, 15, 23.1));
    EXPECT_FALSE(On(butt, 9.9, 20));
    EXPECT_TRUE(On(butt, 19.9, 17.5));

    shape* square = Stroked({{10, 20}, {20, 20}}, true, 6, kSquare);
    EXPECT_NEAR(EdgeArea(square), 96.0, 1e-3);
    EXPECT_TRUE(On(square, 7.1, 22.9));
    EXPECT_FALSE(On(square, 6.9, 20));
    EXPECT_TRUE(On(square, 22.9, 17.1));

    shape* round = Stroked({{10, 20}, {20, 20}}, true, 6, kRoundCap);
    const double circle = 3.14159265 * 9;
    EXPECT_GT(EdgeArea(round), 60 + 0.95 * circle);
    EXPECT_LT(EdgeArea(round), 60 + circle);
    EXPECT_TRUE(On(round, 8, 21));      // 2.2 pixels from the end
    EXPECT_FALSE(On(round, 7.5, 22.5));  // 3.5 pixels from the end
    EXPECT_TRUE(On(round, 22.5, 20));
}

TEST_F(ShapeOutlines, AClosedPathIsStrokedAsTwoRingsWithItsJoins) {
    const std::vector<std::pair<double, double>> square{{10, 10}, {10, 20}, {20, 20}, {20, 10}};
    // Width 2: the outer ring runs a pixel outside the square, the inner one a pixel inside.
    shape* miter = Stroked(square, false, 2, kMiter);
    EXPECT_NEAR(EdgeArea(miter), 144 - 64, 2e-3);
    EXPECT_FALSE(On(miter, 15, 15));  // the middle, away from the stroke
    EXPECT_TRUE(On(miter, 10, 15));
    EXPECT_TRUE(On(miter, 9.1, 9.1));  // the miter fills the corner
    EXPECT_FALSE(On(miter, 8.9, 15));

    shape* bevel = Stroked(square, false, 2, kBevel);
    EXPECT_NEAR(EdgeArea(bevel), 80 - 4 * 0.5, 2e-3);
    EXPECT_FALSE(On(bevel, 9.1, 9.1));  // cut off
    EXPECT_TRUE(On(bevel, 9.6, 9.6));

    shape* round = Stroked(square, false, 2, kRoundJoin | kRoundCap);
    EXPECT_TRUE(On(round, 9.4, 9.4));    // 0.85 pixels from the corner
    EXPECT_FALSE(On(round, 9.1, 9.1));   // 1.27 pixels
    // Rounded outside corners: 80 less four corners of 1 - pi / 4, the arcs drawn as chords of
    // 45 degrees at the rendering tolerance.
    const double exact = 80 - 4 * (1 - 3.14159265 / 4);
    EXPECT_NEAR(EdgeArea(round), exact - 4 * (3.14159265 / 4 - 2 * 0.5 * std::sin(3.14159265 / 4)), 2e-3);
}

TEST_F(ShapeOutlines, AMiterTurnsIntoABevelPastTheMiterLimit) {
    // A right angle: miter ratio 1.414, within 7.
    shape* right = Stroked({{10, 10}, {30, 10}, {30, 30}}, true, 2, kMiter);
    EXPECT_TRUE(On(right, 30.9, 9.1));
    // About 10 degrees: ratio 11.5, beyond 7, so a bevel; within 20 a miter.
    const std::vector<std::pair<double, double>> sharp{{10, 10}, {40, 10}, {10, 15.25}};
    shape* bevelled = Stroked(sharp, true, 2, kMiter, 7.0);
    EXPECT_FALSE(On(bevelled, 45, 9.7));
    EXPECT_FALSE(On(bevelled, 40.5, 9.5));  // the bevel reaches x = 40.17
    EXPECT_TRUE(On(bevelled, 39.9, 9.5));
    shape* mitred = Stroked(sharp, true, 2, kMiter, 20.0);
    EXPECT_TRUE(On(mitred, 45, 9.7));
}

TEST_F(ShapeOutlines, ANearReversalKeepsItsInnerPointAtTheJoint) {
    // Back along itself within a pixel: the inner offset point of the join would lie two
    // hundred pixels behind the 50-pixel segments.
    for (UInt8 join : {kMiter, kBevel, kRoundJoin}) {
        shape* s = Stroked({{100, 50}, {150, 50}, {100, 51}}, true, 4, kButt | join);
        // The two halves overlap there, which the winding rule fills.
        EXPECT_TRUE(pt_in_outline(Px(125, 50.5), s)) << int(join);
        EXPECT_TRUE(pt_in_outline(Px(101, 52.5), s)) << int(join);
        EXPECT_FALSE(pt_in_outline(Px(60, 51), s)) << int(join);
        EXPECT_FALSE(pt_in_outline(Px(-50, 52), s)) << int(join);
        EXPECT_FALSE(pt_in_outline(Px(100, 60), s)) << int(join);
        frisket* f = outline_frisket(s);
        ASSERT_NE(f, nullptr);
        EXPECT_GT(f->bounds.min_x, Px(90, 0).x) << int(join);
        freefrisket(f);
        EXPECT_LT(EdgeArea(s), 2 * 50 * 4 + 10) << int(join);
    }
}

TEST_F(ShapeOutlines, AStrokeWithoutWidthOrLengthCoversNothing) {
    shape* thin = Stroked({{10, 10}, {20, 10}}, true, 0, kRoundCap);
    EXPECT_NEAR(EdgeArea(thin), 0, 1e-9);
    EXPECT_FALSE(pt_in_outline(Px(15, 10.5), thin));
    shape* dot = Stroked({{10, 10}, {10, 10}}, true, 4, kRoundCap);
    EXPECT_FALSE(pt_in_outline(Px(10, 10), dot));
    EXPECT_EQ(outline_frisket(dot), nullptr);
}

TEST_F(ShapeOutlines, TheFillTestCombinesCompoundMembers) {
    shape* square = Polygon({{0, 0}, {0, 30}, {30, 30}, {30, 0}});
    made.push_back(square);
    EXPECT_TRUE(pt_in_shape(Px(5, 5), square));
    EXPECT_FALSE(pt_in_shape(Px(35, 5), square));
    // On a horizontal edge the half-open rule decides: an edge's end of smaller y never counts,
    // so the top edge is out and the bottom one in.
    EXPECT_FALSE(pt_in_shape(Px(5, 0), square));
    EXPECT_TRUE(pt_in_shape(Px(5, 30), square));

    // A hole, and an island inside the hole as the hole's own member: the island is filled.
    shape* island = Polygon({{13, 13}, {13, 17}, {17, 17}, {17, 13}});
    shape* hole = WithMember(Polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}}), island);
    shape* nested = WithMember(Polygon({{0, 0}, {0, 30}, {30, 30}, {30, 0}}), hole);
    made.push_back(nested);
    EXPECT_TRUE(pt_in_shape(Px(5, 5), nested));
    EXPECT_FALSE(pt_in_shape(Px(11, 11), nested));
    EXPECT_TRUE(pt_in_shape(Px(15, 15), nested));

    // The island as a second member of the outer shape, within the first: not filled.
    shape* flat = WithMember(WithMember(Polygon({{0, 0}, {0, 30}, {30, 30}, {30, 0}}),
                                        Polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}})),
                             Polygon({{13, 13}, {13, 17}, {17, 17}, {17, 13}}));
    made.push_back(flat);
    EXPECT_FALSE(pt_in_shape(Px(15, 15), flat));
    EXPECT_FALSE(pt_in_shape(Px(11, 11), flat));
    // Picking by the fill rule: inside the outer shape and an even number of members (winding),
    // or inside three sub-paths (even-odd), the point picks the shape.
    EXPECT_TRUE(pt_in_shape_select(Px(15, 15), flat));
    EXPECT_FALSE(pt_in_shape_select(Px(11, 11), flat));
    flat->flags |= kShapeEvenOdd;
    EXPECT_TRUE(pt_in_shape_select(Px(15, 15), flat));
    EXPECT_FALSE(pt_in_shape_select(Px(11, 11), flat));
}

TEST_F(ShapeOutlines, AnOpenOutlineIsFilledAsIfClosedAndFarEdgesStayExact) {
    shape* corner = Polygon({{0, 0}, {10, 0}, {10, 10}}, true);
    made.push_back(corner);
    EXPECT_TRUE(pt_in_shape(Px(8, 2), corner));
    EXPECT_FALSE(pt_in_shape(Px(2, 8), corner));
    // Edges far beyond 170 pixels from the point: the test stays exact.
    shape* big = Polygon({{0, 0}, {2000, 0}, {0, 1000}});
    made.push_back(big);
    EXPECT_TRUE(pt_in_shape(Px(999, 499), big));
    EXPECT_FALSE(pt_in_shape(Px(1001, 501), big));
}

// The crossing count over every flattened edge, without passing any segment by.
BPoint ref_point{0, 0}, ref_last{0, 0};
int ref_count = 0;
bool ref_winding = true;

bool ReferenceInside(shape* s, const BPoint& p) {
    shape_procs procs;
    std_shape_procs(&procs, kWalkFlatten | kWalkPictureCoordinates | kWalkCloseOpen | kWalkOwnOutline);
    procs.fp_proc = [](shape_point* q, control_point*) {
        ref_last = {q->x, q->y};
        return short(0);
    };
    procs.np_proc = [](shape_point* q, control_point*) {
        const BPoint n{q->x, q->y};
        const short c = findcrossing(ref_point, ref_last, n);
        ref_count += ref_winding ? c : std::abs(c);
        ref_last = n;
        return short(0);
    };
    ref_point = p;
    ref_count = 0;
    ref_winding = !(s->flags & kShapeEvenOdd);
    proc_edgequeue(s, &procs);
    return ref_winding ? ref_count != 0 : (ref_count & 1) != 0;
}

TEST_F(ShapeOutlines, PassingSegmentsByGivesTheFullCount) {
    // A wavy curve whose handles swing out: segments wholly to the right of a point count by
    // their chords, those above, below and to the left not at all, under either rule.
    std::vector<control_point> r;
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * 3.14159265 * i / 12, b = 2 * 3.14159265 * (i + 1) / 12;
        const double ra = 30 + 12 * std::sin(5 * a), rb = 30 + 12 * std::sin(5 * b);
        r.push_back({0, Px(50 + ra * std::cos(a), 50 + ra * std::sin(a)),
                     Px(50 + 45 * std::cos(a + 0.9), 50 + 45 * std::sin(a + 0.9)),
                     Px(50 + rb * std::cos(b - 0.3), 50 + rb * std::sin(b - 0.3)), {0, 0, 0}});
    }
    shape* s = shape_maker::FromRecords(r, false);
    made.push_back(s);
    int inside = 0;
    for (bool even_odd : {false, true}) {
        s->flags = even_odd ? kShapeEvenOdd : 0;
        for (int y = 0; y <= 100; y += 3)
            for (int x = 0; x <= 100; x += 3) {
                const BPoint p = Px(x + 0.25, y + 0.5);
                const bool want = ReferenceInside(s, p);
                inside += want;
                ASSERT_EQ(pt_in_shape(p, s), want) << x << ", " << y << " even-odd " << even_odd;
            }
    }
    EXPECT_GT(inside, 100);
}

}  // namespace
