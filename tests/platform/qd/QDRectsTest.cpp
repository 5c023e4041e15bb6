/*
 * Checks rectangle and point arithmetic by value, including results written over an argument and
 * empty results, which come back as all zeros.
 */
#include <gtest/gtest.h>

#include "platform/qd/QDRects.h"

namespace {

bool Same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST(QDRects, SectRect) {
    const Rect a{0, 0, 10, 20}, b{5, 15, 30, 40}, apart{10, 0, 20, 20}, none{0, 0, 0, 0};
    Rect out{1, 1, 1, 1};
    EXPECT_TRUE(SectRect(&a, &b, &out));
    EXPECT_TRUE(Same(out, Rect{5, 15, 10, 20}));
    EXPECT_FALSE(SectRect(&a, &apart, &out));  // touching edges share nothing
    EXPECT_TRUE(Same(out, none));
    Rect in = a;
    EXPECT_TRUE(SectRect(&in, &b, &in));  // into one of its own arguments
    EXPECT_TRUE(Same(in, Rect{5, 15, 10, 20}));
    EXPECT_TRUE(EmptyRect(&none));
    EXPECT_FALSE(EmptyRect(&a));
}

}  // namespace

namespace {

TEST(QDRects, Arithmetic) {
    Rect r;
    // SetRect takes left, top, right, bottom, while Rect stores top, left, bottom, right; likewise
    // OffsetRect and InsetRect take the horizontal amount first.
    SetRect(&r, 1, 2, 11, 22);
    EXPECT_TRUE(Same(r, Rect{2, 1, 22, 11}));
    OffsetRect(&r, -1, 3);
    EXPECT_TRUE(Same(r, Rect{5, 0, 25, 10}));
    InsetRect(&r, 2, 5);
    EXPECT_TRUE(Same(r, Rect{10, 2, 20, 8}));
    // The width is 6, so moving both sides in by 4 would put left at 6 and right at 4.
    InsetRect(&r, 4, 0);  // inside out
    EXPECT_TRUE(Same(r, Rect{0, 0, 0, 0}));
    Rect a{0, 0, 2, 2}, b{5, -3, 6, 1}, u;
    UnionRect(&a, &b, &u);
    EXPECT_TRUE(Same(u, Rect{0, -3, 6, 2}));
    EXPECT_TRUE(PtInRect(Point{1, 1}, &a));
    EXPECT_FALSE(PtInRect(Point{2, 1}, &a));  // bottom and right edges are outside
    EXPECT_TRUE(EqualRect(&a, &a));
    Pt2Rect(Point{9, 1}, Point{3, 4}, &u);
    EXPECT_TRUE(Same(u, Rect{3, 1, 9, 4}));
    Point p{1, 2}, q{10, 20};
    AddPt(p, &q);
    EXPECT_TRUE(EqualPt(q, Point{11, 22}));
    SubPt(p, &q);
    // SetPt takes h before v, while Point stores v first, so this is Point{10, 20}, the value q
    // returns to after SubPt.
    SetPt(&p, 20, 10);
    EXPECT_TRUE(EqualPt(q, p));
}

}  // namespace
