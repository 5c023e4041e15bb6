/*
 * Converts points, vectors and rectangles between window and picture coordinates through two
 * stored maps. Init builds both maps from the same anchors, scale and matrix, and the conversions
 * only read them, so they show the view as it was at the last Init. Whole-pixel input is widened
 * to 16.16, sent through one map, and then either kept in that form or taken down to a pixel
 * again. A rectangle travels as its four corners, since rotation can leave it tilted, and
 * Rect4Bounds gives the upright rectangle around them.
 */
#include "document/view/CanvasTransforms.h"

#include <algorithm>
#include <cmath>

namespace {

// A coefficient keeps only what a single-precision float holds of it. A view scale of 0 or
// one far out of range saturates rather than overflowing the 32 bits.
long coefficient(double v) {
    constexpr double kMax = 2147483647.0, kMin = -2147483648.0;
    // NaN has to be caught first: clamp would let it through, and converting it to an integer is
    // undefined. Init produces one from 0 / 0 when the scale and a matrix entry are both 0.
    const double whole = std::isnan(v) ? 0.0 : std::clamp(std::trunc(v), kMin, kMax);
    // The second clamp is needed because rounding to float can go up: 2147483647 becomes
    // 2147483648, one too many for 32 bits. Lower values just lose low bits, as 16777217 becomes
    // 16777216.
    const double single = std::clamp(std::trunc(double(float(whole))), kMin, kMax);
    return long(single);
}

// The horizontal coordinate becomes x and the vertical one y. Every short fits in 16.16, down to
// -32768, which becomes exactly -2147483648.
CFixedPoint2 point_to_fixed(const Point& p) {
    return CFixedPoint2(long(p.h) * 65536, long(p.v) * 65536);
}

// Point stores v before h, so y comes first here. 131057 is 15 short of 2.0 and gives pixel 2,
// while 131056 gives pixel 1.
Point fixed_to_point(const CFixedPoint2& f) {
    return Point{fixed_to_pixel(f.y), fixed_to_pixel(f.x)};
}

// Writes x, y pairs in the order top-left, top-right, bottom-left, bottom-right. That is not an
// order around the outline: code that draws it must swap the last two corners.
void rect_to_rect4(const COffsetAffine2D& m, const Rect& r, Fixed out[8]) {
    const Point corners[4] = {
        {r.top, r.left}, {r.top, r.right}, {r.bottom, r.left}, {r.bottom, r.right}};
    for (int i = 0; i < 4; ++i) {
        CFixedPoint2 p = point_to_fixed(corners[i]);
        m.Transform(p);
        out[2 * i] = p.x;
        out[2 * i + 1] = p.y;
    }
}

}  // namespace

void CanvasTransforms::Init(const CFixedPoint2* picture_anchor, const CFixedPoint2* window_anchor,
                            Fixed view_scale, const Fixed* r) {
    const double s = view_scale;
    // Both r and s are 16.16, so their product is divided by 65536 once. An entry of 65536 (1.0)
    // at scale 32768 (one half) gives 32768 here and 131072 (2.0) in the inverse map. The
    // off-diagonal entries r[1] and r[2] and the two anchors trade places between the two calls;
    // changing one call without the other stops the maps from undoing each other.
    picture_to_window.Init(coefficient(r[0] * s / 65536.0), coefficient(r[2] * s / 65536.0),
                           coefficient(r[1] * s / 65536.0), coefficient(r[3] * s / 65536.0),
                           window_anchor->x, window_anchor->y, picture_anchor->x,
                           picture_anchor->y);
    // The transpose over the scale: the exact inverse of a rotation.
    window_to_picture.Init(coefficient(r[0] / s * 65536.0), coefficient(r[1] / s * 65536.0),
                           coefficient(r[2] / s * 65536.0), coefficient(r[3] / s * 65536.0),
                           picture_anchor->x, picture_anchor->y, window_anchor->x,
                           window_anchor->y);
}

void CanvasTransforms::window_point_to_picture_point(const Point* in, Point* out) const {
    // Working on a local copy leaves the input untouched and lets in and out be the same point.
    CFixedPoint2 p = point_to_fixed(*in);
    window_to_picture.Transform(p);
    *out = fixed_to_point(p);
}
void CanvasTransforms::window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const {
    *out = point_to_fixed(*in);
    window_to_picture.Transform(*out);
}
void CanvasTransforms::window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const {
    CFixedPoint2 p = *in;
    window_to_picture.Transform(p);
    *out = fixed_to_point(p);
}
void CanvasTransforms::window_fixed_to_picture_fixed(const CFixedPoint2* in,
                                                     CFixedPoint2* out) const {
    *out = *in;
    window_to_picture.Transform(*out);
}
void CanvasTransforms::window_fixed_to_picture_fixed_vector(const CFixedVector2* in,
                                                            CFixedVector2* out) const {
    *out = *in;
    window_to_picture.VecTransform(*out);
}
void CanvasTransforms::window_rect_to_picture_rect4(const Rect* in, Fixed out[8]) const {
    rect_to_rect4(window_to_picture, *in, out);
}
void CanvasTransforms::window_rect_to_picture_rect(const Rect* in, Rect* out) const {
    Fixed r4[8];
    // The corners are collected in a local array before the result is written, so in and out may
    // be the same rectangle.
    rect_to_rect4(window_to_picture, *in, r4);
    Rect4Bounds(r4, out);
}
void CanvasTransforms::picture_point_to_window_point(const Point* in, Point* out) const {
    CFixedPoint2 p = point_to_fixed(*in);
    picture_to_window.Transform(p);
    *out = fixed_to_point(p);
}
void CanvasTransforms::picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const {
    *out = point_to_fixed(*in);
    picture_to_window.Transform(*out);
}
void CanvasTransforms::picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const {
    CFixedPoint2 p = *in;
    picture_to_window.Transform(p);
    *out = fixed_to_point(p);
}
void CanvasTransforms::picture_fixed_to_window_fixed(const CFixedPoint2* in,
                                                     CFixedPoint2* out) const {
    *out = *in;
    picture_to_window.Transform(*out);
}
void CanvasTransforms::picture_fixed_to_window_fixed_vector(const CFixedVector2* in,
                                                            CFixedVector2* out) const {
    *out = *in;
    picture_to_window.VecTransform(*out);
}
void CanvasTransforms::picture_fixed_to_window_real64(const CFixedPoint2* in, double out[2]) const {
    // The coordinates go in as 16.16 numbers held in doubles; they are not divided down to pixels.
    out[0] = in->x;
    out[1] = in->y;
    picture_to_window.Transform(out);
}
void CanvasTransforms::picture_rect_to_window_rect4(const Rect* in, Fixed out[8]) const {
    rect_to_rect4(picture_to_window, *in, out);
}
void CanvasTransforms::picture_rect_to_window_rect(const Rect* in, Rect* out) const {
    Fixed r4[8];
    rect_to_rect4(picture_to_window, *in, r4);
    Rect4Bounds(r4, out);
}

void Rect4Bounds(const Fixed r[8], Rect* out) {
    // Starting from the first corner rather than from 0 keeps the bounds right when all the
    // corners lie on one side of the origin.
    Fixed min_x = r[0], max_x = r[0], min_y = r[1], max_y = r[1];
    for (int i = 1; i < 4; ++i) {
        min_x = std::min(min_x, r[2 * i]);
        max_x = std::max(max_x, r[2 * i]);
        min_y = std::min(min_y, r[2 * i + 1]);
        max_y = std::max(max_y, r[2 * i + 1]);
    }
    out->top = fixed_to_pixel(min_y);
    out->left = fixed_to_pixel(min_x);
    // The pixel holding the largest coordinate is itself covered, so the open edge lies one past
    // it. A corner exactly on a boundary counts as touching the next pixel: a largest y of 655360
    // (10.0) gives a bottom of 11.
    out->bottom = short(fixed_to_pixel(max_y) + 1);
    out->right = short(fixed_to_pixel(max_x) + 1);
}
