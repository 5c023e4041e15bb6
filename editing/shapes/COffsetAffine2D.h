// An affine map of 16.16 points that subtracts a source offset, applies a 2 x 2 matrix of
// 16.16 coefficients and adds a destination offset. A plain value; nothing here allocates.
#pragma once

#include <cmath>

#include "core/geometry/FixedGeometry.h"
#include "platform/core/MacTypes.h"

class COffsetAffine2D {
public:
    // The matrix is given column by column: m00, m10, then m01, m11.
    void Init(long a00, long a10, long a01, long a11, long dst_x, long dst_y, long src_x,
              long src_y) {
        m00 = SInt32(a00);
        m10 = SInt32(a10);
        m01 = SInt32(a01);
        m11 = SInt32(a11);
        dst = {SInt32(dst_x), SInt32(dst_y)};
        src = {SInt32(src_x), SInt32(src_y)};
    }

    void Transform(CFixedPoint2& p) const {
        const double dx = double(p.x) - double(src.x);
        const double dy = double(p.y) - double(src.y);
        p.x = Fixed(std::trunc((double(m00) * dx + double(m01) * dy) / 65536.0) + dst.x);
        p.y = Fixed(std::trunc((double(m10) * dx + double(m11) * dy) / 65536.0) + dst.y);
    }
    // In place on two doubles in 16.16 units, without truncation.
    void Transform(double* p) const {
        const double dx = p[0] - double(src.x);
        const double dy = p[1] - double(src.y);
        p[0] = (double(m00) * dx + double(m01) * dy) / 65536.0 + double(dst.x);
        p[1] = (double(m10) * dx + double(m11) * dy) / 65536.0 + double(dst.y);
    }
    void VecTransform(CFixedVector2& v) const {
        const double x = v.x, y = v.y;
        v.x = Fixed(std::trunc((double(m00) * x + double(m01) * y) / 65536.0));
        v.y = Fixed(std::trunc((double(m10) * x + double(m11) * y) / 65536.0));
    }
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
};
