/*
 * Turns four geometry values into the four coefficients of a cubic, then evaluates that cubic at a
 * parameter. The scalar and plane classes share the same helpers, the plane one running them for x
 * and y apart. EvaluateAt reads the coefficients alone, so a GeomToCoef call must come first, and
 * again after the geometry changes.
 */
#include "brushes/computed/CubicCurve.h"

namespace {

// A Catmull-Rom tangent is half the difference of the two neighbours and a Bézier handle lies a
// third of it from its end: 1/2 × 1/3.
constexpr double kSixth = 0.16666666666666666;

struct Coefficients {
    float a, b, c, d;
};

Coefficients catmull(double g0, double g1, double g2, double g3) {
    return {float(-0.5 * g0 + 1.5 * g1 - 1.5 * g2 + 0.5 * g3), float(g0 - 2.5 * g1 + 2.0 * g2 - 0.5 * g3),
            float(-0.5 * g0 + 0.5 * g2), float(g1)};
}

Coefficients bezier(double g0, double g1, double g2, double g3) {
    return {float(-g0 + 3.0 * g1 - 3.0 * g2 + g3), float(3.0 * g0 - 6.0 * g1 + 3.0 * g2),
            float(-3.0 * g0 + 3.0 * g1), float(g0)};
}

// The Bézier control points of the Catmull-Rom segment from q1 to q2.
void catmull_to_bezier(double q0, double q1, double q2, double q3, float out[4]) {
    // The points 0, 1, 2, 3 give 1, 1.333, 1.667, 2.
    out[0] = float(q1);
    out[1] = float(q1 + (q2 - q0) * kSixth);
    out[2] = float(q2 + (q1 - q3) * kSixth);
    out[3] = float(q2);
}

float evaluate(float a, float b, float c, float d, float t) {
    return ((c * t + d) + b * (t * t)) + a * (t * t * t);
}

}  // namespace

float CubicCurve::EvaluateAt(float t) const { return evaluate(a, b, c, d, t); }

void CubicCurve::CatmullGeomToCoef() {
    const Coefficients k = catmull(g0, g1, g2, g3);
    a = k.a, b = k.b, c = k.c, d = k.d;
}

void CubicCurve::BezierGeomToCoef() {
    const Coefficients k = bezier(g0, g1, g2, g3);
    a = k.a, b = k.b, c = k.c, d = k.d;
}

// BezierGeomToCoef must follow before EvaluateAt sees the new segment.
void CubicCurve::CatmullToBezierGeom(const float points[4]) {
    float g[4];
    catmull_to_bezier(points[0], points[1], points[2], points[3], g);
    g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
}

CPoint2D CubicCurve2D::EvaluateAt(float t) const {
    return {evaluate(ax, bx, cx, dx, t), evaluate(ay, by, cy, dy, t)};
}

void CubicCurve2D::CatmullGeomToCoef() {
    const Coefficients x = catmull(p0.x, p1.x, p2.x, p3.x), y = catmull(p0.y, p1.y, p2.y, p3.y);
    ax = x.a, bx = x.b, cx = x.c, dx = x.d;
    ay = y.a, by = y.b, cy = y.c, dy = y.d;
}

void CubicCurve2D::CatmullGeomToCoef(const CPoint2D points[4]) {
    p0 = points[0], p1 = points[1], p2 = points[2], p3 = points[3];
    CatmullGeomToCoef();
}

void CubicCurve2D::BezierGeomToCoef() {
    const Coefficients x = bezier(p0.x, p1.x, p2.x, p3.x), y = bezier(p0.y, p1.y, p2.y, p3.y);
    ax = x.a, bx = x.b, cx = x.c, dx = x.d;
    ay = y.a, by = y.b, cy = y.c, dy = y.d;
}

void CubicCurve2D::CatmullToBezierGeom(const CPoint2D points[4]) {
    float x[4], y[4];
    catmull_to_bezier(points[0].x, points[1].x, points[2].x, points[3].x, x);
    catmull_to_bezier(points[0].y, points[1].y, points[2].y, points[3].y, y);
    p0 = {x[0], y[0]}, p1 = {x[1], y[1]}, p2 = {x[2], y[2]}, p3 = {x[3], y[3]};
}
