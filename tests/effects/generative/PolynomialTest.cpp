/*
 * Checks the closed-form solvers for degrees one to four against polynomials whose roots are
 * known. The table test sends coefficient lists through solve, which picks the solver by the
 * list's length and joins the separate real and imaginary outputs into complex numbers;
 * expect_same_roots then compares them without regard to order. The other tests call the solvers
 * directly for what that comparison cannot show: refusal of a zero leading coefficient, the order
 * of the outputs, and finite roots when rounding pushes an arc cosine out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "effects/generative/Polynomial.h"

namespace {

using Z = std::complex<double>;

// Every expected root is matched by a distinct found one, whatever the order.
void expect_same_roots(std::vector<Z> found, const std::vector<Z>& expected, double tol) {
    ASSERT_EQ(found.size(), expected.size());
    for (const Z& e : expected) {
        size_t best = 0;
        for (size_t k = 1; k < found.size(); ++k)
            if (std::abs(found[k] - e) < std::abs(found[best] - e)) best = k;
        EXPECT_NEAR(std::abs(found[best] - e), 0, tol) << e;
        // A found root is used up once matched, so multiplicity counts: found {1, 5} against
        // expected {1, 1} pairs the first 1, then measures the second against 5 and fails.
        found.erase(found.begin() + long(best));
    }
}

struct Case {
    std::vector<double> coefficients;  // highest power first
    short result;
    std::vector<Z> roots;
};

// Solves by degree and gives every output root as a complex number.
std::vector<Z> solve(const std::vector<double>& k, short* result) {
    // A real output the solver leaves unwritten shows up as a root at 12345 and fails the match.
    // Imaginary parts start at 0, so one left unwritten reads as a real root.
    constexpr double kUnset = 12345;
    double r[4] = {kUnset, kUnset, kUnset, kUnset}, i[4] = {0, 0, 0, 0};
    // The list's length is the degree plus one. Sizes other than 2, 3 and 4 reach the default,
    // which reads k[4], so a case needs two to five coefficients.
    switch (k.size()) {
        case 2:
            *result = solve_linear(k[0], k[1], &r[0]) ? 1 : 0;
            return {Z(r[0], 0)};
        case 3:
            *result = solve_quadratic(k[0], k[1], k[2], &r[0], &r[1], &i[0], &i[1]);
            return {Z(r[0], i[0]), Z(r[1], i[1])};
        // The cubic has no imaginary output for its first root, so a complex pair can only sit in
        // slots 1 and 2.
        case 4:
            *result = solve_cubic(k[0], k[1], k[2], k[3], &r[0], &r[1], &r[2], &i[1], &i[2]);
            return {Z(r[0], 0), Z(r[1], i[1]), Z(r[2], i[2])};
        default:
            *result = solve_quartic(k[0], k[1], k[2], k[3], k[4], &r[0], &r[1], &r[2], &r[3], &i[0],
                                    &i[1], &i[2], &i[3]);
            return {Z(r[0], i[0]), Z(r[1], i[1]), Z(r[2], i[2]), Z(r[3], i[3])};
    }
}

TEST(PolynomialRoots, SolveDegreesOneToFourWithRepeatedAndComplexRoots) {
    const double s3 = 1.7320508075688772;
    // The result is not the number of distinct real roots: a double root of a quadratic gives 2,
    // and so does the triple root of a cubic. The roots list repeats a root by its multiplicity.
    const Case cases[] = {
        {{2, -3}, 1, {1.5}},
        {{1, 0, -4}, 2, {2, -2}},
        {{1, 0, 4}, 0, {Z(0, 2), Z(0, -2)}},
        {{2, 4, 0}, 2, {0, -2}},
        {{1, -2, 1}, 2, {1, 1}},                         // a double root
        {{1, -6, 11, -6}, 3, {1, 2, 3}},                 // three distinct
        {{1e-3, -6e-3, 11e-3, -6e-3}, 3, {1, 2, 3}},     // the same, scaled down
        {{2, -3, 0, 1}, 2, {-0.5, 1, 1}},                // a double root with a single one
        {{1, 0, 0, -8}, 1, {2, Z(-1, s3), Z(-1, -s3)}},  // one real root and a pair
        {{1, -3, 3, -1}, 2, {1, 1, 1}},                  // a triple root
        {{1, 1, 1, 0}, 1, {0, Z(-0.5, s3 / 2), Z(-0.5, -s3 / 2)}},
        {{1, 0, -5, 0, 4}, 4, {1, -1, 2, -2}},  // biquadratic
        {{1, 0, 5, 0, 4}, 0, {Z(0, 1), Z(0, -1), Z(0, 2), Z(0, -2)}},
        {{1, 0, -3, 0, -4}, 2, {2, -2, Z(0, 1), Z(0, -1)}},
        {{1, 0, 0, 0, 4}, 0, {Z(1, 1), Z(-1, -1), Z(1, -1), Z(-1, 1)}},  // w = ±2i
        {{1, -10, 35, -50, 24}, 4, {1, 2, 3, 4}},           // through the resolvent cubic
        {{1, -2, 2, -2, 1}, 2, {1, 1, Z(0, 1), Z(0, -1)}},  // a double real root and a pair
        {{1, -1, 2, -2, 0}, 2, {0, 1, Z(0, std::sqrt(2.0)), Z(0, -std::sqrt(2.0))}},
        {{1, 2, 3, 2, 1},
         0,
         {Z(-0.5, s3 / 2), Z(-0.5, -s3 / 2), Z(-0.5, s3 / 2), Z(-0.5, -s3 / 2)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.coefficients));
        short result = 0;
        const std::vector<Z> found = solve(k.coefficients, &result);
        EXPECT_EQ(result, k.result);
        expect_same_roots(found, k.roots, 1e-6);
    }
}

TEST(PolynomialRoots, ZeroLeadingCoefficientSolvesNothing) {
    double x = 7, r[4] = {}, i[4] = {};
    EXPECT_FALSE(solve_linear(0, 5, &x));
    EXPECT_EQ(x, 7);
    // -1 differs from 0, which means no real roots. There is no fall back to a lower degree: 0x² +
    // x + 1 has the root -1 and is still refused.
    EXPECT_EQ(solve_quadratic(0, 1, 1, &r[0], &r[1], &i[0], &i[1]), -1);
    EXPECT_EQ(solve_cubic(0, 1, 1, 1, &r[0], &r[1], &r[2], &i[1], &i[2]), -1);
    EXPECT_EQ(solve_quartic(0, 1, 1, 1, 1, &r[0], &r[1], &r[2], &r[3], &i[0], &i[1], &i[2], &i[3]),
              -1);
}

TEST(PolynomialRoots, OutputOrderFollowsTheClosedForms) {
    double r[4] = {}, i[4] = {};
    ASSERT_EQ(solve_cubic(1, -6, 11, -6, &r[0], &r[1], &r[2], &i[1], &i[2]), 3);
    // With x = y + 2 the cubic is y³ - y. Its cosine form, 2/√3 · cos(30° + 120°k), gives 1, -1, 0
    // for k = 0, 1, 2, hence 3, 1, 2.
    EXPECT_NEAR(r[0], 3, 1e-6);
    EXPECT_NEAR(r[1], 1, 1e-6);
    EXPECT_NEAR(r[2], 2, 1e-6);
    ASSERT_EQ(solve_quartic(1, 0, -5, 0, 4, &r[0], &r[1], &r[2], &r[3], &i[0], &i[1], &i[2], &i[3]),
              4);
    // With w = x² the quartic is w² - 5w + 4, so w is 1 or 4. Both have exact square roots, which
    // allows exact comparison.
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], -1);
    EXPECT_EQ(r[2], 2);
    EXPECT_EQ(r[3], -2);
    // The real roots the resolvent gives come first.
    ASSERT_EQ(
        solve_quartic(1, -2, 2, -2, 1, &r[0], &r[1], &r[2], &r[3], &i[0], &i[1], &i[2], &i[3]), 2);
    EXPECT_EQ(i[0], 0);
    EXPECT_EQ(i[1], 0);
    // The sign has to be handled apart from the power: std::pow(-27, 1.0 / 3) is NaN.
    EXPECT_NEAR(cube_root(-27), -3, 1e-12);
    EXPECT_EQ(cube_root(0), 0);
}

TEST(PolynomialRoots, NearlyDoubleRootsStayNumbers) {
    // Rounding carries this cubic's arc cosine argument just past 1.
    double r[3] = {}, i[3] = {};
    ASSERT_EQ(solve_cubic(1, -1.1147308375873068, -1.3294270636277479, -0.2896084413321465, &r[0],
                          &r[1], &r[2], &i[1], &i[2]),
              3);
    for (double v : r) {
        EXPECT_TRUE(std::isfinite(v));
        // The cubic in Horner form, with the coefficients' signs written out. Close to a double
        // root a tiny error in the value moves the root much further, so the value is what is held
        // to a tolerance.
        EXPECT_NEAR(((v - 1.1147308375873068) * v - 1.3294270636277479) * v - 0.2896084413321465, 0,
                    1e-9);
    }
}

}  // namespace
