// The single-precision geometry of text layers and their renderers, in document pixels with y
// growing downward: an affine transform, the parameters a text object's transform is built from,
// and a bounding box. Plain values, copied as they are; nothing here allocates.
#pragma once

#include "core/CRect.h"
#include "core/geometry/FixedGeometry.h"
#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

class COffsetAffine2D;

// The parameters of an object's transform: mirror and axis scales first, then the slant
// (x += slant·y), the rotation (radians; positive turns counter-clockwise on screen), the overall
// scale and the offset.
struct DTMasterAffine2D {
    UInt8 mirror_x = 0;
    UInt8 mirror_y = 0;
    double x_scale = 1;
    double y_scale = 1;
    double slant = 0;
    double scale = 1;
    double angle = 0;
    double offset_x = 0;
    double offset_y = 0;

    void Init(bool mirrorX, bool mirrorY, double xScale, double yScale, double slantFactor,
              double overallScale, double radians, const double offset[2]);
};

// Left, top, right, bottom; null when left > right or top > bottom (equal sides are not null).
class DTBounds {
public:
    float left, top, right, bottom;

    void Nullify();
    bool Null() const { return left > right || top > bottom; }
    // Non-finite points are left out.
    void AddPoint(const Vector2D& p);
    void AddPoint(const CFixedPoint2& p);
    void Add(const DTBounds& b);
    void Intersect(const DTBounds* b);
    float Width() const { return Null() ? 0 : right - left; }
    float Height() const { return Null() ? 0 : bottom - top; }
    // Nothing for null bounds.
    void Inset(float dx, float dy);
    void Inset(Fixed dx, Fixed dy);
    void Translate(const Vector2D& v);
    void ConvertFromRect(const CRect* r);
    // Left and top rounded down, right and bottom up, each kept to its low 16 bits as the
    // toolbox rectangle it stands for; null bounds give (0, 0, 0, 0).
    void ConvertToRect(CRect* r) const;

    void SetTopLeft(const Vector2D& p);
    void SetTopRight(const Vector2D& p);
    void SetBottomRight(const Vector2D& p);
    void SetBottomLeft(const Vector2D& p);
    void SetTopLeft(const CFixedPoint2& p);
    void SetTopRight(const CFixedPoint2& p);
    void SetBottomRight(const CFixedPoint2& p);
    void SetBottomLeft(const CFixedPoint2& p);
    Vector2D GetTopLeft() const { return {left, top}; }
    Vector2D GetTopRight() const { return {right, top}; }
    Vector2D GetBottomRight() const { return {right, bottom}; }
    Vector2D GetBottomLeft() const { return {left, bottom}; }
    void GetTopLeft(CFixedPoint2& p) const;
    void GetTopRight(CFixedPoint2& p) const;
    void GetBottomRight(CFixedPoint2& p) const;
    void GetBottomLeft(CFixedPoint2& p) const;
    void GetPoints(Vector2D& tl, Vector2D& tr, Vector2D& br, Vector2D& bl) const;
    void GetPoints(CFixedPoint2& tl, CFixedPoint2& tr, CFixedPoint2& br, CFixedPoint2& bl) const;
};

// (x, y) maps to (a x + c y + tx, b x + d y + ty).
class DTAffine2D {
public:
    float a, b, c, d, tx, ty;

    void Init(float a, float b, float c, float d, float tx, float ty);
    // Each 16.16 value divided by 65536 (whole-number arguments choose this form).
    void Init(Fixed a, Fixed b, Fixed c, Fixed d, Fixed tx, Fixed ty);
    // Maps points as the offset transform does.
    void Init(const COffsetAffine2D* t);
    void InitIdent() { Init(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f); }
    void Master(const DTMasterAffine2D* m);
    // The result applies o first, then this transform.
    void ComposeBefore(const DTAffine2D* o);

    void Transform(Vector2D& p) const;
    // Through floats; the result truncated toward zero.
    void Transform(CFixedPoint2& p) const;
    void VecTransform(Vector2D& v) const;
    // A singular transform maps everything back to (0, 0).
    void InverseTransform(Vector2D& p) const;
    void InverseTransform(CFixedPoint2& p) const;
    void InverseTransformVec(Vector2D& v) const;
    // The box of the four mapped corners; null bounds stay as they are.
    void TransformBounds(DTBounds* bounds) const;
    void InverseTransformBounds(DTBounds* bounds) const;

    float GetScale() const;
    // Scales about the centre: the centre stays where the transform puts it.
    void SetScaling(float s, const Vector2D& centre);
    void SetScaling(Fixed s, const CFixedPoint2& centre);
    void Translate(const Vector2D& v);
    void Translate(const CFixedVector2& v);
    void Fetch(float* a, float* b, float* c, float* d, float* tx, float* ty) const;
    // Each as 16.16, value × 65536 + 0.5 truncated toward zero.
    void Fetch(long* a, long* b, long* c, long* d, long* tx, long* ty) const;
};
