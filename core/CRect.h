// The integer rectangle of the older code, with its point and vector: left, top, right, bottom,
// half-open, constructed in toolbox order.
#pragma once

#include "platform/core/MacTypes.h"

struct CPoint {
    SInt32 x, y;
    CPoint() = default;  // undefined values
    CPoint(SInt32 px, SInt32 py) : x(px), y(py) {}
};

struct CVector {
    SInt32 dx, dy;
    CVector() = default;
    CVector(SInt32 vx, SInt32 vy) : dx(vx), dy(vy) {}
};

// The toolbox-ordered rectangle: top, left, bottom, right, 16 bits each.
typedef Rect TRect;

class CRect {
public:
    SInt32 left, top, right, bottom;

    CRect() : left(0), top(0), right(0), bottom(0) {}
    CRect(SInt32 t, SInt32 l, SInt32 b, SInt32 r) : left(l), top(t), right(r), bottom(b) {}

    // Null: right < left or bottom < top. A rectangle with right = left is empty, not null.
    bool Null() const { return right < left || bottom < top; }
    SInt16 Width() const;
    SInt16 Height() const;
    // The neutral start for Add and AddPoint.
    void Nullify();

    void TopLeft(CPoint& p) const { p = CPoint(left, top); }
    void TopRight(CPoint& p) const { p = CPoint(right, top); }
    void BottomRight(CPoint& p) const { p = CPoint(right, bottom); }
    void BottomLeft(CPoint& p) const { p = CPoint(left, bottom); }
    void GetPoints(CPoint& topLeft, CPoint& topRight, CPoint& bottomRight,
                   CPoint& bottomLeft) const;
    CRect& SetTopLeft(const CPoint& p);
    CRect& SetTopRight(const CPoint& p);
    CRect& SetBottomRight(const CPoint& p);
    CRect& SetBottomLeft(const CPoint& p);
    void Center(CPoint& p) const;

    // These leave a null rectangle where it is.
    void Inset(SInt32 dx, SInt32 dy);
    void Translate(const CVector& v);
    CRect& operator+=(const CVector& v);
    CRect& operator-=(const CVector& v);

    void AddPoint(const CPoint& p);
    void Add(const CRect& r);
    void Intersect(const CRect& r);
    bool PtInside(const CPoint& p) const;
    // Touching edges count as outside.
    bool Outside(const CRect& r) const;
    bool Inside(const CRect& r) const;

    void TGet(TRect& t) const;
    void TPut(const TRect& t);
};

bool RectOutsideRect(Rect* a, Rect* b);
