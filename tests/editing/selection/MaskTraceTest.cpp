#include "editing/selection/MaskTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/DocumentFixture.h"
#include "editing/selection/Frisket.h"

namespace {

constexpr SInt32 kOne = 0x10000;

class Tracing : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        doc = Current(40, 50, 0xFFFFFFFF);
    }
    void TearDown() override {
        if (traced) freefrisket(traced);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    void Mask(int x, int y, UInt8 v) { Put(doc->pd, y, x, (Get(doc->pd, y, x) & 0x00FFFFFF) | UInt32(v) << 24); }
    void Block(int l, int t, int r, int b, UInt8 v = 0) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) Mask(x, y, v);
    }
    frisket* Trace(Rect area = {0, 0, 40, 50}) {
        if (traced) freefrisket(traced);
        traced = generate_frisket_from_mask(doc, &area);
        return traced;
    }
    static std::vector<frisket*> Members(queue* list) {
        std::vector<frisket*> out;
        for (queue* q = list->next; q != list; q = q->next) out.push_back(frisket_of(q));
        return out;
    }
    static bool Inside(const frisket* f, double x, double y) {
        const long p[2] = {long(x * kOne), long(y * kOne)};
        return pt_in_frisket(p, f);
    }
    canvas* doc = nullptr;
    frisket* traced = nullptr;
};

TEST_F(Tracing, TooSmallOrEmptySelectionsGiveNothing) {
    EXPECT_EQ(Trace(), nullptr);  // nothing selected
    Mask(10, 10, 100);             // one pixel, partly: a diamond a third of a pixel across
    EXPECT_EQ(Trace(), nullptr);
    // Fully selected, the diamond's box is just over a square pixel: it stays, its corners
    // kept although the window over them closes on its first point.
    Mask(10, 10, 0);
    ASSERT_NE(Trace(), nullptr);
    auto m = Members(&traced->holes);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->point_count, 4);
    EXPECT_NEAR((m[0]->bounds.max_x - m[0]->bounds.min_x) / double(kOne), 1.0, 0.01);
    Mask(10, 10, 255);
    EXPECT_TRUE(calls.alerts.empty());
    Rect outside{50, 60, 70, 80};
    EXPECT_EQ(Trace(outside), nullptr);
    // The whole picture became the mask bounds.
    EXPECT_EQ(doc->mask_rect.bottom, 40);
    EXPECT_EQ(doc->mask_rect.right, 50);
}

TEST_F(Tracing, ABlockIsOneClockwiseContourAlongItsHalfwayLine) {
    Block(10, 10, 12, 12);
    ASSERT_NE(Trace(), nullptr);
    EXPECT_TRUE(traced->group);
    auto m = Members(&traced->holes);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->flags, kFrisketRendered);
    EXPECT_GT(m[0]->name[0], 0);
    EXPECT_GT(traced->name[0], 0);
    EXPECT_EQ(pts_ort(m[0]), 0);
    // Half-way between the selected centres (10.5, 11.5) and the unselected ones around them.
    EXPECT_NEAR(m[0]->bounds.min_x / double(kOne), 10.0, 0.01);
    EXPECT_NEAR(m[0]->bounds.max_x / double(kOne), 12.0, 0.01);
    EXPECT_GT(m[0]->bounds.max_x - m[0]->bounds.min_x, 2 * kOne - 1);
    EXPECT_TRUE(Inside(m[0], 11, 11));
    EXPECT_FALSE(Inside(m[0], 13, 11));
}

TEST_F(Tracing, RingsGetHolesAndIslandsStaySeparate) {
    Block(5, 5, 25, 25);
    Block(10, 10, 20, 20, 255);  // the ring's hole
    Block(13, 13, 17, 17);       // an island inside the hole
    Block(30, 5, 40, 15);        // an island beside the ring
    ASSERT_NE(Trace(), nullptr);
    auto top = Members(&traced->holes);
    ASSERT_EQ(top.size(), 3u);
    int rings = 0;
    for (frisket* f : top) {
        EXPECT_FALSE(f->flags & kFrisketInverted);
        EXPECT_EQ(pts_ort(f), 0);
        auto holes = Members(&f->holes);
        if (holes.empty()) continue;
        ++rings;
        ASSERT_EQ(holes.size(), 1u);
        EXPECT_TRUE(holes[0]->flags & kFrisketInverted);
        EXPECT_EQ(pts_ort(holes[0]), 1);
        EXPECT_TRUE(Inside(f, 7, 7));
        EXPECT_FALSE(Inside(f, 15, 11));  // in the hole
    }
    EXPECT_EQ(rings, 1);
    // The island in the hole is a contour of its own at top level.
    const long mid[2] = {15 * kOne, 15 * kOne};
    EXPECT_NE(pt_in_frisket_queue(mid, &traced->holes), nullptr);
}

TEST_F(Tracing, TheAreaEdgeClosesASelectionThatTouchesIt) {
    Block(0, 0, 6, 40);
    Rect part{0, 0, 20, 50};
    ASSERT_NE(Trace(part), nullptr);
    auto m = Members(&traced->holes);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_LE(m[0]->bounds.min_x, kOne / 2);
    EXPECT_LE(m[0]->bounds.max_y, 20 * kOne + kOne / 100);
    EXPECT_TRUE(Inside(m[0], 3, 10));
}

TEST_F(Tracing, HalfwayIsBelow128) {
    Block(10, 10, 14, 14, 128);  // not selected
    EXPECT_EQ(Trace(), nullptr);
    Block(10, 10, 14, 14, 127);
    EXPECT_NE(Trace(), nullptr);
}

TEST_F(Tracing, BlocksMeetingAtACornerJoinOnlyWhenTheirValuesAgree) {
    struct Case {
        UInt8 a, b;
        size_t contours;
    } cases[] = {{0, 0, 1}, {0, 100, 2}};
    for (const Case& c : cases) {
        Block(0, 0, 50, 40, 255);
        Block(10, 10, 12, 12, c.a);
        Block(12, 12, 14, 14, c.b);
        // The unselected corners of the cell between them differ by nothing; the selected ones
        // by b - a.
        ASSERT_NE(Trace(), nullptr);
        EXPECT_EQ(Members(&traced->holes).size(), c.contours) << int(c.b);
        freefrisket(traced);
        traced = nullptr;
    }
}

TEST_F(Tracing, ManyIslandsAreEachTraced) {
    for (int y = 1; y < 38; y += 4)
        for (int x = 1; x < 48; x += 4) Block(x, y, x + 2, y + 2);
    ASSERT_NE(Trace(), nullptr);
    EXPECT_EQ(Members(&traced->holes).size(), 10u * 12u);
}

TEST(TraceThinning, PointsOnALineGoAndCornersStay) {
    // A closed square with points every pixel along its sides.
    std::vector<BPoint> pts;
    for (int i = 0; i < 20; ++i) pts.push_back({i * kOne, 0});
    for (int i = 0; i < 20; ++i) pts.push_back({20 * kOne, i * kOne});
    for (int i = 20; i > 0; --i) pts.push_back({i * kOne, 20 * kOne});
    for (int i = 20; i > 0; --i) pts.push_back({0, i * kOne});
    pts.push_back(pts[0]);
    long n = long(pts.size());
    simplify_trace_chain(pts.data(), n);
    EXPECT_LT(n, 20);
    for (const BPoint& c : {BPoint{20 * kOne, 0}, BPoint{20 * kOne, 20 * kOne}, BPoint{0, 20 * kOne}}) {
        bool found = false;
        for (long i = 0; i < n; ++i) found |= pts[size_t(i)].x == c.x && pts[size_t(i)].y == c.y;
        EXPECT_TRUE(found) << c.x / kOne << "," << c.y / kOne;
    }
    // A short chain whose window closes on itself (first point = last) is measured from its
    // start: the far points stay.
    std::vector<BPoint> diamond = {{0, kOne}, {kOne, 0}, {2 * kOne, kOne}, {kOne, 2 * kOne}, {0, kOne}};
    long m = 5;
    simplify_trace_chain(diamond.data(), m);
    EXPECT_EQ(m, 5);
}

}  // namespace
