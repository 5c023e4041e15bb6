// One cubic curve segment in power-basis form, value(t) = a·t³ + b·t² + c·t + d, for one
// coordinate or for a point in the plane. The geometry is read either as four successive points
// of a uniform Catmull-Rom spline (the segment runs from the second, t 0, to the third, t 1) or
// as the four control points of a cubic Bézier segment (from the first to the last); four
// Catmull-Rom points also turn into the Bézier control points of the same segment.
#pragma once

#include "brushes/computed/CPoint2D.h"

class CubicCurve {
public:
    float g0 = 0, g1 = 0, g2 = 0, g3 = 0;  // the geometry
    float a = 0, b = 0, c = 0, d = 0;      // the coefficients

    CubicCurve() = default;
    CubicCurve(float p0, float p1, float p2, float p3) : g0(p0), g1(p1), g2(p2), g3(p3) {}

    float EvaluateAt(float t) const;
    void CatmullGeomToCoef();
    void BezierGeomToCoef();
    // The geometry becomes the Bézier control points of the Catmull-Rom segment of the points;
    // the coefficients are left as they are.
    void CatmullToBezierGeom(const float points[4]);
};

class CubicCurve2D {
public:
    CPoint2D p0, p1, p2, p3;  // the geometry
    float ax = 0, bx = 0, cx = 0, dx = 0;
    float ay = 0, by = 0, cy = 0, dy = 0;

    CPoint2D EvaluateAt(float t) const;
    void CatmullGeomToCoef();
    void CatmullGeomToCoef(const CPoint2D points[4]);
    void BezierGeomToCoef();
    void CatmullToBezierGeom(const CPoint2D points[4]);
};
