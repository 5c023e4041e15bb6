// The core library's integer rectangle: left, top, right, bottom, half-open.
#pragma once

#include "platform/core/MacTypes.h"

struct TKVPoint {
    SInt32 x;
    SInt32 y;
};

class TKVRect {
public:
    SInt32 left, top, right, bottom;

    TKVRect() = default;  // uninitialised
    TKVRect(SInt32 l, SInt32 t, SInt32 r, SInt32 b) : left(l), top(t), right(r), bottom(b) {}
    TKVRect(const TKVPoint& topLeft, const TKVPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

    void SetEmpty();
    // left = top = 2,147,483,647, right = bottom = -2,147,483,647.
    void SetInvalid();

    bool Empty() const { return !(top < bottom && left < right); }
    SInt32 GetArea() const;
    bool Equal(const TKVRect& r) const;
    bool EqualDimensions(const TKVRect& r) const;

    bool PtInside(const TKVPoint& p) const;
    TKVPoint PinPoint(const TKVPoint& p, TKVPoint& out) const;
    void PtToRect(const TKVPoint& a, const TKVPoint& b);

    bool RectInside(const TKVRect& other) const;
    bool RectInRect(const TKVRect& other) const;
    bool RectOverRect(const TKVRect& other) const;

    bool Intersect(const TKVRect& other, bool emptyOnMiss);
    void Union(const TKVRect& other);
    void SafeUnion(const TKVRect& other);
    void UnionPt(const TKVPoint& p);

    void Inset(SInt32 dx, SInt32 dy);
    void Offset(SInt32 dx, SInt32 dy);
    TKVRect& operator+=(const TKVPoint& p);
    TKVRect& operator-=(const TKVPoint& p);

    TKVPoint GetCenter() const;
    TKVPoint TopCenter() const;
    TKVPoint BottomCenter() const;
    TKVPoint LeftCenter() const;
    TKVPoint RightCenter() const;

    void CenterInside(const TKVRect& other);
    // Takes the other's shape at the largest size that fits this rectangle's width and height,
    // centred in that size from the origin. A model with no width or height has no shape to
    // give; one with only one of them gives a line of that length.
    void Proportion(const TKVRect& other);
    void Scale(float f);
};
