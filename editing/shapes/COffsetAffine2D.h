// An affine map of 16.16 points that subtracts a source offset, applies a 2 x 2 matrix of
// 16.16 coefficients and adds a destination offset, so that its inverse only inverts the matrix
// and swaps the offsets. A plain value; nothing here allocates.
//
// Forward mappings truncate toward zero and the inverse mapping rounds to nearest, so a point
// mapped there and back may move by 1/65536. Translations and pure scalings take exact integer
// paths. Differences of a point and an offset wrap in 32 bits, as the pixel range never reaches.
#pragma once

#include <cmath>
#include <utility>

#include "core/FixedMath.h"
#include "core/geometry/FixedGeometry.h"
#include "platform/core/MacTypes.h"

class COffsetAffine2D {
public:
    // The matrix is given column by column: m00 (a), m10 (b), then m01 (c), m11 (d).
    void Init(long a00, long a10, long a01, long a11, long dst_x, long dst_y, long src_x,
              long src_y) {
        m00 = SInt32(a00);
        m10 = SInt32(a10);
        m01 = SInt32(a01);
        m11 = SInt32(a11);
        dst = {SInt32(dst_x), SInt32(dst_y)};
        src = {SInt32(src_x), SInt32(src_y)};
    }
    void SetIdentity() { Init(0x10000, 0, 0, 0x10000, 0, 0, 0, 0); }

    void Transform(CFixedPoint2& p) const;
    void Transform(const CFixedPoint2& in, CFixedPoint2& out) const {
        out = in;
        Transform(out);
    }
    // In place on two doubles in 16.16 units, without truncation.
    void Transform(double* p) const;
    // The matrix alone.
    void VecTransform(CFixedVector2& v) const;
    void InverseTransform(CFixedPoint2& p) const;
    // A singular matrix becomes the zero matrix; the offsets are exchanged in any case.
    void Inverse();
    // The box of the four mapped corners; null bounds stay as they are.
    void TransformBounds(CBounds* bounds) const;
    // The square root of |determinant|, and |determinant| itself, in 16.16.
    Fixed GetScale() const;
    float GetScaleSquared() const;

    void Translate(const CFixedVector2& v) {
        dst.x += v.x;
        dst.y += v.y;
    }
    void TranslateSource(const CFixedVector2& v) {
        src.x += v.x;
        src.y += v.y;
    }
    void Fetch(long* a00, long* a10, long* a01, long* a11, long* dst_x, long* dst_y, long* src_x,
               long* src_y) const {
        if (a00) *a00 = m00;
        if (a10) *a10 = m10;
        if (a01) *a01 = m01;
        if (a11) *a11 = m11;
        if (dst_x) *dst_x = dst.x;
        if (dst_y) *dst_y = dst.y;
        if (src_x) *src_x = src.x;
        if (src_y) *src_y = src.y;
    }

    SInt32 m00 = 0x10000, m10 = 0, m01 = 0, m11 = 0x10000;
    struct {
        SInt32 x, y;
    } dst{0, 0}, src{0, 0};

private:
    bool Diagonal() const { return m10 == 0 && m01 == 0; }
    bool Unit() const { return Diagonal() && m00 == 0x10000 && m11 == 0x10000; }
    // 32-bit sums and differences that wrap instead of overflowing, and a truncated product
    // sum brought back to 32 bits the same way.
    static SInt32 add(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
    static SInt32 sub(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }
    static SInt32 truncated(double v) { return SInt32(UInt32(SInt64(std::trunc(v)))); }
    static constexpr double kOne = 65536.0;
};


inline void COffsetAffine2D::Transform(CFixedPoint2& p) const {
    if (Unit()) {
        p.x = add(p.x, sub(dst.x, src.x));
        p.y = add(p.y, sub(dst.y, src.y));
        return;
    }
    const SInt32 u = sub(p.x, src.x), v = sub(p.y, src.y);
    if (Diagonal()) {
        p.x = add(truncated(double(m00) * u / kOne), dst.x);
        p.y = add(truncated(double(m11) * v / kOne), dst.y);
        return;
    }
    p.x = add(truncated((double(m00) * u + double(m01) * v) / kOne), dst.x);
    p.y = add(truncated((double(m10) * u + double(m11) * v) / kOne), dst.y);
}

inline void COffsetAffine2D::Transform(double* p) const {
    const double u = p[0] - double(src.x), v = p[1] - double(src.y);
    if (Unit()) {
        p[0] = u + dst.x;
        p[1] = v + dst.y;
    } else if (Diagonal()) {
        p[0] = double(m00) * u / kOne + dst.x;
        p[1] = double(m11) * v / kOne + dst.y;
    } else {
        p[0] = (double(m00) * u + double(m01) * v) / kOne + dst.x;
        p[1] = (double(m10) * u + double(m11) * v) / kOne + dst.y;
    }
}

inline void COffsetAffine2D::VecTransform(CFixedVector2& v) const {
    if (Unit()) return;
    if (Diagonal()) {
        v.x = truncated(double(m00) * v.x / kOne);
        v.y = truncated(double(m11) * v.y / kOne);
        return;
    }
    const double x = v.x, y = v.y;
    v.x = truncated((double(m00) * x + double(m01) * y) / kOne);
    v.y = truncated((double(m10) * x + double(m11) * y) / kOne);
}

inline void COffsetAffine2D::InverseTransform(CFixedPoint2& p) const {
    if (Unit()) {
        p.x = add(p.x, sub(src.x, dst.x));
        p.y = add(p.y, sub(src.y, dst.y));
        return;
    }
    const double a = m00 / kOne, b = m10 / kOne, c = m01 / kOne, d = m11 / kOne;
    const SInt32 du = sub(p.x, dst.x), dv = sub(p.y, dst.y);
    if (Diagonal()) {
        const double det = a * d;
        const double r = det != 0 ? 1 / det : 0;
        p.x = add(DoubleToFixed(d * r * du / kOne), src.x);
        p.y = add(DoubleToFixed(a * r * dv / kOne), src.y);
        return;
    }
    const double det = a * d - b * c;
    const double r = det != 0 ? 1 / det : 0;
    const double u = du / kOne, v = dv / kOne;
    p.x = add(DoubleToFixed(d * r * u - c * r * v), src.x);
    p.y = add(DoubleToFixed(-b * r * u + a * r * v), src.y);
}

inline void COffsetAffine2D::Inverse() {
    const double a = m00 / kOne, b = m10 / kOne, c = m01 / kOne, d = m11 / kOne;
    const double det = a * d - b * c;
    const double r = det != 0 ? 1 / det : 0;
    m00 = DoubleToFixed(d * r);
    m10 = DoubleToFixed(-b * r);
    m01 = DoubleToFixed(-c * r);
    m11 = DoubleToFixed(a * r);
    std::swap(dst, src);
}

inline void COffsetAffine2D::TransformBounds(CBounds* bounds) const {
    if (bounds->Null()) return;
    CFixedPoint2 corner[4];
    bounds->GetPoints(corner[0], corner[1], corner[2], corner[3]);
    bounds->Nullify();
    for (CFixedPoint2& p : corner) {
        Transform(p);
        bounds->AddPoint(p);
    }
}

inline Fixed COffsetAffine2D::GetScale() const {
    const double det = (m00 / kOne) * (m11 / kOne) - (m10 / kOne) * (m01 / kOne);
    return DoubleToFixed(std::sqrt(std::fabs(det)));
}

inline float COffsetAffine2D::GetScaleSquared() const {
    const double det = (m00 / kOne) * (m11 / kOne) - (m10 / kOne) * (m01 / kOne);
    return float(DoubleToFixed(std::fabs(det)));
}
