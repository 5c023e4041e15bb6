// Points and vectors of three floats, z the height above the paper in pixels.
#pragma once

#include "core/FixedMath.h"

struct CVector3D {
    float x, y, z;
    CVector3D() = default;  // unset
    CVector3D(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
    CVector3D operator*(float f) const { return {x * f, y * f, z * f}; }
    CVector3D operator+(const CVector3D& b) const { return {x + b.x, y + b.y, z + b.z}; }
    CVector3D& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    // Right-handed: this x b.
    CVector3D Cross(const CVector3D& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    // Scales to length 1 (a fast approximation) and returns the old squared length.
    float Unitize() {
        const float s = x * x + y * y + z * z;
        if (s > 0) *this *= fsqrtrecip(s, 0.5f, 3.0f);
        return s;
    }
};

struct CPoint3D {
    float x, y, z;
    CPoint3D() = default;  // unset
    CPoint3D(float px, float py, float pz) : x(px), y(py), z(pz) {}
};
