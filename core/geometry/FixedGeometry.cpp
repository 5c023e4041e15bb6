/*
 * Does 16.16 fixed-point geometry on points, vectors, bounds and affine transforms, with a float
 * version of the bounds. Sums wrap at 32 bits, while steps that need more range or precision run
 * in doubles or 64-bit integers and are converted at the end. Empty bounds hold inverted extremes,
 * so points and other bounds can be merged in without a special case. A transform maps x to a*x +
 * c*y + tx and y to b*x + d*y + ty; the master form expresses the same mapping as scale, aspect,
 * shear, angle, flips and offset, and ComputeMaster and Master convert between the two.
 */
#include "core/geometry/FixedGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/FixedMath.h"
#include "core/KVMath.h"

namespace {

// 32-bit sums and differences wrap, as the older code's arithmetic does.
inline Fixed Add32(Fixed a, Fixed b) { return Fixed(UInt32(a) + UInt32(b)); }
inline Fixed Sub32(Fixed a, Fixed b) { return Fixed(UInt32(a) - UInt32(b)); }

// Truncation towards zero; a value that does not fit gives -2^31.
inline Fixed Trunc32(double v) {
    // The lower limit lies one below -2^31 because -2147483648.5 still truncates to a value that
    // fits. NaN fails both comparisons and also gives -2^31.
    return (v > -2147483649.0 && v < 2147483648.0) ? Fixed(v) : Fixed(INT32_MIN);
}

// Takes a 64-bit sum so that adding two large coordinates cannot overflow. The shift rounds down:
// -3 gives -2, not -1.
inline Fixed Half(int64_t sum) { return Fixed(sum >> 1); }

constexpr double kFixedOne = 65536.0;

// Points and vectors scale alike; dividing by 0 changes nothing.
void MulPair(Fixed& x, Fixed& y, long s) {
    x = ZFixMul(x, Fixed(s));
    y = ZFixMul(y, Fixed(s));
}
// Multiplies by the reciprocal, so the reciprocal's rounding carries into the result: 3.0 divided
// by 3.0 uses 21845 for one third and gives 65535, one unit below 1.0.
void DivPair(Fixed& x, Fixed& y, long s) {
    if (s == 0) return;
    MulPair(x, y, ZFixDiv(65536, Fixed(s)));
}

}  // namespace

// ---- points and vectors

CFixedPoint2::CFixedPoint2(const CPoint& p)
    : x(Fixed(UInt32(p.x) << 16)), y(Fixed(UInt32(p.y) << 16)) {}

CFixedPoint2 CFixedPoint2::operator-() const { return CFixedPoint2(Sub32(0, x), Sub32(0, y)); }

CFixedPoint2& CFixedPoint2::operator*=(long s) {
    MulPair(x, y, s);
    return *this;
}
CFixedPoint2 CFixedPoint2::operator*(long s) const { return CFixedPoint2(*this) *= s; }

CFixedPoint2& CFixedPoint2::operator/=(long s) {
    DivPair(x, y, s);
    return *this;
}
CFixedPoint2 CFixedPoint2::operator/(long s) const { return CFixedPoint2(*this) /= s; }

CFixedPoint2& CFixedPoint2::operator+=(const CFixedVector2& v) {
    x = Add32(x, v.x);
    y = Add32(y, v.y);
    return *this;
}
CFixedPoint2& CFixedPoint2::operator-=(const CFixedVector2& v) {
    x = Sub32(x, v.x);
    y = Sub32(y, v.y);
    return *this;
}

// Replaces this point with the midpoint; its former value does not count. Each coordinate is
// computed from its own axis alone, so p or q may be this same point.
CFixedPoint2& CFixedPoint2::Average(const CFixedPoint2& p, const CFixedPoint2& q) {
    x = Half(int64_t(p.x) + q.x);
    y = Half(int64_t(p.y) + q.y);
    return *this;
}

CFixedVector2 CFixedVector2::operator-() const { return CFixedVector2(Sub32(0, x), Sub32(0, y)); }

CFixedVector2& CFixedVector2::operator*=(long s) {
    MulPair(x, y, s);
    return *this;
}
CFixedVector2 CFixedVector2::operator*(long s) const { return CFixedVector2(*this) *= s; }

CFixedVector2& CFixedVector2::operator/=(long s) {
    DivPair(x, y, s);
    return *this;
}
CFixedVector2 CFixedVector2::operator/(long s) const { return CFixedVector2(*this) /= s; }

CFixedVector2& CFixedVector2::operator+=(const CFixedVector2& v) {
    x = Add32(x, v.x);
    y = Add32(y, v.y);
    return *this;
}
CFixedVector2& CFixedVector2::operator-=(const CFixedVector2& v) {
    x = Sub32(x, v.x);
    y = Sub32(y, v.y);
    return *this;
}

// The square root of the summed raw squares is already in 16.16 units: (3.0, 4.0) is (196608,
// 262144) and gives 327680, which is 5.0. A length of 32768 or more does not fit and becomes
// -2^31.
Fixed TFixedVectorLength(Fixed x, Fixed y) { return Trunc32(sqrt_(double(x) * x + double(y) * y)); }

Fixed CFixedVector2::Length() const { return TFixedVectorLength(x, y); }
// The square itself has to fit 16.16, that is stay below 32768, so this suits vectors shorter than
// about 181. Length has no such limit on its intermediate values.
Fixed CFixedVector2::LengthSquared() const { return Add32(ZFixMul(x, x), ZFixMul(y, y)); }

void CFixedVector2::Normalize() {
    if (x == 0) {
        if (y != 0) y = y > 0 ? 65536 : -65536;
        return;
    }
    if (y == 0) {
        x = x > 0 ? 65536 : -65536;
        return;
    }
    double k = sqrtinv_(double(x) * x + double(y) * y, 1e-38, 0.5f, 3.0f);
    x = DoubleToFixed(x * k);
    y = DoubleToFixed(y * k);
}

// False means this vector has no direction; out is then the zero vector rather than a unit one.
bool CFixedVector2::Normalize(CFixedVector2& out) const {
    out = *this;
    out.Normalize();
    return x != 0 || y != 0;
}

CFixedPoint2 operator+(const CFixedPoint2& p, const CFixedVector2& v) {
    return CFixedPoint2(Add32(p.x, v.x), Add32(p.y, v.y));
}
CFixedPoint2 operator+(const CFixedVector2& v, const CFixedPoint2& p) { return p + v; }
CFixedPoint2 operator-(const CFixedPoint2& p, const CFixedVector2& v) {
    return CFixedPoint2(Sub32(p.x, v.x), Sub32(p.y, v.y));
}
CFixedPoint2 operator+(const CFixedPoint2& p, const CFixedPoint2& q) {
    return CFixedPoint2(Add32(p.x, q.x), Add32(p.y, q.y));
}
CFixedVector2 operator-(const CFixedPoint2& p, const CFixedPoint2& q) {
    return CFixedVector2(Sub32(p.x, q.x), Sub32(p.y, q.y));
}
CFixedVector2 operator+(const CFixedVector2& v, const CFixedVector2& w) {
    return CFixedVector2(Add32(v.x, w.x), Add32(v.y, w.y));
}
CFixedVector2 operator-(const CFixedVector2& v, const CFixedVector2& w) {
    return CFixedVector2(Sub32(v.x, w.x), Sub32(v.y, w.y));
}
// The dot product; its final sum wraps, unlike the cross product below, which turns an overflow
// into -2^31.
Fixed operator|(const CFixedVector2& v, const CFixedVector2& w) {
    return Add32(ZFixMul(v.x, w.x), ZFixMul(v.y, w.y));
}
// The cross product. Raw products carry 32 fraction bits, so one division by 65536 brings them
// back to 16. The sign gives the turn: (1, 0) with (0, 1) yields 1.0, and swapping the operands
// yields -1.0.
Fixed operator&(const CFixedVector2& v, const CFixedVector2& w) {
    return Trunc32((double(v.x) * w.y - double(v.y) * w.x) / kFixedOne);
}

namespace {
// The range test comes before the cast because converting an out-of-range float or NaN to an
// integer is undefined.
inline Fixed FloatToFixedTruncated(float f) {
    float s = f * 65536.0f;
    return (s > -2147483648.0f && s < 2147483648.0f) ? Fixed(s) : Fixed(INT32_MIN);
}
}  // namespace

void Vector2DtoFixedPoint2(const Vector2D& v, CFixedPoint2& p) {
    p.x = FloatToFixedTruncated(v[0]);
    p.y = FloatToFixedTruncated(v[1]);
}
// A float holds 24 significant bits, so coordinates of 256.0 and above can lose their lowest
// fraction bits here.
void FixedPoint2toVector2D(const CFixedPoint2& p, Vector2D& v) {
    v[0] = float(p.x) * 0x1p-16f;
    v[1] = float(p.y) * 0x1p-16f;
}
void FixedVector2toVector2D(const CFixedVector2& p, Vector2D& v) {
    v[0] = float(p.x) * 0x1p-16f;
    v[1] = float(p.y) * 0x1p-16f;
}

// ---- fixed bounds

void CBounds::Nullify() {
    // These extremes are neutral for min and max: the first point added replaces all four edges,
    // and adding empty bounds to others changes nothing.
    left = top = INT32_MAX;
    right = bottom = INT32_MIN;
}

// The difference wraps when the span passes the 16.16 range: edges at -30000 and 30000 give -5536
// instead of 60000.
Fixed CBounds::Width() const { return Null() ? 0 : Sub32(right, left); }
Fixed CBounds::Height() const { return Null() ? 0 : Sub32(bottom, top); }

void CBounds::GetPoints(CFixedPoint2& tl, CFixedPoint2& tr, CFixedPoint2& br,
                        CFixedPoint2& bl) const {
    TopLeft(tl);
    TopRight(tr);
    BottomRight(br);
    BottomLeft(bl);
}
CBounds& CBounds::SetTopLeft(const CFixedPoint2& p) {
    left = p.x, top = p.y;
    return *this;
}
CBounds& CBounds::SetTopRight(const CFixedPoint2& p) {
    right = p.x, top = p.y;
    return *this;
}
CBounds& CBounds::SetBottomRight(const CFixedPoint2& p) {
    right = p.x, bottom = p.y;
    return *this;
}
CBounds& CBounds::SetBottomLeft(const CFixedPoint2& p) {
    left = p.x, bottom = p.y;
    return *this;
}

// Empty bounds leave p as it was, so a caller that needs a value must set one first. Division
// truncates towards zero, whereas ScaleAboutCenter rounds its centre down: a raw sum of -3 gives
// -1 here and -2 there.
void CBounds::Center(CFixedPoint2& p) const {
    if (Null()) return;
    p = CFixedPoint2(Fixed((int64_t(left) + right) / 2), Fixed((int64_t(top) + bottom) / 2));
}

void CBounds::AddPoint(const CFixedPoint2& p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
}

void CBounds::Add(const CBounds& b) {
    left = std::min(left, b.left);
    top = std::min(top, b.top);
    right = std::max(right, b.right);
    bottom = std::max(bottom, b.bottom);
}

// Bounds that do not overlap come out with crossed edges, not with Nullify's extremes: 0 to 1
// against 2 to 3 gives left 2 and right 1.
void CBounds::Intersect(const CBounds& b) {
    left = std::max(left, b.left);
    top = std::max(top, b.top);
    right = std::min(right, b.right);
    bottom = std::min(bottom, b.bottom);
}

// Positive amounts shrink and negative ones grow. Nothing stops the edges from crossing when an
// amount exceeds half the size.
void CBounds::Inset(Fixed dx, Fixed dy) {
    if (Null()) return;
    left = Add32(left, dx);
    top = Add32(top, dy);
    right = Sub32(right, dx);
    bottom = Sub32(bottom, dy);
}

void CBounds::Translate(const CFixedVector2& v) {
    if (Null()) return;
    left = Add32(left, v.x);
    right = Add32(right, v.x);
    top = Add32(top, v.y);
    bottom = Add32(bottom, v.y);
}

// Scales about the origin, so the position moves as well as the size. Edges are not reordered, so
// a negative factor leaves left above right.
void CBounds::Scale(long s) {
    if (Null()) return;
    left = ZFixMul(left, Fixed(s));
    top = ZFixMul(top, Fixed(s));
    right = ZFixMul(right, Fixed(s));
    bottom = ZFixMul(bottom, Fixed(s));
}

// Only the distances from the centre are scaled: 0 to 4.0 with a factor of 0.5 becomes 1.0 to 3.0.
void CBounds::ScaleAboutCenter(long s) {
    if (Null()) return;
    Fixed cx = Half(int64_t(left) + right), cy = Half(int64_t(top) + bottom);
    left = Add32(cx, ZFixMul(Sub32(left, cx), Fixed(s)));
    right = Add32(cx, ZFixMul(Sub32(right, cx), Fixed(s)));
    top = Add32(cy, ZFixMul(Sub32(top, cy), Fixed(s)));
    bottom = Add32(cy, ZFixMul(Sub32(bottom, cy), Fixed(s)));
}

void CBounds::ConvertFromRect(const CRect& r) {
    if (r.Null()) {
        Nullify();
        return;
    }
    // The shift keeps only the low 16 bits of an integer, so coordinates must lie in -32768 to
    // 32767. Shifting as unsigned keeps negative values well defined.
    left = Fixed(UInt32(r.left) << 16);
    top = Fixed(UInt32(r.top) << 16);
    right = Fixed(UInt32(r.right) << 16);
    bottom = Fixed(UInt32(r.bottom) << 16);
}

void CBounds::ConvertToRect(CRect& r) const {
    if (Null()) {
        r.Nullify();
        return;
    }
    // Rounds outwards so the rectangle covers the bounds: a left of -0.5 becomes -1 and a right of
    // 1.25 becomes 2. Adding 65535 in 64 bits avoids overflow for edges near the top of the range.
    r = CRect(top >> 16, left >> 16, SInt32((int64_t(bottom) + 65535) >> 16),
              SInt32((int64_t(right) + 65535) >> 16));
}

// ---- float bounds

void CBounds2D::Nullify() {
    // Neutral starting values, as in the fixed version, provided that coordinates stay within 1e37
    // in magnitude.
    left = top = 1e37f;
    right = bottom = -1e37f;
}

float CBounds2D::Width() const { return Null() ? 0.0f : right - left; }
float CBounds2D::Height() const { return Null() ? 0.0f : bottom - top; }

CBounds2D& CBounds2D::SetTopLeft(const CPoint2D& p) {
    left = p.x, top = p.y;
    return *this;
}
CBounds2D& CBounds2D::SetTopRight(const CPoint2D& p) {
    right = p.x, top = p.y;
    return *this;
}
CBounds2D& CBounds2D::SetBottomRight(const CPoint2D& p) {
    right = p.x, bottom = p.y;
    return *this;
}
CBounds2D& CBounds2D::SetBottomLeft(const CPoint2D& p) {
    left = p.x, bottom = p.y;
    return *this;
}

void CBounds2D::Center(CPoint2D& p) const {
    if (Null()) return;
    p = CPoint2D((left + right) * 0.5f, (top + bottom) * 0.5f);
}

void CBounds2D::AddPoint(const CPoint2D& p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
}

void CBounds2D::Add(const CBounds2D& b) {
    left = std::min(left, b.left);
    top = std::min(top, b.top);
    right = std::max(right, b.right);
    bottom = std::max(bottom, b.bottom);
}

void CBounds2D::Intersect(const CBounds2D& b) {
    left = std::max(left, b.left);
    top = std::max(top, b.top);
    right = std::min(right, b.right);
    bottom = std::min(bottom, b.bottom);
}

void CBounds2D::Inset(float dx, float dy) {
    if (Null()) return;
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
}

void CBounds2D::Scale(float s) {
    if (Null()) return;
    left *= s;
    top *= s;
    right *= s;
    bottom *= s;
}

void CBounds2D::ScaleAboutCenter(float s) {
    if (Null()) return;
    float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    left = cx + (left - cx) * s;
    right = cx + (right - cx) * s;
    top = cy + (top - cy) * s;
    bottom = cy + (bottom - cy) * s;
}

void CBounds2D::Translate(const CFixedVector2& v) {
    if (Null()) return;
    left += float(v.x);
    right += float(v.x);
    top += float(v.y);
    bottom += float(v.y);
}

void CBounds2D::ConvertFromRect(const CRect& r) {
    if (r.Null()) {
        Nullify();
        return;
    }
    left = float(r.left);
    top = float(r.top);
    right = float(r.right);
    bottom = float(r.bottom);
}

void CBounds2D::ConvertToRect(CRect& r) const {
    if (Null()) {
        r.Nullify();
        return;
    }
    // Floors the near edges and raises the far ones, so a fractional border is still covered.
    r = CRect(truefloor(top), truefloor(left), trueceiling(bottom), trueceiling(right));
}

// ---- affine transforms

void CAffine2D::Init(Fixed na, Fixed nb, Fixed nc, Fixed nd, Fixed ntx, Fixed nty) {
    a = na, b = nb, c = nc, d = nd, tx = ntx, ty = nty;
}

// Null pointers are skipped, so a caller can ask for just the coefficients it wants.
void CAffine2D::Fetch(Fixed* pa, Fixed* pb, Fixed* pc, Fixed* pd, Fixed* ptx, Fixed* pty) const {
    if (pa) *pa = a;
    if (pb) *pb = b;
    if (pc) *pc = c;
    if (pd) *pd = d;
    if (ptx) *ptx = tx;
    if (pty) *pty = ty;
}

void CAffine2D::SetIdentity() { Init(65536, 0, 0, 65536, 0, 0); }

// Adds to the offset directly, so the move takes place after the linear part and is not scaled or
// rotated by it.
void CAffine2D::Translate(const CFixedVector2& v) {
    tx = Add32(tx, v.x);
    ty = Add32(ty, v.y);
}

void CAffine2D::Transform(CFixedPoint2& p) const {
    CFixedPoint2 out;
    Transform(p, out);
    p = out;
}

// Both products are summed in doubles and truncated once, then the offset is added with wrapping.
// With a = 2.0, c = 0 and tx = 1.0, an x of 3.0 gives 7.0.
void CAffine2D::Transform(const CFixedPoint2& in, CFixedPoint2& out) const {
    Fixed x = Trunc32((double(a) * in.x + double(c) * in.y) / kFixedOne);
    Fixed y = Trunc32((double(b) * in.x + double(d) * in.y) / kFixedOne);
    out = CFixedPoint2(Add32(x, tx), Add32(y, ty));
}

// Vectors ignore the offset. Each product is reduced to 16.16 separately, so the last bits may
// differ from the linear part of Transform.
void CAffine2D::VecTransform(CFixedVector2& v) const {
    v = CFixedVector2(Add32(ZFixMul(a, v.x), ZFixMul(c, v.y)),
                      Add32(ZFixMul(b, v.x), ZFixMul(d, v.y)));
}

namespace {

// The linear part in doubles and the reciprocal of its determinant (0 when singular).
struct LinearPart {
    double A, B, C, D, k;
    explicit LinearPart(const CAffine2D& t)
        : A(t.a / kFixedOne), B(t.b / kFixedOne), C(t.c / kFixedOne), D(t.d / kFixedOne) {
        double det = A * D - B * C;
        // With k at 0 a singular transform needs no separate branch: inverse mapping sends
        // everything to the origin, and Inverse yields all zeros.
        k = det == 0 ? 0 : 1 / det;
    }
};

}  // namespace

void CAffine2D::InverseTransform(CFixedPoint2& p) const {
    LinearPart m(*this);
    // The offset is removed in doubles, where the difference cannot wrap, before the inverse
    // linear part is applied.
    double u = (double(p.x) - tx) / kFixedOne, v = (double(p.y) - ty) / kFixedOne;
    p.x = DoubleToFixed(u * m.D * m.k - v * m.C * m.k);
    p.y = DoubleToFixed(v * m.A * m.k - u * m.B * m.k);
}

void CAffine2D::InverseTransformVec(CFixedVector2& vec) const {
    LinearPart m(*this);
    double u = vec.x / kFixedOne, v = vec.y / kFixedOne;
    vec.x = DoubleToFixed(u * m.D * m.k - v * m.C * m.k);
    vec.y = DoubleToFixed(v * m.A * m.k - u * m.B * m.k);
}

namespace {

// Maps all four corners, since after a rotation or shear any of them may be the extreme one, and
// collects them into an upright box. A unit square turned by 45 degrees becomes about 1.414 wide;
// mapping that box back gives a width of 2, so the round trip does not restore the original.
template <typename Map>
void MapBounds(CBounds* bounds, Map map) {
    if (!bounds || bounds->Null()) return;
    CFixedPoint2 corners[4];
    // The corners must be copied out before Nullify, because the result is built in the same
    // object.
    bounds->GetPoints(corners[0], corners[1], corners[2], corners[3]);
    bounds->Nullify();
    for (CFixedPoint2& p : corners) {
        map(p);
        bounds->AddPoint(p);
    }
}

}  // namespace

void CAffine2D::TransformBounds(CBounds* bounds) const {
    MapBounds(bounds, [this](CFixedPoint2& p) { Transform(p); });
}

void CAffine2D::InverseTransformBounds(CBounds* bounds) const {
    MapBounds(bounds, [this](CFixedPoint2& p) { InverseTransform(p); });
}

void CAffine2D::Inverse() {
    // The linear part and the offset are copied to doubles first, since the fields are overwritten
    // below. The new offset is the old one passed through the inverse and negated: scale 2 with tx
    // 3 becomes scale 0.5 with tx -1.5.
    LinearPart m(*this);
    double TX = tx / kFixedOne, TY = ty / kFixedOne;
    a = DoubleToFixed(m.D * m.k);
    b = DoubleToFixed(-m.B * m.k);
    c = DoubleToFixed(-m.C * m.k);
    d = DoubleToFixed(m.A * m.k);
    tx = DoubleToFixed(-(m.D * m.k * TX - m.C * m.k * TY));
    ty = DoubleToFixed(-(m.A * m.k * TY - m.B * m.k * TX));
}

// The result applies t first and then the former transform: if this scales by 2 and t moves by 3,
// the new tx is 6. The copy preserves the old coefficients during the update; t is read
// throughout, so it must be a different object.
CAffine2D& CAffine2D::ComposeBefore(const CAffine2D* t) {
    if (!t) return *this;
    CAffine2D o = *this;
    a = Add32(ZFixMul(o.a, t->a), ZFixMul(o.c, t->b));
    b = Add32(ZFixMul(o.b, t->a), ZFixMul(o.d, t->b));
    c = Add32(ZFixMul(o.a, t->c), ZFixMul(o.c, t->d));
    d = Add32(ZFixMul(o.b, t->c), ZFixMul(o.d, t->d));
    tx = Add32(Add32(ZFixMul(o.a, t->tx), ZFixMul(o.c, t->ty)), o.tx);
    ty = Add32(Add32(ZFixMul(o.b, t->tx), ZFixMul(o.d, t->ty)), o.ty);
    return *this;
}

// Scales the existing transform rather than replacing it, holding centre fixed in output
// coordinates. The offset moves towards centre by the factor 1 - s: with centre 10, tx 4 and s
// 0.5, tx becomes 7, half as far away as before.
void CAffine2D::SetScaling(long s, const CFixedPoint2& centre) {
    Fixed fs = Fixed(s);
    a = ZFixMul(a, fs);
    b = ZFixMul(b, fs);
    c = ZFixMul(c, fs);
    d = ZFixMul(d, fs);
    tx = Add32(tx, ZFixMul(Sub32(centre.x, tx), Sub32(65536, fs)));
    ty = Add32(ty, ZFixMul(Sub32(centre.y, ty), Sub32(65536, fs)));
}

// The magnitude of the determinant, that is the factor by which areas grow. Taking the absolute
// value drops any mirroring.
float CAffine2D::GetScaleSquared() const {
    double area = double(ZFixMul(a, d)) - double(ZFixMul(b, c));
    return float(std::fabs(area) * 0x1p-16);
}

// For unequal axes this is the geometric mean: scales of 2 and 8 give 4.
Fixed CAffine2D::GetScale() const { return DoubleToFixed(std::sqrt(double(GetScaleSquared()))); }

void CAffine2D::ComputeMaster(CMasterAffine2D& m) const {
    double A = a / kFixedOne, B = b / kFixedOne, C = c / kFixedOne, D = d / kFixedOne;
    // These values also serve the collapsed case, which returns early with scale 0, shear 0 and
    // the angle and aspect still at 1. flipX and xScale are not changed afterwards; mirroring is
    // reported through flipY alone.
    m.flipX = m.flipY = false;
    m.xScale = 1;
    m.aspect = 1;
    m.shear = 1;
    m.scale = 0;
    m.angle = 1;
    m.offsetX = tx / kFixedOne;
    m.offsetY = ty / kFixedOne;

    // The length of the transformed x axis serves as the overall scale. For a = 2, b = 0, c = 1, d
    // = 4 it is 2, and the steps below give aspect 2 and shear 0.25.
    double s = std::sqrt(A * A + B * B);
    m.scale = s;
    if (s == 0) {
        // The x axis collapses: nothing to measure a shear against.
        m.shear = 0;
        return;
    }
    // B is negated because Linear builds it as minus scale times sine.
    m.angle = std::atan2(-B / s, A / s);
    // The determinant over s is the signed height of the y axis above the x axis; dividing by s
    // again gives the aspect, and a negative value means a mirrored transform.
    double t = (A * D - B * C) / s;
    double r = t / s;
    if (r < 0) {
        m.flipY = true;
        m.aspect = -r;
    } else {
        m.aspect = r;
    }
    // A singular transform has no y axis of its own to shear.
    double h = 0;
    // Solves Linear's equation for C or D for the shear. The choice avoids dividing by zero: s is
    // not 0, so when A is 0, B is not. Using the signed t accounts for the flip.
    if (t != 0) h = A != 0 ? (C / t + B / s) / (A / s) : (D / t - A / s) / (B / s);
    // Rounding noise is snapped to an exact 0, which the exact comparisons in JustOffset and
    // Orthonormal need.
    m.shear = std::fabs(h) < 0.000001 ? 0 : h;
}

// Rebuilds the matrix with the flips folded into its coefficients; a null argument leaves the
// transform unchanged.
void CAffine2D::Master(const CMasterAffine2D* m) {
    if (!m) return;
    double A, B, C, D;
    m->FlippedLinear(A, B, C, D);
    a = DoubleToFixed(A);
    b = DoubleToFixed(B);
    c = DoubleToFixed(C);
    d = DoubleToFixed(D);
    tx = DoubleToFixed(m->offsetX);
    ty = DoubleToFixed(m->offsetY);
}

void CMasterAffine2D::Init(bool fx, bool fy, double xs, double asp, double sh, double sc,
                           double ang, const double offset[2]) {
    flipX = fx;
    flipY = fy;
    xScale = xs;
    aspect = asp;
    shear = sh;
    scale = sc;
    angle = ang;
    // A null offset array means no offset.
    offsetX = offset ? offset[0] : 0;
    offsetY = offset ? offset[1] : 0;
}

void CMasterAffine2D::SetIdentity() {
    static const double kNoOffset[2] = {0, 0};
    Init(false, false, 1, 1, 0, 1, 0, kNoOffset);
}

// Gives the matrix before flips. xScale affects only the x axis, and aspect only the y axis. At a
// quarter turn A is about 0 and B is -scale, so a positive angle takes the x axis towards negative
// y.
void CMasterAffine2D::Linear(double& A, double& B, double& C, double& D) const {
    double S = std::sin(angle), Co = std::cos(angle), s = scale;
    A = xScale * s * Co;
    B = -xScale * s * S;
    C = aspect * (shear * s * Co + s * S);
    D = aspect * (s * Co - shear * s * S);
}

// Negating a column has the same effect as negating the matching input coordinate, which is how
// VecTransform applies the flips.
void CMasterAffine2D::FlippedLinear(double& A, double& B, double& C, double& D) const {
    Linear(A, B, C, D);
    if (flipX) A = -A, B = -B;
    if (flipY) C = -C, D = -D;
}

void CMasterAffine2D::Transform(double p[2]) const {
    VecTransform(p);
    p[0] += offsetX;
    p[1] += offsetY;
}

void CMasterAffine2D::VecTransform(double v[2]) const {
    double A, B, C, D;
    Linear(A, B, C, D);
    // Both inputs are saved before v is overwritten, since the second result needs the original
    // first coordinate.
    double x = flipX ? -v[0] : v[0], y = flipY ? -v[1] : v[1];
    v[0] = A * x + C * y;
    v[1] = B * x + D * y;
}

// Comparisons are exact, so a tiny rounding difference in any component makes this false. The
// offset itself is not examined.
bool CMasterAffine2D::JustOffset() const {
    return !flipX && !flipY && xScale == 1 && aspect == 1 && shear == 0 && scale == 1 && angle == 0;
}

// Scale, angle and offset are left free, so a uniformly scaled rotation passes too.
bool CMasterAffine2D::Orthonormal() const {
    return !flipX && !flipY && xScale == 1 && aspect == 1 && shear == 0;
}
