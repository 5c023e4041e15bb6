/*
 * Fits and applies plane maps: affine ones from three point pairs, projective and bilinear ones
 * from quads. A quad-to-quad map runs in two steps, the source quad to (u, v) in the unit square
 * and (u, v) to the target quad; the wrap variants reduce (u, v) to one cell in between, so the
 * source quad tiles the plane. The setup functions turn corners into a matrix or coefficients that
 * can serve many points, while the single_ functions repeat that setup at each call. No state is
 * kept between calls.
 */
#include "brushes/engine/QuadMapping.h"

#include <cmath>
#include <cstdio>

namespace {

// The same limit as in map_3x3_norm_point, so setup and point mapping reject a divisor at the same
// size.
constexpr double kDivisorTolerance = kQuadDivisorTolerance;
constexpr double kAffineTolerance = 1e-11;

void set_identity(double M[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) M[r][c] = r == c ? 1.0 : 0.0;
}

bool all_finite(double M[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(M[r][c])) return false;
    return true;
}

// Truncation toward zero into a range, a non-finite value giving the bound of its sign (0 for
// not-a-number).
template <typename T>
T saturate(double v, double lo, double hi) {
    // Not-a-number fails both range tests below and would reach the cast, where the conversion is
    // undefined.
    if (std::isnan(v)) return T(0);
    if (v < lo) return T(lo);
    if (v > hi) return T(hi);
    return T(v);
}

SInt32 saturate32(double v) { return saturate<SInt32>(v, -2147483648.0, 2147483647.0); }
SInt16 saturate16(double v) { return saturate<SInt16>(v, -32768.0, 32767.0); }

}  // namespace

bool find_affine_map(double x0, double y0, double x1, double y1, double x2, double y2, double s0,
                     double t0, double s1, double t1, double s2, double t2, double M[3][3]) {
    double S[3][3] = {{x0, y0, 1}, {x1, y1, 1}, {x2, y2, 1}};
    double D[3][3] = {{s0, t0, 1}, {s1, t1, 1}, {s2, t2, 1}};
    return mat_find_affine_map(S, D, M);
}

bool mat_find_affine_map(double S[3][3], double D[3][3], double M[3][3]) {
    const double x0 = S[0][0], y0 = S[0][1], x1 = S[1][0], y1 = S[1][1], x2 = S[2][0],
                 y2 = S[2][1];
    double A[3][3] = {{y1 - y2, y2 - y0, y0 - y1},
                      {x2 - x1, x0 - x2, x1 - x0},
                      {x1 * y2 - x2 * y1, x2 * y0 - x0 * y2, x0 * y1 - x1 * y0}};
    const double det = x0 * (y1 - y2) - y0 * (x1 - x2) - x2 * y1 + x1 * y2;
    // Collinear points have no affine map; the identity keeps every point where it is.
    if (det == 0 || !std::isfinite(det)) {
        set_identity(M);
        return false;
    }
    double P[3][3];
    mat_mul3(P, A, D);
    const double k = 1.0 / det;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) P[r][c] *= k;
    // A det near zero can make 1 / det or the products overflow. M is written only once the
    // outcome is known, so it may be the same array as S or D.
    if (!all_finite(P)) {
        set_identity(M);
        return false;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) M[r][c] = P[r][c];
    return true;
}

void mat_mul3(double P[3][3], double A[3][3], double B[3][3]) {
    // Summed apart because P may be A or B, whose entries later sums still need.
    double R[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) R[r][c] = A[r][0] * B[0][c] + A[r][1] * B[1][c] + A[r][2] * B[2][c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) P[r][c] = R[r][c];
}

void invert_affine_mat(double A[3][3], double B[3][3]) {
    // Copied first so that B may be A. The inverse takes A's third column to be (0, 0, 1) without
    // reading it.
    const double a = A[0][0], b = A[0][1], c = A[1][0], d = A[1][1], e = A[2][0], g = A[2][1];
    const double det = a * d - c * b;
    // The negated test also catches a not-a-number determinant. This branch copies the third
    // column too, which the inverse below leaves alone.
    if (!(std::fabs(det) >= kAffineTolerance)) {
        if (B != A)
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) B[r][k] = A[r][k];
        return;
    }
    // Scaling by 2 with a shift of 10 in x has det 4 and gives 0.5 on the diagonal and (0 - 2 *
    // 10) / 4 = -5 as the shift: 3 goes to 16, and 16 * 0.5 - 5 is 3 again.
    B[0][0] = d / det;
    B[0][1] = -b / det;
    B[1][0] = -c / det;
    B[1][1] = a / det;
    B[2][0] = (c * g - d * e) / det;
    B[2][1] = (e * b - a * g) / det;
}

void vec_mul3(double out[3], double in[3], double M[3][3]) {
    double r[3];
    for (int c = 0; c < 3; ++c) r[c] = in[0] * M[0][c] + in[1] * M[1][c] + in[2] * M[2][c];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void show_mat3(double M[3][3]) {
    for (int r = 0; r < 3; ++r) std::printf("%6.3f %6.3f %6.3f\n", M[r][0], M[r][1], M[r][2]);
}

SInt32 lxf_x(SInt32 x, SInt32 y, const double lxf[6]) {
    // x and y are already 16.16 and lxf[0] and lxf[2] are plain factors, so only the offset is
    // scaled. With x = 1.5 (98304), y = 0, lxf[0] = 2 and lxf[4] = 3 the sum is 196608 + 196608 =
    // 393216, which is 6.0.
    return saturate32(x * lxf[0] + y * lxf[2] + lxf[4] * 65536.0);
}
SInt32 lxf_y(SInt32 x, SInt32 y, const double lxf[6]) {
    return saturate32(x * lxf[1] + y * lxf[3] + lxf[5] * 65536.0);
}
SInt16 lxf_x_short(SInt16 x, SInt16 y, const double lxf[6]) {
    // The point is in whole units here, so the offset is added unscaled.
    return saturate16(x * lxf[0] + y * lxf[2] + lxf[4]);
}
SInt16 lxf_y_short(SInt16 x, SInt16 y, const double lxf[6]) {
    return saturate16(x * lxf[1] + y * lxf[3] + lxf[5]);
}

void setup_perspective_square_to_quad_mapping(const double q[8], double M[3][3]) {
    const double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6],
                 y3 = q[7];
    // sx and sy measure how far the quad is from a parallelogram. When both are 0, g and h come
    // out 0 and the map is affine.
    const double dx1 = x1 - x2, dx2 = x3 - x2, sx = x0 - x1 + x2 - x3;
    const double dy1 = y1 - y2, dy2 = y3 - y2, sy = y0 - y1 + y2 - y3;
    // The cross product of the two edges that meet at corner 2; it is 0 when corners 1, 2 and 3
    // are collinear.
    const double den = dx1 * dy2 - dx2 * dy1;
    if (!(std::fabs(den) > kDivisorTolerance)) {
        set_identity(M);
        return;
    }
    const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
    // For the quad (0,0), (4,0), (2,2), (0,2), den is -4, g is 0 and h is 1, so the rows are
    // (4,0,0), (0,4,1), (0,0,1). The square's corner (1,1) then gives (4, 4, 2), and dividing by W
    // gives (2,2).
    double T[3][3] = {{x1 - x0 + g * x1, y1 - y0 + g * y1, g},
                      {x3 - x0 + h * x3, y3 - y0 + h * y3, h},
                      {x0, y0, 1}};
    if (!all_finite(T)) {
        set_identity(M);
        return;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) M[r][c] = T[r][c];
}

void setup_perspective_quad_to_square_mapping(const double quad[8], double M[3][3]) {
    double T[3][3];
    // A degenerate quad gives the identity here, and its adjugate is the identity again.
    setup_perspective_square_to_quad_mapping(quad, T);
    // The adjugate: the inverse up to a scale, which the division by W cancels.
    M[0][0] = T[1][1] * T[2][2] - T[1][2] * T[2][1];
    M[0][1] = T[0][2] * T[2][1] - T[0][1] * T[2][2];
    M[0][2] = T[0][1] * T[1][2] - T[0][2] * T[1][1];
    M[1][0] = T[1][2] * T[2][0] - T[1][0] * T[2][2];
    M[1][1] = T[0][0] * T[2][2] - T[0][2] * T[2][0];
    M[1][2] = T[0][2] * T[1][0] - T[0][0] * T[1][2];
    M[2][0] = T[1][0] * T[2][1] - T[1][1] * T[2][0];
    M[2][1] = T[0][1] * T[2][0] - T[0][0] * T[2][1];
    M[2][2] = T[0][0] * T[1][1] - T[0][1] * T[1][0];
    if (!all_finite(M)) set_identity(M);
}

void map_3x3_norm(const double in[2], double out[2], double M[3][3]) {
    // The coordinates are passed by value, which is what lets out be in.
    map_3x3_norm_point(in[0], in[1], M, out[0], out[1]);
}

void perspective_quad_map(double Mq2s[3][3], double Ms2q[3][3], const double in[2],
                          double out[2]) {
    double p[2];
    map_3x3_norm(in, p, Mq2s);
    map_3x3_norm(p, out, Ms2q);
}

void perspective_quad_wrap_map(double Mq2s[3][3], double Ms2q[3][3], const double in[2],
                               double out[2]) {
    double p[2];
    map_3x3_norm(in, p, Mq2s);
    // A point beyond the source quad repeats the quad's contents: u = 1.25 is looked up at 0.25.
    wrap_double_point_to_unit(p);
    map_3x3_norm(p, out, Ms2q);
}

void single_perspective_quad_map(const double from_quad[8], const double to_quad[8],
                                 const double in[2], double out[2]) {
    double q2s[3][3], s2q[3][3];
    setup_perspective_quad_to_square_mapping(from_quad, q2s);
    setup_perspective_square_to_quad_mapping(to_quad, s2q);
    perspective_quad_map(q2s, s2q, in, out);
}

void single_perspective_quad_wrap_map(const double from_quad[8], const double to_quad[8],
                                      const double in[2], double out[2]) {
    double q2s[3][3], s2q[3][3];
    setup_perspective_quad_to_square_mapping(from_quad, q2s);
    setup_perspective_square_to_quad_mapping(to_quad, s2q);
    perspective_quad_wrap_map(q2s, s2q, in, out);
}

void setup_bilinear_quad_mapping(const double q[8], double C[8]) {
    C[0] = q[0];
    C[1] = q[2] - q[0];
    C[2] = q[6] - q[0];
    // The u v term, 0 for a parallelogram. It makes C[0] to C[3] add up to q[4], the x of corner
    // 2, at (1,1).
    C[3] = q[4] - q[6] - q[2] + q[0];
    C[4] = q[1];
    C[5] = q[3] - q[1];
    C[6] = q[7] - q[1];
    C[7] = q[5] - q[7] - q[3] + q[1];
}

void map_bilinear_square_to_quad(const double in[2], double out[2], const double C[8]) {
    const double u = in[0], v = in[1];
    const double x = u * (v * C[3] + C[1]) + (v * C[2] + C[0]);
    const double y = u * (v * C[7] + C[5]) + (v * C[6] + C[4]);
    out[0] = x;
    out[1] = y;
}

void map_bilinear_quad_to_square(const double in[2], double out[2], const double C[8], int root) {
    const double a0 = C[0], a1 = C[1], a2 = C[2], a3 = C[3];
    const double b0 = C[4], b1 = C[5], b2 = C[6], b3 = C[7];
    // Taking u = (dx - a2 v) / (a1 + a3 v) from the X equation and putting it into the Y equation
    // leaves k2 v^2 + k1 v + k0 = 0.
    const double dx = in[0] - a0, dy = in[1] - b0;
    const double k2 = b2 * a3 - b3 * a2;
    const double k1 = a1 * b2 - b1 * a2 + b3 * dx - a3 * dy;
    const double k0 = b1 * dx - a1 * dy;
    double v;
    // k2 vanishes when the edges 0-3 and 1-2 are parallel, and the equation is then linear. For a
    // square of side 2 at the origin and the point (1, 0.5), k1 is 4 and k0 is -1, so v is 0.25
    // and u is 1 / 2.
    if (std::fabs(k2) > kDivisorTolerance) {
        // The absolute value keeps the root real where the discriminant is negative, at points
        // that no (u, v) reaches; the answer there is finite but not an exact preimage.
        const double s = std::sqrt(std::fabs(k1 * k1 - 4 * k2 * k0));
        // The root that tends to -k0 / k1 as k2 shrinks needs +s for a positive k1 and -s for a
        // negative one. Near the quad k1 has the sign of its area, hence root = is_bilinear_ccw of
        // the source quad.
        v = root != 0 ? (-k1 - s) / (2 * k2) : (s - k1) / (2 * k2);
    } else if (std::fabs(k1) > kDivisorTolerance) {
        v = -k0 / k1;
    } else {
        out[0] = in[0];
        out[1] = in[1];
        return;
    }
    // A zero-length edge leaves u undefined there: the point stays unmapped.
    const double div = a1 + a3 * v;
    const double u = (dx - a2 * v) / div;
    if (!(std::fabs(div) > kDivisorTolerance) || !std::isfinite(u) || !std::isfinite(v)) {
        out[0] = in[0];
        out[1] = in[1];
        return;
    }
    out[0] = u;
    out[1] = v;
}

void bilinear_quad_map(const double C_from[8], const double C_to[8], const double in[2],
                       double out[2], int root) {
    double p[2];
    // root belongs to the source quad; the way back to the target has a single answer.
    map_bilinear_quad_to_square(in, p, C_from, root);
    map_bilinear_square_to_quad(p, out, C_to);
}

void bilinear_quad_wrap_map(const double C_from[8], const double C_to[8], const double in[2],
                            double out[2], int root) {
    double p[2];
    map_bilinear_quad_to_square(in, p, C_from, root);
    wrap_double_point_to_unit(p);
    map_bilinear_square_to_quad(p, out, C_to);
}

void single_bilinear_quad_map(const double from_quad[8], const double to_quad[8],
                              const double in[2], double out[2], int root) {
    double from[8], to[8];
    setup_bilinear_quad_mapping(from_quad, from);
    setup_bilinear_quad_mapping(to_quad, to);
    bilinear_quad_map(from, to, in, out, root);
}

void single_bilinear_quad_wrap_map(const double from_quad[8], const double to_quad[8],
                                   const double in[2], double out[2], int root) {
    double from[8], to[8];
    setup_bilinear_quad_mapping(from_quad, from);
    setup_bilinear_quad_mapping(to_quad, to);
    bilinear_quad_wrap_map(from, to, in, out, root);
}

void wrap_double_point_to_unit(double p[2]) {
    for (int k = 0; k < 2; ++k) {
        // Infinities and not-a-number have no cell and pass through unchanged.
        if (!std::isfinite(p[k])) continue;
        double w = p[k] - std::floor(p[k]);
        if (w < 0) w += 1.0;
        // A tiny negative value rounds up to exactly 1.0 above; that is the next cell's 0.
        if (w >= 1.0) w = 0.0;
        p[k] = w;
    }
}

// Sums the cross product of each edge's end points, which is twice the area, and weights the edge
// sums by it. The unit square gives A = 2 and sx = 3, so the area is 1 and cx is 3 / 6 = 0.5.
int poly_centroid(const double* pts, int n, double* cx, double* cy, double* area) {
    if (n < 3) return 1;
    double A = 0, sx = 0, sy = 0;
    auto edge = [&](int i, int j) {
        const double xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        const double c = xi * yj - xj * yi;
        A += c;
        sx += (xi + xj) * c;
        sy += (yi + yj) * c;
    };
    edge(n - 1, 0);
    for (int k = 0; k + 1 < n; ++k) edge(k, k + 1);
    *area = A / 2;
    if (A == 0) return 2;
    *cx = sx / (3 * A);
    *cy = sy / (3 * A);
    return 0;
}

int is_bilinear_ccw(const double quad[8]) {
    double cx, cy, area;
    // With y down a negative area is counter-clockwise. A quad of zero area counts as not
    // counter-clockwise.
    return poly_centroid(quad, 4, &cx, &cy, &area) == 0 && area < 0 ? 1 : 0;
}
