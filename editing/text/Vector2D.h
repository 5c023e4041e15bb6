// A vector of two single-precision floats, reached by index: 0 is x, 1 is y.
#pragma once

#include <cmath>

struct Vector2D {
    float x = 0, y = 0;
    Vector2D() = default;
    Vector2D(float vx, float vy) : x(vx), y(vy) {}
    float& operator[](int i) { return i == 0 ? x : y; }
    const float& operator[](int i) const { return i == 0 ? x : y; }

    Vector2D& operator+=(const Vector2D& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2D& operator-=(const Vector2D& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    // Dividing by zero is the caller's to avoid.
    Vector2D& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }
    float GetSqrNorm() const { return x * x + y * y; }
    float GetNorm() const { return std::sqrt(GetSqrNorm()); }
    void Normalize() { *this /= GetNorm(); }
};

inline Vector2D operator+(Vector2D a, const Vector2D& b) { return a += b; }
inline Vector2D operator-(Vector2D a, const Vector2D& b) { return a -= b; }
inline Vector2D operator*(const Vector2D& v, float f) { return {v.x * f, v.y * f}; }
inline Vector2D operator*(float f, const Vector2D& v) { return v * f; }
inline Vector2D operator/(Vector2D v, float f) { return v /= f; }
inline float Determinant(const Vector2D& u, const Vector2D& v) { return u.x * v.y - u.y * v.x; }
