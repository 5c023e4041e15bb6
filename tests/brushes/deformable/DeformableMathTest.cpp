// The deformable head's mathematics: the dense matrix and its solve, the constrained optimiser
// on problems with known answers, the trigonometry tables and joint transforms, a spine's energies
// worked by hand, the weights grid and the profile curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <string>

#include "brushes/deformable/CJoint.h"
#include "brushes/deformable/CInterpolatedSpine.h"
#include "brushes/deformable/CSpine.h"
#include "brushes/deformable/CSqp.h"
#include "brushes/deformable/CWeightsGrid.h"
#include "brushes/deformable/Matrix.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(DenseMatrix, InvertsWithPivotingAndRefusesSingularOrMismatchedShapes) {
    const matrix one;
    EXPECT_EQ(one.NumberOfRows(), 1u);
    EXPECT_EQ(one(0, 0), 1.0);
    // The first column (0, 2) makes row 1 the pivot.
    const double v[] = {0, 1, 2, 3};
    matrix a(2, 2, v), inv(0, 0);
    ASSERT_TRUE(a.GetInverse(inv));
    const matrix id = a * inv;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(id(i, j), i == j, 1e-12);
    const double z[] = {0, 1, 0, 3};
    EXPECT_FALSE(matrix(2, 2, z).GetInverse(inv));
    // A x = b with b = (1, 5): 2x0 + 3x1 = 5, x1 = 1.
    const double bv[] = {1, 5};
    matrix x(0, 0);
    ASSERT_TRUE(SolveSystem(a, matrix(2, 1, bv), x));
    EXPECT_NEAR(x(0, 0), 1, 1e-12);
    EXPECT_NEAR(x(1, 0), 1, 1e-12);
    EXPECT_FALSE(SolveSystem(a, matrix(3, 1), x));
    EXPECT_FALSE(SolveSystem(matrix(2, 3), matrix(2, 1, bv), x));
    EXPECT_FALSE(SolveSystems(a, nullptr, nullptr, 0));
    matrix bs[2] = {matrix(2, 1, bv), matrix(3, 1)}, xs[2] = {matrix(0, 0), matrix(0, 0)};
    EXPECT_FALSE(SolveSystems(a, bs, xs, 2));  // every right-hand side is checked
    // Mismatched operators answer false or an empty matrix and change nothing.
    matrix c(2, 2, v);
    EXPECT_FALSE(c += matrix(3, 3));
    EXPECT_EQ(c(1, 1), 3);
    EXPECT_EQ((matrix(2, 3) * matrix(2, 3)).NumberOfRows(), 0u);
    EXPECT_EQ((matrix(2, 3) + matrix(2, 2)).NumberOfRows(), 0u);
    // GetRow copies the one row; a row beyond the matrix copies nothing.
    double row[3] = {7, 7, 7};
    const double w[] = {1, 2, 3, 4, 5, 6};
    const matrix m(2, 3, w);
    ASSERT_TRUE(m.GetRow(1, row));
    EXPECT_EQ(row[0], 4);
    EXPECT_EQ(row[2], 6);
    EXPECT_FALSE(m.GetRow(2, row));
    EXPECT_TRUE(m.GetColumn(3).empty());
    EXPECT_EQ(m.GetColumn(2)[1], 6);
    matrix s(0, 0);
    EXPECT_FALSE(m.GetSubMatrix(1, 1, s = matrix(2, 2)));
    matrix t(0, 0);
    m.GetTranspose(t);
    EXPECT_EQ(t.NumberOfRows(), 3u);
    EXPECT_EQ(t(2, 1), 6);
    // Shrinking keeps the buffer's values in place; a copy is deep.
    matrix r(2, 3, w);
    r.Resize(1, 2);
    EXPECT_EQ(r(0, 1), 2);
    matrix copy = r;
    copy(0, 0) = 9;
    EXPECT_EQ(r(0, 0), 1);
}

// f = (x0 - 1)² + (x1 - 2)², with optional constraints.
class Quadratic : public CSqp {
public:
    enum Kind { kFree, kLine, kHalfPlane } kind;
    explicit Quadratic(Kind k) : kind(k) {
        Initialize(2, k == kLine ? 1 : 0, k == kHalfPlane ? 1 : 0, 100, 1e-6);
    }
    int calls = 0;
    void ObjectiveFunction(double& f, double* c, const double* x) override {
        ++calls;
        f = (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2);
        if (kind == kLine) c[0] = x[0] + x[1] - 1;      // x0 + x1 = 1
        if (kind == kHalfPlane) c[0] = x[0] + x[1] - 1;  // x0 + x1 <= 1
    }
};

TEST(SqpOptimiser, SolvesKnownConstrainedProblems) {
    struct Case {
        Quadratic::Kind kind;
        double x0, x1;
    };
    // Unconstrained: (1, 2). On the line or the half-plane the nearest point is (0, 1).
    for (const Case& c : {Case{Quadratic::kFree, 1, 2}, Case{Quadratic::kLine, 0, 1},
                          Case{Quadratic::kHalfPlane, 0, 1}}) {
        Quadratic q(c.kind);
        double x[2] = {5, -3};
        EXPECT_TRUE(q.Sqp(x)) << c.kind;
        EXPECT_NEAR(x[0], c.x0, 1e-3) << c.kind;
        EXPECT_NEAR(x[1], c.x1, 1e-3) << c.kind;
    }
    // An inequality already satisfied with room to spare does not bind.
    double far[2] = {-10, -10};
    struct Loose : Quadratic {
        Loose() : Quadratic(kHalfPlane) {}
        void ObjectiveFunction(double& f, double* c, const double* x) override {
            Quadratic::ObjectiveFunction(f, c, x);
            c[0] = x[0] + x[1] - 10;
        }
    } loose;
    EXPECT_TRUE(loose.Sqp(far));
    EXPECT_NEAR(far[0], 1, 1e-3);
    EXPECT_NEAR(far[1], 2, 1e-3);
    // An iteration limit of one stops before a far start converges, off the constraint.
    Quadratic limited(Quadratic::kLine);
    limited.Initialize(2, 1, 0, 1, 1e-12);
    double x[2] = {50, 50};
    EXPECT_FALSE(limited.Sqp(x));
    EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
}

TEST(SqpOptimiser, GridTargetsOnTheAxesConvergeWithoutDividingByZero) {
    // The weights problems of the grid points (-1, 0) and (0, -1) meet steps whose curvature
    // vanishes; the Hessian update is skipped there and the weights still reproduce the target.
    for (const auto& t : {std::pair{0, 10}, std::pair{10, 0}}) {
        double w[5];
        CWeightsGrid::GetWeights((t.first - 10) / 10.0, (t.second - 10) / 10.0, w);
        double sum = 0, bx = 0, by = 0;
        const double p[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, 0}};
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(std::isfinite(w[k]));
            sum += w[k];
            bx += w[k] * p[k][0];
            by += w[k] * p[k][1];
        }
        EXPECT_NEAR(sum, 1, 0.01);
        EXPECT_NEAR(bx, (t.first - 10) / 10.0, 0.01);
        EXPECT_NEAR(by, (t.second - 10) / 10.0, 0.01);
    }
}

TEST(FastTrigonometry, ReadsTheTablesAndTheirEdges) {
    EXPECT_EQ(FastTrig().cosLUT(0), 1);
    EXPECT_EQ(FastTrig().sinLUT(0), 0);
    EXPECT_EQ(FastTrig().cosLUT(-M_PI / 2), FastTrig().cosLUT(3 * M_PI / 2));
    EXPECT_EQ(FastTrig().sinLUT(CFastTrigLUT::kPeriod), 0);
    EXPECT_EQ(FastTrig().cosLUT(NAN), 1);  // a non-finite angle reads entry 0
    EXPECT_EQ(FastTrig().cosLUT(INFINITY), 1);
    EXPECT_NEAR(FastTrig().sinLUT(1.0), std::sin(1.0), 1e-4);
    EXPECT_NEAR(FastTrig().cosLUT(-7.5), std::cos(-7.5), 1e-4);
    double m[4][4];
    CJoint::GetTransfo(m, 3, 0, 0, 0);  // a pure translation along z
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], (i == j) + (i == 3 && j == 2 ? 3.0 : 0.0));
    // A quarter turn about x carries the segment end from z onto -y.
    CJoint::GetTransfo(m, 2, M_PI / 2, 0, 0);
    EXPECT_NEAR(m[3][1], -2, 1e-3);
    EXPECT_NEAR(m[3][2], 0, 1e-3);
}

TEST(Spine, BendsUnderThePaperWithTheEnergiesWorkedByHand) {
    CSpine s;
    // Three joints, 30 pixels: segments 15, 10, 5; stiffness 10·(3-i)/3 with rigidity 0.
    s.Initialize(10, 0, 0, 3, 30, 1, M_PI / 2, 0, 0, 5);
    EXPECT_NEAR(s.Joint(0).fLength, 15, 1e-12);
    EXPECT_NEAR(s.Joint(2).fLength, 5, 1e-12);
    EXPECT_NEAR(s.Joint(0).fStiffness, 10, 1e-12);
    EXPECT_NEAR(s.Joint(2).fStiffness, 10.0 / 3, 1e-12);
    // Spring energy of bending joint 1 by 0.2 about x: ½ · (20/3) · 0.2².
    const double rest[6] = {M_PI / 2, 0.2, 0, 0, 0, 0};
    double e = 0;
    s.SpringEnergy(rest, e);
    EXPECT_NEAR(e, 0.5 * (20.0 / 3) * 0.04, 1e-9);
    // Hanging from an anchor 40 above the paper the tilted chain's joints all stay above it,
    // so nothing rubs. Lowered to 20, the 30-pixel chain would reach below the paper: the
    // optimiser bends it until its joints stay at or above z = 0.
    CSpine t;
    t.Initialize(10, 0, 0, 3, 30, 1, 1.2, 0, 0, 5);
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const double high[4] = {0, 0, 40, 1};
    t.Update(high, identity, true);
    t.Update(high, identity, false);
    EXPECT_GT(t.Joint(2).fPosition[2], 0.01);
    double friction = 1;
    t.FrictionEnergy(rest, friction);
    EXPECT_EQ(friction, 0);
    const double low[4] = {0, 0, 20, 1};
    t.Update(low, identity, false);
    const double sunk = t.Joint(2).fPosition[2];
    EXPECT_LT(sunk, -1);
    for (int i = 0; i < (t.SolveInterval() + 1) * 40; ++i) t.Update(low, identity, true);
    // Friction holds the joints once they rub, so the chain settles partly bent.
    EXPECT_GT(t.Joint(2).fPosition[2], sunk + 4);
    EXPECT_GT(t.Joint(1).fPosition[2], -1);
    EXPECT_GT(std::hypot(t.Joint(2).fPosition[0], t.Joint(2).fPosition[1]), 1);
}

TEST(WeightsGrid, TheStaticTableHoldsTheSolvedWeightsAndItsText) {
    double w[5];
    CWeightsGrid::GetWeights(0, 0, w);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(w[k], k == 4 ? 1 : 0);
    CWeightsGrid::GetWeights(-1, -1, w);
    const double row00[5] = {0.99715197, 0.00144910, 0.00047442, -0.00028152, 0.00120603};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(w[k], row00[k]);
    const struct {
        int i, j;
        double w[5];
    } telling[] = {
        {5, 5, {0.51661257, 0.06661247, 0.01661266, 0.06661246, 0.33354985}},
        {0, 10, {0.46416649, 0.46415983, -0.03583349, -0.03584014, 0.14334732}},
        {10, 0, {0.46417633, -0.03582970, -0.03582364, 0.46417027, 0.14330674}},
        {19, 19, {0.01434062, 0.01681345, 0.91440277, 0.01680968, 0.03763348}},
    };
    for (const auto& t : telling)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(CWeightsGrid::m_dWeights[t.i][t.j][k], t.w[k]) << t.i << "," << t.j;
    // From 0.9 on the x cell stays 19; below -1 the weights extrapolate from cells 0 and 1.
    double a[5], b[5];
    CWeightsGrid::GetWeights(0.95, 0, a);
    CWeightsGrid::GetWeights(1.5, 0, b);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(a[k], b[k], 1e-12);
    CWeightsGrid::GetWeights(-1.1, -1, a);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(a[k], 2 * row00[k] - CWeightsGrid::m_dWeights[1][0][k], 1e-12);
    // Recomputed and written out, the table has the checked-in text's layout, and its weights
    // agree with the kept ones to the optimiser's tolerance.
    double kept[20][20][5];
    std::copy(&CWeightsGrid::m_dWeights[0][0][0], &CWeightsGrid::m_dWeights[0][0][0] + 2000,
              &kept[0][0][0]);
    TestTempFolder tmp;
    const std::string path = tmp / "weightsgrid.txt";
    CWeightsGrid grid;
    grid.Initialize();
    ASSERT_TRUE(grid.Serialize(path.c_str()));
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(CWeightsGrid::m_dWeights[i][j][k], kept[i][j][k], 2e-3) << i << "," << j;
    std::copy(&kept[0][0][0], &kept[0][0][0] + 2000, &CWeightsGrid::m_dWeights[0][0][0]);
    std::ifstream written(path), checkedIn(SourceTreePath("resources/brushes/weightsgrid.txt"));
    std::string got, want;
    int lines = 0;
    while (std::getline(checkedIn, want)) {
        ASSERT_TRUE(std::getline(written, got)) << lines;
        const auto shape = [](std::string t) {
            t.erase(std::remove_if(t.begin(), t.end(),
                                   [](char c) { return std::isdigit(c) || c == '.' || c == '-'; }),
                    t.end());
            return t;
        };
        EXPECT_EQ(shape(got), shape(want)) << lines;
        ++lines;
    }
    EXPECT_EQ(lines, 422);  // 421 ending in a line break and the last "}"
    EXPECT_EQ(want, "}");
    EXPECT_FALSE(grid.Serialize("/nonexistent-folder/weightsgrid.txt"));
}

TEST(SpineProfile, ShortensBristlesAcrossTheFootprint) {
    struct Case {
        long profile;
        double amount, r, length;
    };
    for (const Case& c : {Case{0, 1, 0.5, 1}, Case{7, 1, 0.5, 1}, Case{3, 1, 0, 1},
                          Case{3, 1, 1, 0}, Case{1, 1, 0.5, 0.25}, Case{2, 1, 0.5, 0.5},
                          Case{4, 0.5, 0.5, 0.875}, Case{8, 1, 0.9, 0.64}, Case{8, 1, 0.5, 1},
                          Case{10, 1, 0.9, 0}})
        EXPECT_NEAR(GetSpineNormalizedLength(c.profile, c.amount, c.r), c.length, 1e-9)
            << c.profile << " " << c.r;
}

}  // namespace
