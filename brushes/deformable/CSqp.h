// Sequential quadratic programming: minimises a smooth function of n variables under equality
// constraints (c = 0, numbered first) and inequality constraints (c <= 0). Each iteration solves
// the Karush-Kuhn-Tucker system of finite-difference gradients and a damped quasi-Newton
// Hessian, steps along it with a backtracking line search on an L1 penalty, and updates the
// active set, the penalty weights and the Hessian. A problem derives and supplies the values.
#pragma once

#include <vector>

#include "brushes/deformable/Matrix.h"

class CSqp {
public:
    CSqp() = default;
    virtual ~CSqp() = default;

    // f: the objective at x; c[0 .. m-1]: the constraint values there.
    virtual void ObjectiveFunction(double& f, double* c, const double* x) = 0;

    void Initialize(unsigned long n, unsigned long equalities, unsigned long inequalities,
                    unsigned long iterationLimit, double tolerance);
    // From the n values in x; writes the result back. True when converged, or when the
    // iteration limit is reached at a point that meets every constraint (an objective with a
    // kink, friction at rest, never meets the gradient test there); false when the system was
    // singular or the limit was reached elsewhere (x: the last accepted point).
    bool Sqp(double* x);
    void Terminate() {}

protected:
    typedef std::vector<unsigned long> ActiveSet;

    unsigned long fN = 0;
    unsigned long fEqualities = 0;
    unsigned long fInequalities = 0;
    unsigned long fIterationLimit = 1000;
    double fTolerance = 0;

    unsigned long ConstraintCount() const { return fEqualities + fInequalities; }
    void GetLagrangeVariables(const matrix& x, const matrix& lambda, double& f, matrix& c,
                              matrix& gradF, matrix& a, matrix& at, ActiveSet& active);
    void GetLagrangeVariables(const matrix& x, double& f, matrix& c, matrix& gradF, matrix& a,
                              matrix& at, const ActiveSet& active);
    void GetValidConstraints(const matrix& c, const matrix& lambda, ActiveSet& active) const;
    void GetGradients(double h, const matrix& c, const matrix& x, const ActiveSet& active,
                      double f, matrix& gradF, matrix& a);
    void Get_b(const matrix& gradF, const matrix& c, const ActiveSet& active, matrix& b) const;
    void InitializePenaltyParameter(matrix& sigma) const;
    void UpdatePenaltyParameter(const matrix& mu, const ActiveSet& active, matrix& sigma) const;
    void Get_x1(const matrix& x, const matrix& d, const matrix& sigma, matrix& x1);
    double Penalty(const matrix& x, const matrix& sigma);
    bool IsSolutionSatisfied(const matrix& x1, const matrix& mu, const ActiveSet& active);
    // Every constraint met within the tolerance.
    bool IsFeasible(const matrix& x);
    void UpdateHessian(matrix& b, const matrix& x, const matrix& x1, const matrix& mu,
                       const ActiveSet& active);
    void Get_L_grad(const matrix& x, const matrix& mu, const ActiveSet& active, matrix& g);

private:
    std::vector<double> fScratch;  // constraint values of a trial point
};
