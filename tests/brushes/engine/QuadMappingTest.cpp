/*
 * Feeds the matrix, perspective and bilinear quad maps small inputs whose results can be worked
 * out by hand, and compares the outputs within tolerances. Points are row vectors multiplied by 3
 * x 3 matrices, so translation sits in the bottom row and perspective in the third column. A quad
 * is eight doubles, four x, y corners in order round the outline. Set-up functions fill a matrix
 * or coefficient array, and mapping functions then take points through it. Degenerate input has to
 * give the identity, a copy or the unmoved point rather than infinities.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brushes/engine/QuadMapping.h"

namespace {

// The corners run (0,0), (1,0), (1,1), (0,1). Loops below pair corner k here with corner k of a
// quad, so another order would break the round trips.
constexpr double kSquare[8] = {0, 0, 1, 0, 1, 1, 0, 1};

void expect_point(const double p[2], double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
}

TEST(QuadMaths, AffineFitTakesThreePointsOntoThreeAndCollinearPointsGiveTheIdentity) {
    double M[3][3];
    // x' = 2x + 10, y' = 3y - 4 fitted from three points.
    ASSERT_TRUE(find_affine_map(0, 0, 1, 0, 0, 1, 10, -4, 12, -4, 10, -1, M));
    // The third component has to be 1 for the translation row to count: 2 * 5 + 10 = 20 and 3 * 7
    // - 4 = 17.
    double in[3] = {5, 7, 1}, out[3];
    vec_mul3(out, in, M);
    EXPECT_NEAR(out[0], 20, 1e-12);
    EXPECT_NEAR(out[1], 17, 1e-12);
    EXPECT_NEAR(out[2], 1, 1e-12);
    // (0,0), (1,1) and (2,2) lie on one line, so they fix no single affine map. M still holds the
    // earlier fit, which the failing call must replace with the identity.
    EXPECT_FALSE(find_affine_map(0, 0, 1, 1, 2, 2, 5, 5, 6, 6, 9, 1, M));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(M[r][c], r == c ? 1.0 : 0.0);
}

TEST(QuadMaths, MatrixProductInPlaceAndAffineInverse) {
    double A[3][3] = {{2, 1, 0}, {0, 3, 0}, {5, -2, 1}};
    double B[3][3];
    invert_affine_mat(A, B);
    double P[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The third column of B is not written; make it affine and check A . B = I.
    B[0][2] = B[1][2] = 0;
    B[2][2] = 1;
    mat_mul3(P, A, B);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(P[r][c], r == c ? 1.0 : 0.0, 1e-12);
    // P may be one of its factors.
    double C[3][3] = {{1, 2, 0}, {3, 4, 0}, {0, 0, 1}};
    double I[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mat_mul3(C, C, I);
    EXPECT_EQ(C[1][0], 3);
    // A 2 x 2 determinant of 1e-12 copies the matrix.
    double S[3][3] = {{1e-6, 0, 0}, {0, 1e-6, 0}, {7, 8, 1}}, T[3][3] = {};
    // T starts as zeros, so the comparison shows that the whole matrix is copied, third column
    // included, unlike the ordinary inverse above.
    invert_affine_mat(S, T);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(T[r][c], S[r][c]);
}

TEST(QuadMaths, AffinePointMapsTruncateAndClamp) {
    // The offsets are the last two entries. 40000.7 is beyond a short and stops at 32767; -3.9
    // loses its fraction towards zero and gives -3, where rounding down would give -4.
    const double up[6] = {1, 0, 0, 1, 40000.7, -3.9};
    EXPECT_EQ(lxf_x_short(0, 0, up), 32767);
    EXPECT_EQ(lxf_y_short(0, 0, up), -3);
    const double down[6] = {1, 0, 0, 1, -50000, 0};
    EXPECT_EQ(lxf_x_short(0, 0, down), -32768);
    const double half[6] = {0.5, 0, 0, 0.5, 1, 2};
    // Coordinates are 16.16 here but offsets are whole pixels: 3 pixels halved is 3 << 15, plus an
    // offset of 1 scaled to 65536.
    EXPECT_EQ(lxf_x(3 << 16, 0, half), (3 << 15) + 65536);
    EXPECT_EQ(lxf_y(0, 5 << 16, half), (5 << 15) + 2 * 65536);
}

TEST(QuadMaths, UnitSquareMapsToItself) {
    double M[3][3], N[3][3];
    setup_perspective_square_to_quad_mapping(kSquare, M);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(M[r][c], r == c ? 1.0 : 0.0, 1e-15);
    setup_perspective_quad_to_square_mapping(kSquare, N);
    double C[8];
    setup_bilinear_quad_mapping(kSquare, C);
    for (int k = 0; k < 4; ++k) {
        const double in[2] = {kSquare[2 * k], kSquare[2 * k + 1]};
        double p[2], b[2];
        map_3x3_norm(in, p, N);
        expect_point(p, in[0], in[1]);
        map_bilinear_quad_to_square(in, b, C, 0);
        expect_point(b, in[0], in[1]);
    }
}

TEST(QuadMaths, ProjectiveAndBilinearMapsOfAQuadRoundTrip) {
    struct Case {
        const char* name;
        double quad[8];
    } cases[] = {
        {"parallelogram", {10, 20, 110, 30, 130, 90, 30, 80}},
        {"trapezoid", {0, 0, 100, 0, 80, 50, 20, 50}},
        {"general", {5, 5, 205, 25, 180, 160, -10, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double s2q[3][3], q2s[3][3], C[8];
        setup_perspective_square_to_quad_mapping(c.quad, s2q);
        setup_perspective_quad_to_square_mapping(c.quad, q2s);
        setup_bilinear_quad_mapping(c.quad, C);
        // The bilinear inverse is a quadratic with two roots, and the quad's orientation tells
        // which one to take.
        const int root = is_bilinear_ccw(c.quad);
        // Corners go to corners both ways.
        for (int k = 0; k < 4; ++k) {
            const double u[2] = {kSquare[2 * k], kSquare[2 * k + 1]};
            double q[2], b[2], back[2];
            map_3x3_norm(u, q, s2q);
            expect_point(q, c.quad[2 * k], c.quad[2 * k + 1], 1e-9);
            map_bilinear_square_to_quad(u, b, C);
            expect_point(b, c.quad[2 * k], c.quad[2 * k + 1], 1e-9);
            map_bilinear_quad_to_square(b, back, C, root);
            expect_point(back, u[0], u[1], 1e-7);
        }
        const double mid[2] = {0.3, 0.7};
        double q[2], back[2];
        map_3x3_norm(mid, q, s2q);
        map_3x3_norm(q, back, q2s);
        expect_point(back, 0.3, 0.7, 1e-9);
    }
    // A parallelogram has no perspective (g = h = 0): both maps agree everywhere.
    const double* para = cases[0].quad;
    double s2q[3][3], C[8];
    setup_perspective_square_to_quad_mapping(para, s2q);
    setup_bilinear_quad_mapping(para, C);
    EXPECT_EQ(s2q[0][2], 0);
    EXPECT_EQ(s2q[1][2], 0);
    const double u[2] = {0.25, 0.6};
    double p[2], b[2];
    map_3x3_norm(u, p, s2q);
    map_bilinear_square_to_quad(u, b, C);
    expect_point(p, b[0], b[1]);
}

TEST(QuadMaths, QuadToQuadMapsAndTheirWrappedForms) {
    // A 10-unit square goes to a 20-unit one at 100, so x' = 100 + 2x. The input has u = 1.5 and v
    // = 0.25; unwrapped that is (130, 105), while wrapping u to 0.5 gives x = 110 and leaves v
    // alone.
    const double from[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const double to[8] = {100, 100, 120, 100, 120, 120, 100, 120};
    const double in[2] = {15, 2.5};  // outside the first quad
    double out[2];
    single_perspective_quad_map(from, to, in, out);
    expect_point(out, 130, 105);  // extrapolates
    single_perspective_quad_wrap_map(from, to, in, out);
    expect_point(out, 110, 105);  // wraps to u = 0.5
    single_bilinear_quad_map(from, to, in, out, is_bilinear_ccw(from));
    expect_point(out, 130, 105);
    single_bilinear_quad_wrap_map(from, to, in, out, is_bilinear_ccw(from));
    expect_point(out, 110, 105);
    // In and out may be the same point.
    double same[2] = {5, 5};
    // Both coordinates must be read before either is stored, or y would be worked out from the new
    // x.
    single_perspective_quad_map(from, to, same, same);
    expect_point(same, 110, 110);
}

TEST(QuadMaths, DegenerateQuadsFallBackAndLeavePointsUnmapped) {
    // Three collinear corners and a vanishing denominator: the identity.
    const double flat[8] = {0, 0, 1, 0, 2, 0, 3, 0};
    double M[3][3];
    setup_perspective_square_to_quad_mapping(flat, M);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(M[r][c], r == c ? 1.0 : 0.0);
    // W = 0: the point stays where it is.
    double Z[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    const double in[2] = {3, 4};
    double out[2];
    map_3x3_norm(in, out, Z);
    expect_point(out, 3, 4);
    // A quad whose corners all coincide gives the bilinear inverse nothing to solve.
    const double point[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    double C[8];
    setup_bilinear_quad_mapping(point, C);
    map_bilinear_quad_to_square(in, out, C, 0);
    expect_point(out, 3, 4);
    // A zero-length edge makes the final divisor vanish: unmapped, never infinite.
    const double pinched[8] = {0, 0, 0, 0, 10, 10, 0, 10};
    setup_bilinear_quad_mapping(pinched, C);
    const double on_edge[2] = {5, 0};
    map_bilinear_quad_to_square(on_edge, out, C, 1);
    EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
}

TEST(QuadMaths, WrapCentroidAndOrientation) {
    double p[2] = {-0.25, 1.5};
    wrap_double_point_to_unit(p);
    expect_point(p, 0.75, 0.5, 0);
    double q[2] = {2.0, 0.0};
    wrap_double_point_to_unit(q);
    expect_point(q, 0, 0, 0);
    // -1e-20 minus its floor is 1 - 1e-20, which a double rounds to exactly 1.0; the result must
    // still stay below 1.
    double r[2] = {-1e-20, 0.5};
    wrap_double_point_to_unit(r);
    EXPECT_GE(r[0], 0);
    EXPECT_LT(r[0], 1);

    // poly_centroid answers 0 for success, 1 for too few corners and 2 for zero area, where there
    // is nothing to divide by and the centroid is left as it was.
    double cx = -1, cy = -1, area = 0;
    EXPECT_EQ(poly_centroid(kSquare, 4, &cx, &cy, &area), 0);
    EXPECT_DOUBLE_EQ(area, 1.0);
    EXPECT_DOUBLE_EQ(cx, 0.5);
    EXPECT_DOUBLE_EQ(cy, 0.5);
    EXPECT_EQ(is_bilinear_ccw(kSquare), 0);
    const double reversed[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(is_bilinear_ccw(reversed), 1);
    EXPECT_EQ(poly_centroid(kSquare, 2, &cx, &cy, &area), 1);
    const double line[6] = {0, 0, 1, 1, 2, 2};
    cx = 7;
    EXPECT_EQ(poly_centroid(line, 3, &cx, &cy, &area), 2);
    EXPECT_EQ(cx, 7);
}

}  // namespace
