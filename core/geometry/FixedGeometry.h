// 16.16 fixed-point points, vectors, bounds and affine transforms, a float bounding box beside
// them, and the affine transform decomposed into scale, aspect, shear, rotation and flips.
// Plain values: nothing here allocates.
#pragma once

#include "brushes/computed/CPoint2D.h"
#include "core/CRect.h"
#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

struct CFixedVector2;

struct CFixedPoint2 {
    Fixed x, y;

    CFixedPoint2() = default;  // undefined values
    CFixedPoint2(long px, long py) : x(Fixed(px)), y(Fixed(py)) {}
    // Whole pixels to 16.16.
    CFixedPoint2(const CPoint& p);

    bool operator==(const CFixedPoint2& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CFixedPoint2& p) const { return !(*this == p); }
    CFixedPoint2 operator-() const;
    CFixedPoint2& operator*=(long s);
    CFixedPoint2 operator*(long s) const;
    // Dividing by 0 leaves the point as it is.
    CFixedPoint2& operator/=(long s);
    CFixedPoint2 operator/(long s) const;
    CFixedPoint2& operator+=(const CFixedVector2& v);
    CFixedPoint2& operator-=(const CFixedVector2& v);
    // Sets this point to the midpoint of p and q, rounded down.
    CFixedPoint2& Average(const CFixedPoint2& p, const CFixedPoint2& q);
};

struct CFixedVector2 {
    Fixed x, y;

    CFixedVector2() = default;  // undefined values
    CFixedVector2(long vx, long vy) : x(Fixed(vx)), y(Fixed(vy)) {}

    bool operator==(const CFixedVector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const CFixedVector2& v) const { return !(*this == v); }
    CFixedVector2 operator-() const;
    CFixedVector2& operator*=(long s);
    CFixedVector2 operator*(long s) const;
    CFixedVector2& operator/=(long s);
    CFixedVector2 operator/(long s) const;
    CFixedVector2& operator+=(const CFixedVector2& v);
    CFixedVector2& operator-=(const CFixedVector2& v);

    Fixed Length() const;
    Fixed LengthSquared() const;
    // To unit length; a zero vector stays zero.
    void Normalize();
    // Writes what Normalize would make of this vector; false for a zero vector.
    bool Normalize(CFixedVector2& out) const;
};

CFixedPoint2 operator+(const CFixedPoint2& p, const CFixedVector2& v);
CFixedPoint2 operator+(const CFixedVector2& v, const CFixedPoint2& p);
CFixedPoint2 operator-(const CFixedPoint2& p, const CFixedVector2& v);
CFixedPoint2 operator+(const CFixedPoint2& p, const CFixedPoint2& q);
CFixedVector2 operator-(const CFixedPoint2& p, const CFixedPoint2& q);
CFixedVector2 operator+(const CFixedVector2& v, const CFixedVector2& w);
CFixedVector2 operator-(const CFixedVector2& v, const CFixedVector2& w);
// Dot and cross products.
Fixed operator|(const CFixedVector2& v, const CFixedVector2& w);
Fixed operator&(const CFixedVector2& v, const CFixedVector2& w);

Fixed TFixedVectorLength(Fixed x, Fixed y);

void Vector2DtoFixedPoint2(const Vector2D& v, CFixedPoint2& p);
void FixedPoint2toVector2D(const CFixedPoint2& p, Vector2D& v);
void FixedVector2toVector2D(const CFixedVector2& p, Vector2D& v);

// Closed bounds: a point on an edge is inside. Operations other than the corner accessors,
// Nullify, Null, Add, AddPoint and Intersect leave null bounds alone.
class CBounds {
public:
    Fixed left, top, right, bottom;

    void Nullify();
    bool Null() const { return right < left || bottom < top; }
    Fixed MinX() const { return left; }
    Fixed MinY() const { return top; }
    Fixed MaxX() const { return right; }
    Fixed MaxY() const { return bottom; }
    Fixed Width() const;
    Fixed Height() const;

    void TopLeft(CFixedPoint2& p) const { p = CFixedPoint2(left, top); }
    void TopRight(CFixedPoint2& p) const { p = CFixedPoint2(right, top); }
    void BottomRight(CFixedPoint2& p) const { p = CFixedPoint2(right, bottom); }
    void BottomLeft(CFixedPoint2& p) const { p = CFixedPoint2(left, bottom); }
    void GetPoints(CFixedPoint2& topLeft, CFixedPoint2& topRight, CFixedPoint2& bottomRight,
                   CFixedPoint2& bottomLeft) const;
    CBounds& SetTopLeft(const CFixedPoint2& p);
    CBounds& SetTopRight(const CFixedPoint2& p);
    CBounds& SetBottomRight(const CFixedPoint2& p);
    CBounds& SetBottomLeft(const CFixedPoint2& p);
    void Center(CFixedPoint2& p) const;

    void AddPoint(const CFixedPoint2& p);
    void Add(const CBounds& b);
    void Intersect(const CBounds& b);
    void Inset(Fixed dx, Fixed dy);
    void Translate(const CFixedVector2& v);
    void Scale(long s);
    void ScaleAboutCenter(long s);
    void ConvertFromRect(const CRect& r);
    // The smallest rectangle of whole pixels that covers the bounds; null bounds give null.
    void ConvertToRect(CRect& r) const;
};

class CBounds2D {
public:
    float left, top, right, bottom;

    void Nullify();
    bool Null() const { return left > right || top > bottom; }
    float Width() const;
    float Height() const;

    void TopLeft(CPoint2D& p) const { p = CPoint2D(left, top); }
    void TopRight(CPoint2D& p) const { p = CPoint2D(right, top); }
    void BottomRight(CPoint2D& p) const { p = CPoint2D(right, bottom); }
    void BottomLeft(CPoint2D& p) const { p = CPoint2D(left, bottom); }
    CBounds2D& SetTopLeft(const CPoint2D& p);
    CBounds2D& SetTopRight(const CPoint2D& p);
    CBounds2D& SetBottomRight(const CPoint2D& p);
    CBounds2D& SetBottomLeft(const CPoint2D& p);
    void Center(CPoint2D& p) const;

    void AddPoint(const CPoint2D& p);
    void Add(const CBounds2D& b);
    void Intersect(const CBounds2D& b);
    void Inset(float dx, float dy);
    void Scale(float s);
    void ScaleAboutCenter(float s);
    // Moves by the vector's raw 32-bit values taken as plain numbers.
    void Translate(const CFixedVector2& v);
    void ConvertFromRect(const CRect& r);
    void ConvertToRect(CRect& r) const;
};

class CMasterAffine2D;

// (x, y) maps to (a x + c y + tx, b x + d y + ty).
class CAffine2D {
public:
    Fixed a, b, c, d, tx, ty;

    void Init(Fixed a, Fixed b, Fixed c, Fixed d, Fixed tx, Fixed ty);
    void Fetch(Fixed* a, Fixed* b, Fixed* c, Fixed* d, Fixed* tx, Fixed* ty) const;
    void SetIdentity();
    // A translation applied after the transform.
    void Translate(const CFixedVector2& v);

    void Transform(CFixedPoint2& p) const;
    void Transform(const CFixedPoint2& in, CFixedPoint2& out) const;
    void VecTransform(CFixedVector2& v) const;
    // A singular transform sends everything to (0, 0).
    void InverseTransform(CFixedPoint2& p) const;
    void InverseTransformVec(CFixedVector2& v) const;
    void TransformBounds(CBounds* bounds) const;
    void InverseTransformBounds(CBounds* bounds) const;
    // A singular transform becomes all zero.
    void Inverse();
    // The result applies t first, then this transform.
    CAffine2D& ComposeBefore(const CAffine2D* t);
    // Follows the transform by a scaling by s about centre.
    void SetScaling(long s, const CFixedPoint2& centre);
    float GetScaleSquared() const;
    Fixed GetScale() const;

    void ComputeMaster(CMasterAffine2D& m) const;
    void Master(const CMasterAffine2D* m);
};

class CMasterAffine2D {
public:
    Boolean flipX;  // the input x is negated before the transform
    Boolean flipY;
    double xScale;
    double aspect;  // y scale relative to x scale, never negative
    double shear;
    double scale;
    double angle;             // radians
    double offsetX, offsetY;  // pixels

    void Init(bool flipX, bool flipY, double xScale, double aspect, double shear, double scale,
              double angle, const double offset[2]);
    void SetIdentity();
    void Transform(double p[2]) const;
    void VecTransform(double v[2]) const;
    bool JustOffset() const;
    bool Orthonormal() const;

    // The four linear coefficients, before and after the flips.
    void Linear(double& a, double& b, double& c, double& d) const;
    void FlippedLinear(double& a, double& b, double& c, double& d) const;
};
