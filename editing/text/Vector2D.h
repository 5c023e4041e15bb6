// A vector of two single-precision floats, reached by index: 0 is x, 1 is y.
#pragma once

struct Vector2D {
    float x = 0, y = 0;
    Vector2D() = default;
    Vector2D(float vx, float vy) : x(vx), y(vy) {}
    float& operator[](int i) { return i == 0 ? x : y; }
    const float& operator[](int i) const { return i == 0 ? x : y; }
};
