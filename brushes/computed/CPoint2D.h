// A point of two single-precision floats, as the computed brushes and the bounds use it.
#pragma once

struct CPoint2D {
    float x, y;
    CPoint2D() = default;  // unset
    CPoint2D(float px, float py) : x(px), y(py) {}
};
