// Plane geometry for the clone map, in double precision: affine fits of three points onto three,
// 3 x 3 matrices applied to row vectors ([x y 1] . M), and the projective and bilinear maps
// between a quadrilateral and the unit square. A quad is eight doubles (x0, y0 .. x3, y3), corner
// k going to the unit-square corner (0,0), (1,0), (1,1), (0,1). In every map `in` and `out` may
// be the same point. Degenerate input never gives a non-finite answer: a map that cannot be
// formed is the identity, and a point that cannot be mapped is left where it is.
#pragma once

#include <cmath>

#include "platform/core/MacTypes.h"

// The affine M with [xk yk 1] . M = [sk tk 1]; false (and M the identity) when the three
// destination points are collinear.
bool find_affine_map(double x0, double y0, double x1, double y1, double x2, double y2, double s0,
                     double t0, double s1, double t1, double s2, double t2, double M[3][3]);
// M = S^-1 . D for the affine rows of S and D; false (and M the identity) when S is singular.
bool mat_find_affine_map(double S[3][3], double D[3][3], double M[3][3]);
// P = A . B; P may be A or B.
void mat_mul3(double P[3][3], double A[3][3], double B[3][3]);
// B = A^-1 for an affine A; a copy of A when its 2 x 2 part is singular. B's third column is
// left as it was.
void invert_affine_mat(double A[3][3], double B[3][3]);
// out = in . M.
void vec_mul3(double out[3], double in[3], double M[3][3]);
// The three rows, for debugging.
void show_mat3(double M[3][3]);

// The affine map (a, b, c, d, e, f) of a 16.16 point, truncated toward zero; saturates.
SInt32 lxf_x(SInt32 x, SInt32 y, const double lxf[6]);
SInt32 lxf_y(SInt32 x, SInt32 y, const double lxf[6]);
// The same for an integer point, clamped to 16 bits.
SInt16 lxf_x_short(SInt16 x, SInt16 y, const double lxf[6]);
SInt16 lxf_y_short(SInt16 x, SInt16 y, const double lxf[6]);

void setup_perspective_square_to_quad_mapping(const double quad[8], double M[3][3]);
void setup_perspective_quad_to_square_mapping(const double quad[8], double M[3][3]);
// A divisor at or below this in size makes no map: the point stays where it is.
inline constexpr double kQuadDivisorTolerance = 1e-7;
void map_3x3_norm(const double in[2], double out[2], double M[3][3]);
// The same for one point (u, v may not alias M), inline so that a span's loop keeps its
// matrix in registers.
inline void map_3x3_norm_point(double x, double y, const double M[3][3], double& u, double& v) {
    const double X = x * M[0][0] + y * M[1][0] + M[2][0];
    const double Y = x * M[0][1] + y * M[1][1] + M[2][1];
    const double W = x * M[0][2] + y * M[1][2] + M[2][2];
    if (!(std::fabs(W) > kQuadDivisorTolerance)) {
        u = x;
        v = y;
        return;
    }
    const double a = X / W, b = Y / W;
    if (!std::isfinite(a) || !std::isfinite(b)) {
        u = x;
        v = y;
        return;
    }
    u = a;
    v = b;
}
void perspective_quad_map(double Mq2s[3][3], double Ms2q[3][3], const double in[2], double out[2]);
void perspective_quad_wrap_map(double Mq2s[3][3], double Ms2q[3][3], const double in[2],
                               double out[2]);
void single_perspective_quad_map(const double from_quad[8], const double to_quad[8],
                                 const double in[2], double out[2]);
void single_perspective_quad_wrap_map(const double from_quad[8], const double to_quad[8],
                                      const double in[2], double out[2]);

// Bilinear coefficients (a0..a3, b0..b3): X = a0 + a1 u + a2 v + a3 u v, Y likewise with b.
void setup_bilinear_quad_mapping(const double quad[8], double C[8]);
void map_bilinear_square_to_quad(const double in[2], double out[2], const double C[8]);
// root selects which of the two solutions; see is_bilinear_ccw.
void map_bilinear_quad_to_square(const double in[2], double out[2], const double C[8], int root);
void bilinear_quad_map(const double C_from[8], const double C_to[8], const double in[2],
                       double out[2], int root);
void bilinear_quad_wrap_map(const double C_from[8], const double C_to[8], const double in[2],
                            double out[2], int root);
void single_bilinear_quad_map(const double from_quad[8], const double to_quad[8],
                              const double in[2], double out[2], int root);
void single_bilinear_quad_wrap_map(const double from_quad[8], const double to_quad[8],
                                   const double in[2], double out[2], int root);

// Both coordinates into [0, 1).
void wrap_double_point_to_unit(double p[2]);
// Signed area and centroid of a closed polygon of n points: 0 done, 1 fewer than three points
// (nothing written), 2 zero area (only the area written).
int poly_centroid(const double* pts, int n, double* cx, double* cy, double* area);
// 1 when the corners run counter-clockwise on the screen (y down), else 0.
int is_bilinear_ccw(const double quad[8]);
