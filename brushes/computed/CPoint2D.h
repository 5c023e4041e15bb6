// A point of two single-precision floats, as the computed brushes and the bounds use it, and
// the vector between two such points.
#pragma once

#include <cmath>

struct CVector2D {
    float x, y;
    CVector2D() = default;  // unset
    CVector2D(float vx, float vy) : x(vx), y(vy) {}
    CVector2D operator+(const CVector2D& b) const { return {x + b.x, y + b.y}; }
    CVector2D operator-(const CVector2D& b) const { return {x - b.x, y - b.y}; }
    CVector2D operator*(float f) const { return {x * f, y * f}; }
    float Length() const { return std::sqrt(x * x + y * y); }
    float Dot(const CVector2D& b) const { return x * b.x + y * b.y; }
};

struct CPoint2D {
    float x, y;
    CPoint2D() = default;  // unset
    CPoint2D(float px, float py) : x(px), y(py) {}
    CPoint2D operator+(const CVector2D& v) const { return {x + v.x, y + v.y}; }
    CVector2D operator-(const CPoint2D& b) const { return {x - b.x, y - b.y}; }
};
