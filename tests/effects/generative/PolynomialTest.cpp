#include "effects/generative/Polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Case {
    double a, b, c, d;
    std::vector<double> roots;
};

TEST(SolveCubic, GivesEveryRealRootSmallestFirst) {
    const Case cases[] = {
        {1, -6, 11, -6, {1, 2, 3}},            // three distinct
        {2, -3, 0, 1, {-0.5, 1}},              // a double root at 1 counts once
        {1, 0, 0, -8, {2}},                    // one real root
        {1, -3, 3, -1, {1}},                   // a triple root
        {0, 1, -3, 2, {1, 2}},                 // quadratic
        {0, 0, 4, -2, {0.5}},                  // linear
        {1e-3, -6e-3, 11e-3, -6e-3, {1, 2, 3}},  // scaled down
    };
    for (const Case& k : cases) {
        double r[3] = {NAN, NAN, NAN};
        const int n = solve_cubic(k.a, k.b, k.c, k.d, &r[0], &r[1], &r[2], nullptr, nullptr);
        ASSERT_EQ(n, int(k.roots.size())) << k.a << " " << k.b << " " << k.c << " " << k.d;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], k.roots[size_t(i)], 1e-6) << i;
    }
}

TEST(SolveCubic, FailsWithoutAnEquationOrARealRoot) {
    double r[3];
    EXPECT_EQ(solve_cubic(0, 0, 0, 1, &r[0], &r[1], &r[2], nullptr, nullptr), -1);
    EXPECT_EQ(solve_cubic(0, 1, 0, 1, &r[0], &r[1], &r[2], nullptr, nullptr), -1);
    EXPECT_EQ(solve_cubic(std::numeric_limits<double>::infinity(), 1, 0, 1, &r[0], &r[1], &r[2],
                          nullptr, nullptr),
              -1);
}

}  // namespace
