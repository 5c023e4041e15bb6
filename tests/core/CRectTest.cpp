/*
 * Checks rectangle construction, hit tests, movement and accumulation. Left and top belong to a
 * rectangle while right and bottom lie just outside it, and most expected numbers follow from
 * that. A flat rectangle still moves and insets, but a nullified one ignores both until a point or
 * rectangle is added.
 */
#include <gtest/gtest.h>

#include "core/CRect.h"

namespace {

TEST(CRect, ToolboxOrderConstructionAndSize) {
    // The order is top, left, bottom, right, whereas CPoint takes x before y.
    CRect r(10, 20, 30, 40);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 20);
    CRect zero;
    EXPECT_EQ(zero.left | zero.top | zero.right | zero.bottom, 0);
    CPoint tl, tr, br, bl;
    r.GetPoints(tl, tr, br, bl);
    EXPECT_EQ(tr.x, 40);
    EXPECT_EQ(tr.y, 10);
    EXPECT_EQ(bl.x, 20);
    EXPECT_EQ(bl.y, 30);
    // The calls chain, so the first must return r itself; through a copy, r.left would stay 20.
    r.SetBottomRight(CPoint(50, 60)).SetTopLeft(CPoint(1, 2));
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
}

TEST(CRect, EdgesAreOutsideAndSharedEdgesDoNotOverlap) {
    CRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.PtInside(CPoint(0, 0)));
    EXPECT_FALSE(r.PtInside(CPoint(10, 5)));
    EXPECT_FALSE(r.PtInside(CPoint(5, 10)));
    // Its left edge, 10, equals the right edge of r, and neither shares a point with the other.
    CRect right(0, 10, 10, 20);
    EXPECT_TRUE(r.Outside(right));
    EXPECT_FALSE(r.Outside(CRect(9, 9, 20, 20)));
    EXPECT_TRUE(CRect(2, 2, 8, 8).Inside(r));
    Rect a = {0, 0, 10, 10}, b = {0, 10, 10, 20};
    EXPECT_TRUE(RectOutsideRect(&a, &b));
    b.left = 9;
    EXPECT_FALSE(RectOutsideRect(&a, &b));
}

TEST(CRect, EmptyMovesButNullStays) {
    CRect flat(0, 5, 10, 5);  // right = left
    EXPECT_FALSE(flat.Null());
    EXPECT_EQ(flat.Width(), 0);
    flat.Translate(CVector(10, 0));
    EXPECT_EQ(flat.left, 15);
    flat.Inset(0, 1);
    EXPECT_EQ(flat.top, 1);
    EXPECT_EQ(flat.bottom, 9);

    CRect null;
    null.Nullify();
    EXPECT_TRUE(null.Null());
    EXPECT_EQ(null.Width(), 0);
    const CRect before = null;
    null.Inset(1, 1);
    null += CVector(5, 5);
    null -= CVector(5, 5);
    EXPECT_EQ(null.left, before.left);
    EXPECT_EQ(null.right, before.right);
}

TEST(CRect, AccumulatingFromNullified) {
    CRect r;
    r.Nullify();
    // A point covers one unit, so right and bottom land one past it: (5, 7) gives 6 and 8. Without
    // that the added point would fail PtInside.
    r.AddPoint(CPoint(5, 7));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.bottom, 8);
    r.AddPoint(CPoint(2, 9));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 10);

    CRect u;
    u.Nullify();
    u.Add(CRect(1, 2, 3, 4));
    EXPECT_EQ(u.top, 1);
    EXPECT_EQ(u.left, 2);
    EXPECT_EQ(u.bottom, 3);
    EXPECT_EQ(u.right, 4);
    // Rectangles that do not meet leave the null state, not one with its edges crossed.
    u.Intersect(CRect(10, 10, 20, 20));
    EXPECT_TRUE(u.Null());
}

TEST(CRect, CenterTruncatesAndToolboxRoundTrip) {
    // The middle of -3 and 0 is -1.5, which goes toward zero to -1.
    CRect r(0, -3, 0, 0);
    CPoint c;
    r.Center(c);
    EXPECT_EQ(c.x, -1);
    CRect wide(-40000, 70000, 5, -2);
    TRect t;
    // The edges keep their low 16 bits without clamping: -40000 becomes 25536 and 70000 becomes
    // 4464. TPut then widens those values, so the original edges are lost.
    wide.TGet(t);
    EXPECT_EQ(t.top, SInt16(-40000));
    EXPECT_EQ(t.left, SInt16(70000));
    CRect back;
    back.TPut(t);
    EXPECT_EQ(back.top, SInt16(-40000));
    EXPECT_EQ(back.right, -2);
}

}  // namespace
