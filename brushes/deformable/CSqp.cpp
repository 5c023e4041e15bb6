/*
 * Minimises a function under constraints by repeating one cycle in Sqp: evaluate values and
 * forward-difference gradients, choose the active constraints, solve one linear system for the
 * step and multipliers, shorten the step by a penalty test, then refresh the Hessian estimate.
 * Values come from the derived class through ObjectiveFunction. Jacobian rows and multipliers
 * follow the order of the active list, while penalty weights are read by constraint number.
 * Initialize must set the sizes before Sqp runs.
 */
#include "brushes/deformable/CSqp.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a curvature term is treated as zero and the Hessian update skipped, so the
// approximation never divides by (almost) nothing.
constexpr double kTinyCurvature = 1e-12;

double dot(const matrix& a, const matrix& b) {
    double s = 0;
    for (uint32_t i = 0; i < a.NumberOfRows(); ++i) s += a(i, 0) * b(i, 0);
    return s;
}

}  // namespace

void CSqp::Initialize(unsigned long n, unsigned long equalities, unsigned long inequalities,
                      unsigned long iterationLimit, double tolerance) {
    fN = n;
    fEqualities = equalities;
    fInequalities = inequalities;
    fIterationLimit = iterationLimit;
    fTolerance = tolerance;
}

void CSqp::GetValidConstraints(const matrix& c, const matrix& lambda, ActiveSet& active) const {
    const ActiveSet previous = active;
    active.clear();
    size_t p = 0, i = 0;
    for (unsigned long j = 0; j < ConstraintCount(); ++j) {
        // Equalities belong to every active set, and an inequality joins while it is violated, c >
        // 0. Since j only rises, the list is ascending with the equalities first.
        if (j < fEqualities || c(0, uint32_t(j)) > 0) {
            active.push_back(j);
        } else if (p < previous.size() && previous[p] == j) {
            if (i < lambda.NumberOfRows() && lambda(uint32_t(i), 0) != 0) {
                active.push_back(j);
                ++p;
                ++i;
            }
        }
    }
}

// One extra ObjectiveFunction call per variable serves both the objective and the active
// constraints, so f and c must already hold the values at x. Row i of a belongs to constraint
// active[i], not to constraint i.
void CSqp::GetGradients(double h, const matrix& c, const matrix& x, const ActiveSet& active,
                        double f, matrix& gradF, matrix& a) {
    const uint32_t n = uint32_t(fN), na = uint32_t(active.size());
    gradF.Resize(n, 1);
    a.Resize(na, n);
    // x is n x 1, so its rows are adjacent and GetRow(0) addresses all n values.
    std::vector<double> xs(x.GetRow(0), x.GetRow(0) + n);
    fScratch.assign(std::max<unsigned long>(1, ConstraintCount()), 0.0);
    for (uint32_t j = 0; j < n; ++j) {
        double step = std::fabs(xs[j] * h);
        // The step is relative only for large values: with h = 1e-8 and a tolerance of 0.01, x = 2
        // gives 2e-8, below the tolerance, so h itself is used. This also keeps x = 0 from
        // dividing by zero.
        if (step < fTolerance || step == 0) step = h;
        const double keep = xs[j];
        xs[j] = keep + step;
        double f1 = 0;
        ObjectiveFunction(f1, fScratch.data(), xs.data());
        xs[j] = keep;
        gradF(j, 0) = (f1 - f) / step;
        for (uint32_t i = 0; i < na; ++i)
            a(i, j) = (fScratch[active[i]] - c(0, uint32_t(active[i]))) / step;
    }
}

void CSqp::GetLagrangeVariables(const matrix& x, double& f, matrix& c, matrix& gradF, matrix& a,
                                matrix& at, const ActiveSet& active) {
    c.Resize(1, uint32_t(std::max<unsigned long>(1, ConstraintCount())));
    c.Zero();
    ObjectiveFunction(f, c.GetRow(0), x.GetRow(0));
    GetGradients(1.0e-8, c, x, active, f, gradF, a);
    a.GetTranspose(at);
}

void CSqp::GetLagrangeVariables(const matrix& x, const matrix& lambda, double& f, matrix& c,
                                matrix& gradF, matrix& a, matrix& at, ActiveSet& active) {
    c.Resize(1, uint32_t(std::max<unsigned long>(1, ConstraintCount())));
    c.Zero();
    ObjectiveFunction(f, c.GetRow(0), x.GetRow(0));
    // The set is chosen after c is known and before the gradients, whose row count depends on it.
    GetValidConstraints(c, lambda, active);
    GetGradients(1.0e-8, c, x, active, f, gradF, a);
    a.GetTranspose(at);
}

// Right-hand side of the step system. It takes the plain gradient, without the old multipliers, so
// the solution holds the complete new multipliers and not a correction to them.
void CSqp::Get_b(const matrix& gradF, const matrix& c, const ActiveSet& active, matrix& b) const {
    const uint32_t n = uint32_t(fN);
    b.Resize(n + uint32_t(active.size()), 1);
    for (uint32_t i = 0; i < n; ++i) b(i, 0) = -gradF(i, 0);
    for (size_t i = 0; i < active.size(); ++i)
        b(n + uint32_t(i), 0) = -c(0, uint32_t(active[i]));
}

void CSqp::InitializePenaltyParameter(matrix& sigma) const {
    sigma.Resize(uint32_t(std::max<unsigned long>(1, ConstraintCount())), 1);
    sigma.Zero();
}

// A weight ends no smaller than its current multiplier and otherwise moves halfway down to it:
// |mu| = 2 with weight 6 gives 4, |mu| = 5 with weight 1 gives 5. Constraints outside the active
// set keep their weight.
void CSqp::UpdatePenaltyParameter(const matrix& mu, const ActiveSet& active,
                                  matrix& sigma) const {
    for (size_t j = 0; j < active.size(); ++j) {
        const double m = std::fabs(mu(uint32_t(j), 0));
        double& s = sigma(uint32_t(active[j]), 0);
        s = std::max(m, 0.5 * (m + s));
    }
}

// Objective plus weighted violations, one number by which two points can be compared. An
// inequality below zero is met and adds nothing; an equality counts on either side.
double CSqp::Penalty(const matrix& x, const matrix& sigma) {
    double f = 0;
    fScratch.assign(std::max<unsigned long>(1, ConstraintCount()), 0.0);
    ObjectiveFunction(f, fScratch.data(), x.GetRow(0));
    for (unsigned long j = 0; j < ConstraintCount(); ++j)
        if (j < fEqualities || fScratch[j] >= 0)
            f += std::fabs(fScratch[j]) * sigma(uint32_t(j), 0);
    return f;
}

// Tries the full step, then a third, a ninth and so on, until the penalty no longer exceeds that
// at x. x1 holds the last trial even when the loop ends on length alone.
void CSqp::Get_x1(const matrix& x, const matrix& d, const matrix& sigma, matrix& x1) {
    const double p0 = Penalty(x, sigma);
    const double length = std::sqrt(dot(d, d));
    double alpha = 1;
    x1 = x;
    for (uint32_t i = 0; i < x.NumberOfRows(); ++i) x1(i, 0) = x(i, 0) + d(i, 0);
    // Once the trial step is shorter than the tolerance it cannot change the answer: stop
    // there rather than shrinking until the step underflows.
    while (Penalty(x1, sigma) > p0 && alpha * length >= fTolerance) {
        alpha /= 3;
        for (uint32_t i = 0; i < x.NumberOfRows(); ++i) x1(i, 0) = x(i, 0) + alpha * d(i, 0);
    }
}

void CSqp::Get_L_grad(const matrix& x, const matrix& mu, const ActiveSet& active, matrix& g) {
    double f = 0;
    matrix c(0, 0), a(0, 0), at(0, 0);
    GetLagrangeVariables(x, f, c, g, a, at, active);
    if (active.empty() || mu.NumberOfRows() == 0) return;
    const matrix m = at * mu;
    if (m.NumberOfRows() == g.NumberOfRows()) g += m;
}

// Treats the Lagrangian gradient and the active constraint values as one vector and compares its
// length with the tolerance: a gradient of length 0.006 and one constraint at 0.007 give about
// 0.0092, which passes 0.01.
bool CSqp::IsSolutionSatisfied(const matrix& x1, const matrix& mu, const ActiveSet& active) {
    matrix g(0, 0);
    double f = 0;
    matrix c(0, 0), a(0, 0), at(0, 0);
    GetLagrangeVariables(x1, f, c, g, a, at, active);
    if (!active.empty() && mu.NumberOfRows() != 0) {
        const matrix m = at * mu;
        if (m.NumberOfRows() == g.NumberOfRows()) g += m;
    }
    double s = dot(g, g);
    for (unsigned long j : active) s += c(0, uint32_t(j)) * c(0, uint32_t(j));
    return fTolerance > std::sqrt(s);
}

bool CSqp::IsFeasible(const matrix& x) {
    double f = 0;
    fScratch.assign(std::max<unsigned long>(1, ConstraintCount()), 0.0);
    ObjectiveFunction(f, fScratch.data(), x.GetRow(0));
    for (unsigned long j = 0; j < ConstraintCount(); ++j) {
        const double v = fScratch[j];
        if (j < fEqualities ? std::fabs(v) >= fTolerance : v >= fTolerance) return false;
    }
    return true;
}

void CSqp::UpdateHessian(matrix& b, const matrix& x, const matrix& x1, const matrix& mu,
                         const ActiveSet& active) {
    const uint32_t n = uint32_t(fN);
    matrix s(n, 1), g0(0, 0), g1(0, 0);
    for (uint32_t i = 0; i < n; ++i) s(i, 0) = x1(i, 0) - x(i, 0);
    // Both gradients use the same multipliers and active set, so y reflects the move from x to x1
    // alone.
    Get_L_grad(x1, mu, active, g1);
    Get_L_grad(x, mu, active, g0);
    matrix y = g1;
    y -= g0;
    const matrix bs = b * s;
    const double sy = dot(s, y), sbs = dot(s, bs);
    if (std::fabs(sbs) < kTinyCurvature) return;
    // Damping holds r·s at a fifth of sbs or more, which keeps b positive definite even where the
    // measured curvature is negative. With sbs = 1 and sy = -1, theta is 0.4 and r·s = -0.4 + 0.6
    // = 0.2.
    const double theta = sy >= 0.2 * sbs ? 1.0 : 0.8 * sbs / (sbs - sy);
    matrix r(n, 1);
    for (uint32_t i = 0; i < n; ++i) r(i, 0) = theta * y(i, 0) + (1 - theta) * bs(i, 0);
    const double rs = dot(r, s);
    if (std::fabs(rs) < kTinyCurvature) return;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            b(i, j) += r(i, 0) * r(j, 0) / rs - bs(i, 0) * bs(j, 0) / sbs;
}

bool CSqp::Sqp(double* xs) {
    const uint32_t n = uint32_t(fN);
    matrix x(n, 1, xs), b(n, n), lambda(0, 0), sigma(0, 0), c(0, 0), gradF(0, 0), a(0, 0),
        at(0, 0), x1(0, 0), r(0, 0), sol(0, 0);
    const auto out = [&](const matrix& m) {
        for (uint32_t i = 0; i < n; ++i) xs[i] = m(i, 0);
    };
    InitializePenaltyParameter(sigma);
    b.SetAsIdentity();
    ActiveSet active;
    for (unsigned long k = 0;;) {
        double f = 0;
        GetLagrangeVariables(x, lambda, f, c, gradF, a, at, active);
        const uint32_t na = uint32_t(active.size());
        // Solves [b at; a 0] [d; mu] = [-gradF; -c]: the first n rows make the quadratic model
        // stationary, the others bring the linearised active constraints to zero. New storage is
        // uninitialised, hence the Zero.
        matrix kkt(n + na, n + na);
        kkt.Zero();
        kkt.SetSubMatrix(0, 0, b);
        if (na) {
            kkt.SetSubMatrix(n, 0, a);
            kkt.SetSubMatrix(0, n, at);
        }
        Get_b(gradF, c, active, r);
        if (!SolveSystem(kkt, r, sol)) {
            out(x);
            return false;
        }
        matrix d(n, 1), mu(na, 1);
        for (uint32_t i = 0; i < n; ++i) d(i, 0) = sol(i, 0);
        for (uint32_t i = 0; i < na; ++i) mu(i, 0) = sol(n + i, 0);
        if (k == 0) {
            const double g = std::sqrt(dot(gradF, gradF));
            for (uint32_t i = 0; i < na; ++i) {
                double q = 0;
                for (uint32_t j = 0; j < na; ++j) {
                    const uint32_t col = uint32_t(active[j]);
                    if (col < n) q += a(i, col) * a(i, col);
                }
                q = std::sqrt(q);
                sigma(i, 0) = q == 0 ? 1.0e15 : g / q;
            }
        } else {
            UpdatePenaltyParameter(mu, active, sigma);
        }
        Get_x1(x, d, sigma, x1);
        if (IsSolutionSatisfied(x1, mu, active)) {
            out(x1);
            return true;
        }
        // Needs the old and the new point, so it comes before x is overwritten.
        UpdateHessian(b, x, x1, mu, active);
        x = x1;
        lambda = mu;
        // Counted after the step, so one iteration runs even with a limit of 0.
        if (++k >= fIterationLimit) {
            out(x);
            return IsFeasible(x);
        }
    }
}
