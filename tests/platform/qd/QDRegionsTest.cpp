/*
 * Checks region set operations by pixel count and by point and rectangle hits; the Rgn wrapper
 * creates a region handle and disposes it at the end of each test.
 */
#include <gtest/gtest.h>

#include "platform/qd/QDRegions.h"

namespace {

struct Rgn {
    Rgn() : h(NewRgn()) {}
    explicit Rgn(Rect r) : h(NewRgn()) { RectRgn(h, &r); }
    ~Rgn() { DisposeRgn(h); }
    RgnHandle h;
};

TEST(QDRegions, UnionIntersectionAndDifferenceCountPixelsExactly) {
    Rgn a(Rect{0, 0, 10, 10}), b(Rect{5, 5, 15, 15}), u, s, d;
    // Each square has 100 pixels and they share 25: the union is 100 + 100 - 25 = 175, the
    // difference 75.
    UnionRgn(a.h, b.h, u.h);
    SectRgn(a.h, b.h, s.h);
    DiffRgn(a.h, b.h, d.h);
    EXPECT_EQ(RegionArea(u.h), 175);
    EXPECT_EQ(RegionArea(s.h), 25);
    EXPECT_EQ(RegionArea(d.h), 75);
    Rect bounds;
    GetRegionBounds(u.h, &bounds);
    EXPECT_EQ(bounds.bottom, 15);
    EXPECT_EQ(bounds.right, 15);
    EXPECT_TRUE(PtInRgn(Point{12, 12}, u.h));
    EXPECT_FALSE(PtInRgn(Point{12, 12}, d.h));
    // Row 2, column 12 is inside the union's bounds but in neither square.
    EXPECT_FALSE(PtInRgn(Point{2, 12}, u.h));
}

TEST(QDRegions, ResultMayBeASourceAndEmptyRegionsBehave) {
    Rgn a(Rect{0, 0, 4, 4}), b(Rect{2, 2, 6, 6}), e;
    UnionRgn(a.h, b.h, a.h);
    EXPECT_EQ(RegionArea(a.h), 28);
    SectRgn(a.h, e.h, a.h);
    EXPECT_TRUE(EmptyRgn(a.h));
    Rect r{1, 1, 1, 5};
    RectRgn(b.h, &r);  // an empty rectangle gives an empty region
    EXPECT_TRUE(EmptyRgn(b.h));
    DisposeRgn(nullptr);
}

TEST(QDRegions, RectInRegionAndOffsetAndEquality) {
    Rgn a(Rect{0, 0, 10, 10}), hole(Rect{3, 3, 6, 6}), ring;
    DiffRgn(a.h, hole.h, ring.h);
    // The second rectangle starts in the hole at (5, 5) but reaches (6, 6), which belongs to the
    // ring.
    Rect inside_hole{4, 4, 5, 5}, touching{5, 5, 7, 7};
    EXPECT_FALSE(RectInRgn(&inside_hole, ring.h));
    EXPECT_TRUE(RectInRgn(&touching, ring.h));
    Rgn back;
    UnionRgn(ring.h, hole.h, back.h);
    EXPECT_TRUE(EqualRgn(back.h, a.h));
    OffsetRgn(back.h, 5, -2);
    EXPECT_TRUE(PtInRgn(Point{-2, 5}, back.h));
    EXPECT_FALSE(EqualRgn(back.h, a.h));
}

}  // namespace
