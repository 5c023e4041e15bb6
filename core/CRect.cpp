/*
 * Keeps rectangles as half-open integer ranges: left and top belong to the rectangle, right and
 * bottom do not. Edge arithmetic wraps modulo 2^32. A rectangle inverted by Nullify is the start
 * from which Add and AddPoint grow a bounding box, and since moving and insetting skip null
 * rectangles, that start survives them.
 */
#include "core/CRect.h"

namespace {
// Goes through unsigned numbers because signed overflow is undefined in C++.
inline SInt32 wrapAdd(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
inline SInt32 wrapSub(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }
}  // namespace

// The 32-bit difference is cut to 16 bits: a width of 40,000 comes back as -25,536.
SInt16 CRect::Width() const { return Null() ? 0 : SInt16(wrapSub(right, left)); }
SInt16 CRect::Height() const { return Null() ? 0 : SInt16(wrapSub(bottom, top)); }

// With the edges at opposite extremes the first point replaces all four: adding (5, 7) gives left
// 5, top 7, right 6, bottom 8.
void CRect::Nullify() {
    left = top = 2147483647;
    right = bottom = SInt32(0x80000000u);
}

void CRect::GetPoints(CPoint& topLeft, CPoint& topRight, CPoint& bottomRight,
                      CPoint& bottomLeft) const {
    TopLeft(topLeft);
    TopRight(topRight);
    BottomRight(bottomRight);
    BottomLeft(bottomLeft);
}

CRect& CRect::SetTopLeft(const CPoint& p) {
    left = p.x, top = p.y;
    return *this;
}
CRect& CRect::SetTopRight(const CPoint& p) {
    right = p.x, top = p.y;
    return *this;
}
CRect& CRect::SetBottomRight(const CPoint& p) {
    right = p.x, bottom = p.y;
    return *this;
}
CRect& CRect::SetBottomLeft(const CPoint& p) {
    left = p.x, bottom = p.y;
    return *this;
}

void CRect::Center(CPoint& p) const {
    p = CPoint(wrapAdd(left, right) / 2, wrapAdd(top, bottom) / 2);
}

void CRect::Inset(SInt32 dx, SInt32 dy) {
    if (Null()) return;
    left = wrapAdd(left, dx);
    top = wrapAdd(top, dy);
    right = wrapSub(right, dx);
    bottom = wrapSub(bottom, dy);
}

void CRect::Translate(const CVector& v) {
    if (Null()) return;
    left = wrapAdd(left, v.dx);
    right = wrapAdd(right, v.dx);
    top = wrapAdd(top, v.dy);
    bottom = wrapAdd(bottom, v.dy);
}

CRect& CRect::operator+=(const CVector& v) {
    Translate(v);
    return *this;
}

CRect& CRect::operator-=(const CVector& v) {
    Translate(CVector(wrapSub(0, v.dx), wrapSub(0, v.dy)));
    return *this;
}

// The far edges go one past the point, so that PtInside holds for it afterwards.
void CRect::AddPoint(const CPoint& p) {
    if (p.x < left) left = p.x;
    if (p.y < top) top = p.y;
    if (p.x >= right) right = wrapAdd(p.x, 1);
    if (p.y >= bottom) bottom = wrapAdd(p.y, 1);
}

// A nullified r changes nothing, but a default one at 0, 0, 0, 0 still pulls the edges out to the
// origin.
void CRect::Add(const CRect& r) {
    if (r.left < left) left = r.left;
    if (r.top < top) top = r.top;
    if (r.right > right) right = r.right;
    if (r.bottom > bottom) bottom = r.bottom;
}

// Rectangles that lie apart leave an inverted result, which Null reports: 0 … 10 with 20 … 30
// gives left 20, right 10. Touching ones leave an empty result that is not null.
void CRect::Intersect(const CRect& r) {
    if (r.left > left) left = r.left;
    if (r.top > top) top = r.top;
    if (r.right < right) right = r.right;
    if (r.bottom < bottom) bottom = r.bottom;
}

bool CRect::PtInside(const CPoint& p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

bool CRect::Outside(const CRect& r) const {
    return !(r.left < right && r.top < bottom && left < r.right && top < r.bottom);
}

bool CRect::Inside(const CRect& r) const {
    return left >= r.left && right <= r.right && top >= r.top && bottom <= r.bottom;
}

void CRect::TGet(TRect& t) const {
    t.top = SInt16(top);
    t.left = SInt16(left);
    t.bottom = SInt16(bottom);
    t.right = SInt16(right);
}

void CRect::TPut(const TRect& t) {
    top = t.top;
    left = t.left;
    bottom = t.bottom;
    right = t.right;
}

bool RectOutsideRect(Rect* a, Rect* b) {
    return !(b->left < a->right && b->top < a->bottom && a->left < b->right && a->top < b->bottom);
}
