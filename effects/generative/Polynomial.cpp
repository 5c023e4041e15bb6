#include "effects/generative/Polynomial.h"

#include <algorithm>
#include <cmath>

namespace {

int sorted(double* roots, int n, double* r0, double* r1, double* r2) {
    std::sort(roots, roots + n);
    n = int(std::unique(roots, roots + n) - roots);
    double* out[3] = {r0, r1, r2};
    for (int i = 0; i < n; ++i)
        if (out[i]) *out[i] = roots[i];
    return n;
}

}  // namespace

int solve_cubic(double a, double b, double c, double d, double* r0, double* r1, double* r2,
                double* discriminant, double* depressed_p) {
    if (discriminant) *discriminant = 0;
    if (depressed_p) *depressed_p = 0;
    for (double v : {a, b, c, d})
        if (!std::isfinite(v)) return -1;
    double roots[3];
    if (a == 0) {
        if (b == 0) {
            if (c == 0) return -1;
            roots[0] = -d / c;
            return sorted(roots, 1, r0, r1, r2);
        }
        const double disc = c * c - 4 * b * d;
        if (discriminant) *discriminant = disc;
        if (disc < 0) return -1;
        const double s = std::sqrt(disc);
        // The root nearer zero from the product, so that neither loses its digits.
        const double q = -0.5 * (c + std::copysign(s, c));
        roots[0] = q / b;
        roots[1] = q != 0 ? d / q : -c / (2 * b);
        return sorted(roots, 2, r0, r1, r2);
    }
    // x = t - B/3 turns x³ + Bx² + Cx + D into t³ + pt + q.
    const double B = b / a, C = c / a, D = d / a;
    const double p = C - B * B / 3, q = 2 * B * B * B / 27 - B * C / 3 + D;
    const double disc = q * q / 4 + p * p * p / 27;
    if (discriminant) *discriminant = disc;
    if (depressed_p) *depressed_p = p;
    const double shift = -B / 3;
    const double scale = std::max({std::fabs(p), std::fabs(q), 1.0});
    int n = 0;
    if (std::fabs(disc) <= 1e-14 * scale * scale) {
        // A repeated root: q = 0 and p = 0 give the triple one.
        const double u = std::cbrt(-q / 2);
        roots[n++] = 2 * u + shift;
        roots[n++] = -u + shift;
    } else if (disc > 0) {
        const double s = std::sqrt(disc);
        roots[n++] = std::cbrt(-q / 2 + s) + std::cbrt(-q / 2 - s) + shift;
    } else {
        const double m = 2 * std::sqrt(-p / 3);
        const double theta = std::acos(std::clamp(3 * q / (p * m), -1.0, 1.0)) / 3;
        for (int k = 0; k < 3; ++k) roots[n++] = m * std::cos(theta - 2 * M_PI * k / 3) + shift;
    }
    // One Newton step each against the cubic itself polishes what the closed forms lose.
    for (int i = 0; i < n; ++i) {
        const double x = roots[i];
        const double f = ((a * x + b) * x + c) * x + d, df = (3 * a * x + 2 * b) * x + c;
        if (df != 0 && std::isfinite(f / df)) roots[i] = x - f / df;
    }
    return sorted(roots, n, r0, r1, r2);
}
