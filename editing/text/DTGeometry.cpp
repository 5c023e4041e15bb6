/*
 * Works out boxes and affine maps in single precision for text, and converts both from and to
 * 16.16 fixed point. The fixed-point overloads turn their arguments into floats and hand over to
 * the float forms, so the arithmetic is written once. A transform is filled by an Init or from the
 * master parameters, then composed, scaled or moved in place, and finally applied to points,
 * vectors or boxes. Boxes are mapped through their corners, which are gathered into an emptied box
 * again. Nothing reports failure: null boxes and singular matrices have fixed results instead.
 */
#include "editing/text/DTGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/FixedMath.h"
#include "editing/shapes/COffsetAffine2D.h"

namespace {

// Huge but still finite as a float, so the first real point put through min and max replaces it on
// every side.
constexpr float kNullSide = 1.0e38f;

Vector2D toFloat(const CFixedPoint2& p) {
    Vector2D v;
    FixedPoint2toVector2D(p, v);
    return v;
}

// value × 65536 + 0.5, truncated toward zero.
long toFixedHalfUp(float v) { return long(truncInt(double(v) * 65536.0 + 0.5)); }

CFixedPoint2 toFixedHalfUp(float x, float y) {
    return CFixedPoint2(toFixedHalfUp(x), toFixedHalfUp(y));
}

// A side rounded as the toolbox rectangle keeps it: its low 16 bits, sign-extended.
SInt32 narrowed(double v) { return SInt16(UInt16(UInt32(truncInt(v)))); }

}  // namespace

void DTMasterAffine2D::Init(bool mirrorX, bool mirrorY, double xScale, double yScale,
                            double slantFactor, double overallScale, double radians,
                            const double offset[2]) {
    mirror_x = mirrorX;
    mirror_y = mirrorY;
    x_scale = xScale;
    y_scale = yScale;
    slant = slantFactor;
    scale = overallScale;
    angle = radians;
    offset_x = offset[0];
    offset_y = offset[1];
}

// ---- DTBounds ----

void DTBounds::Nullify() {
    // Inverted sides read as null and are the neutral start for gathering: after adding (3, 4)
    // alone, all sides collapse to that point, which is a box of zero size but not null.
    left = top = kNullSide;
    right = bottom = -kNullSide;
}

void DTBounds::AddPoint(const Vector2D& p) {
    // A point that is no number, or infinite, would leave the box no box at all.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
}

void DTBounds::AddPoint(const CFixedPoint2& p) { AddPoint(toFloat(p)); }

void DTBounds::Add(const DTBounds& b) {
    // No null test is needed for a box emptied by Nullify, since its inverted sides lose every min
    // and max.
    left = std::min(left, b.left);
    top = std::min(top, b.top);
    right = std::max(right, b.right);
    bottom = std::max(bottom, b.bottom);
}

void DTBounds::Intersect(const DTBounds* b) {
    // Boxes that do not overlap end with crossed sides, which is how the result becomes null: 0 to
    // 10 with 20 to 30 gives left 20 and right 10.
    left = std::max(left, b->left);
    top = std::max(top, b->top);
    right = std::min(right, b->right);
    bottom = std::min(bottom, b->bottom);
}

void DTBounds::Inset(float dx, float dy) {
    // Crossed sides must not be moved, or a negative inset could turn a null box into a real one.
    // A positive inset may make a box null: 10 wide, inset by 6, gives left 6 and right 4.
    if (Null()) return;
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
}

void DTBounds::Inset(Fixed dx, Fixed dy) { Inset(float(dx / 65536.0), float(dy / 65536.0)); }

void DTBounds::Translate(const Vector2D& v) {
    if (Null()) return;
    left += v.x;
    right += v.x;
    top += v.y;
    bottom += v.y;
}

void DTBounds::ConvertFromRect(const CRect* r) {
    // A null rectangle takes the standard inverted sides rather than its own, so that points can
    // be added to the result afterwards.
    if (r->Null()) {
        Nullify();
        return;
    }
    left = float(r->left);
    top = float(r->top);
    right = float(r->right);
    bottom = float(r->bottom);
}

void DTBounds::ConvertToRect(CRect* r) const {
    // Rounding outward means the rectangle covers every pixel the box touches: 1.2 to 3.1 becomes
    // 1 to 4.
    r->left = narrowed(std::floor(double(left)));
    r->top = narrowed(std::floor(double(top)));
    r->right = narrowed(std::ceil(double(right)));
    r->bottom = narrowed(std::ceil(double(bottom)));
}

// Each corner setter changes only the two sides that meet there and does not reorder them, so a
// corner moved past its opposite leaves the box null.
void DTBounds::SetTopLeft(const Vector2D& p) {
    left = p.x;
    top = p.y;
}
void DTBounds::SetTopRight(const Vector2D& p) {
    right = p.x;
    top = p.y;
}
void DTBounds::SetBottomRight(const Vector2D& p) {
    right = p.x;
    bottom = p.y;
}
void DTBounds::SetBottomLeft(const Vector2D& p) {
    left = p.x;
    bottom = p.y;
}
void DTBounds::SetTopLeft(const CFixedPoint2& p) { SetTopLeft(toFloat(p)); }
void DTBounds::SetTopRight(const CFixedPoint2& p) { SetTopRight(toFloat(p)); }
void DTBounds::SetBottomRight(const CFixedPoint2& p) { SetBottomRight(toFloat(p)); }
void DTBounds::SetBottomLeft(const CFixedPoint2& p) { SetBottomLeft(toFloat(p)); }
void DTBounds::GetTopLeft(CFixedPoint2& p) const { p = toFixedHalfUp(left, top); }
void DTBounds::GetTopRight(CFixedPoint2& p) const { p = toFixedHalfUp(right, top); }
void DTBounds::GetBottomRight(CFixedPoint2& p) const { p = toFixedHalfUp(right, bottom); }
void DTBounds::GetBottomLeft(CFixedPoint2& p) const { p = toFixedHalfUp(left, bottom); }

void DTBounds::GetPoints(Vector2D& tl, Vector2D& tr, Vector2D& br, Vector2D& bl) const {
    // Corners run clockwise on screen from the top left, so neighbours in the list share a side.
    tl = GetTopLeft();
    tr = GetTopRight();
    br = GetBottomRight();
    bl = GetBottomLeft();
}

void DTBounds::GetPoints(CFixedPoint2& tl, CFixedPoint2& tr, CFixedPoint2& br,
                         CFixedPoint2& bl) const {
    GetTopLeft(tl);
    GetTopRight(tr);
    GetBottomRight(br);
    GetBottomLeft(bl);
}

// ---- DTAffine2D ----

void DTAffine2D::Init(float na, float nb, float nc, float nd, float ntx, float nty) {
    a = na;
    b = nb;
    c = nc;
    d = nd;
    tx = ntx;
    ty = nty;
}

void DTAffine2D::Init(Fixed na, Fixed nb, Fixed nc, Fixed nd, Fixed ntx, Fixed nty) {
    Init(float(na / 65536.0), float(nb / 65536.0), float(nc / 65536.0), float(nd / 65536.0),
         float(ntx / 65536.0), float(nty / 65536.0));
}

void DTAffine2D::Init(const COffsetAffine2D* t) {
    long m[8];
    // The source maps p to M(p − o) + t, with o in the last two values and t in the two before.
    t->Fetch(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7]);
    double v[8];
    // With scale 2, o.x = 10 and t.x = 100, the folded translation is 100 − 2·10 = 80, and x = 10
    // still lands on 100. The sums are done in double and narrowed to float once, at the end.
    for (int i = 0; i < 8; ++i) v[i] = m[i] / 65536.0;
    // The source offset is folded into the translation.
    Init(float(v[0]), float(v[1]), float(v[2]), float(v[3]),
         float(v[4] - v[0] * v[6] - v[2] * v[7]), float(v[5] - v[1] * v[6] - v[3] * v[7]));
}

void DTAffine2D::Master(const DTMasterAffine2D* m) {
    // The matrix is the product rotation · slant · axis scale, multiplied out. As y grows
    // downward, a positive angle needs b negative: a quarter turn sends (1, 0) to (0, −1), which
    // is up.
    const double S = std::sin(m->angle), C = std::cos(m->angle);
    double na = m->x_scale * m->scale * C, nb = -m->x_scale * m->scale * S;
    double nc = m->y_scale * m->scale * (m->slant * C + S);
    double nd = m->y_scale * m->scale * (C - m->slant * S);
    // Negating a whole column equals flipping that input axis before the scale, slant and
    // rotation, so the mirror does not change the direction of the turn.
    if (m->mirror_x) {
        na = -na;
        nb = -nb;
    }
    if (m->mirror_y) {
        nc = -nc;
        nd = -nd;
    }
    Init(float(na), float(nb), float(nc), float(nd), float(m->offset_x), float(m->offset_y));
}

void DTAffine2D::ComposeBefore(const DTAffine2D* o) {
    // The old values are kept because each result needs several of them after the first fields are
    // overwritten. The argument is read throughout as well, so it must not be this same object.
    const DTAffine2D t = *this;
    a = t.a * o->a + t.c * o->b;
    b = t.b * o->a + t.d * o->b;
    c = t.a * o->c + t.c * o->d;
    d = t.b * o->c + t.d * o->d;
    tx = t.a * o->tx + t.c * o->ty + t.tx;
    ty = t.b * o->tx + t.d * o->ty + t.ty;
}

void DTAffine2D::Transform(Vector2D& p) const {
    // Both inputs are read first, as p.y still needs the old x once p.x is written.
    const float x = p.x, y = p.y;
    p.x = a * x + c * y + tx;
    p.y = b * x + d * y + ty;
}

void DTAffine2D::Transform(CFixedPoint2& p) const {
    // A float holds 24 significant bits, so for coordinates of 256 and more the lowest bits of a
    // 16.16 value may be lost on the way.
    Vector2D v = toFloat(p);
    Transform(v);
    Vector2DtoFixedPoint2(v, p);
}

void DTAffine2D::VecTransform(Vector2D& v) const {
    const float x = v.x, y = v.y;
    v.x = a * x + c * y;
    v.y = b * x + d * y;
}

void DTAffine2D::InverseTransformVec(Vector2D& v) const {
    const float det = a * d - b * c;
    // A zero determinant gives a zero factor instead of a division by zero, which is what sends
    // every vector to (0, 0). Otherwise, with a = 2 and d = 4 the factor is 1/8, and (6, 8) goes
    // back to (3, 2).
    const float r = det != 0 ? 1 / det : 0;
    const float u = v.x, w = v.y;
    v.x = d * r * u - c * r * w;
    v.y = -b * r * u + a * r * w;
}

void DTAffine2D::InverseTransform(Vector2D& p) const {
    // The translation was added last, so it has to come off before the matrix is undone.
    p.x -= tx;
    p.y -= ty;
    InverseTransformVec(p);
}

void DTAffine2D::InverseTransform(CFixedPoint2& p) const {
    Vector2D v = toFloat(p);
    InverseTransform(v);
    Vector2DtoFixedPoint2(v, p);
}

void DTAffine2D::TransformBounds(DTBounds* bounds) const {
    if (bounds->Null()) return;
    Vector2D corner[4];
    // The corners are taken out before the box is emptied for regathering. Under rotation the
    // result is looser than the shape, and mapping back does not restore it: a unit square turned
    // by 45° grows to 1.41 wide, and to 2 after the inverse.
    bounds->GetPoints(corner[0], corner[1], corner[2], corner[3]);
    bounds->Nullify();
    for (Vector2D& p : corner) {
        Transform(p);
        bounds->AddPoint(p);
    }
}

void DTAffine2D::InverseTransformBounds(DTBounds* bounds) const {
    if (bounds->Null()) return;
    Vector2D corner[4];
    bounds->GetPoints(corner[0], corner[1], corner[2], corner[3]);
    bounds->Nullify();
    for (Vector2D& p : corner) {
        InverseTransform(p);
        bounds->AddPoint(p);
    }
}

// The square root of the area factor, thus the geometric mean of the axis scales: 2 and 8 give 4.
// The absolute value makes mirrored transforms count alike.
float DTAffine2D::GetScale() const { return std::sqrt(std::fabs(a * d - b * c)); }

void DTAffine2D::SetScaling(float s, const Vector2D& centre) {
    a *= s;
    b *= s;
    c *= s;
    d *= s;
    // The centre is in mapped coordinates. With tx = 10, centre 30 and s = 2, tx becomes −10; an
    // input that reached 30 as 20 + 10 now reaches it as 40 − 10.
    tx += (centre.x - tx) * (1 - s);
    ty += (centre.y - ty) * (1 - s);
}

void DTAffine2D::SetScaling(Fixed s, const CFixedPoint2& centre) {
    SetScaling(float(s / 65536.0), toFloat(centre));
}

void DTAffine2D::Translate(const Vector2D& v) {
    // Moves the mapped result, after the matrix, so the vector is not scaled or turned.
    tx += v.x;
    ty += v.y;
}

void DTAffine2D::Translate(const CFixedVector2& v) {
    tx += float(v.x / 65536.0);
    ty += float(v.y / 65536.0);
}

void DTAffine2D::Fetch(float* pa, float* pb, float* pc, float* pd, float* ptx, float* pty) const {
    *pa = a;
    *pb = b;
    *pc = c;
    *pd = d;
    *ptx = tx;
    *pty = ty;
}

void DTAffine2D::Fetch(long* pa, long* pb, long* pc, long* pd, long* ptx, long* pty) const {
    *pa = toFixedHalfUp(a);
    *pb = toFixedHalfUp(b);
    *pc = toFixedHalfUp(c);
    *pd = toFixedHalfUp(d);
    *ptx = toFixedHalfUp(tx);
    *pty = toFixedHalfUp(ty);
}
