// The two fixed-point mappings of a document's view, window to picture and picture to window,
// and the conversions of points, vectors and rectangles through them.
#pragma once

#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/COffsetAffine2D.h"
#include "platform/core/MacTypes.h"

struct long_point {
    SInt32 v, h;
};
struct long_rect {
    SInt32 top, left, bottom, right;
};

// A whole-pixel point from 16.16: within 15/65536 below a pixel counts as that pixel.
inline short fixed_to_pixel(Fixed f) { return short((SInt64(f) + 15) >> 16); }

class CanvasTransforms {
public:
    // Rebuilds both maps from the view: picture_anchor shown at window_anchor, scaled by
    // view_scale and turned by view_matrix (r0, r1, r2, r3 row by row).
    void Init(const CFixedPoint2* picture_anchor, const CFixedPoint2* window_anchor,
              Fixed view_scale, const Fixed* view_matrix);

    void window_point_to_picture_point(const Point* in, Point* out) const;
    void window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const;
    void window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const;
    void window_fixed_to_picture_fixed(const CFixedPoint2* in, CFixedPoint2* out) const;
    void window_fixed_to_picture_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const;
    void window_rect_to_picture_rect4(const Rect* in, Fixed out[8]) const;
    void window_rect_to_picture_rect(const Rect* in, Rect* out) const;
    void picture_point_to_window_point(const Point* in, Point* out) const;
    void picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const;
    void picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const;
    void picture_fixed_to_window_fixed(const CFixedPoint2* in, CFixedPoint2* out) const;
    void picture_fixed_to_window_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const;
    void picture_fixed_to_window_real64(const CFixedPoint2* in, double out[2]) const;
    void picture_rect_to_window_rect4(const Rect* in, Fixed out[8]) const;
    void picture_rect_to_window_rect(const Rect* in, Rect* out) const;

    COffsetAffine2D window_to_picture;
    COffsetAffine2D picture_to_window;
};

// The pixel rectangle covering every pixel that the four corners (x, y pairs) touch.
void Rect4Bounds(const Fixed rect4[8], Rect* out);
