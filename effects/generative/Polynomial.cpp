/*
 * Finds roots by reducing each degree to a lower one. The quartic removes its cubic term, solves
 * either a quadratic in y² or a resolvent cubic, and combines square roots of what comes back; in
 * the quadratic, cubic and quartic a zero constant term gives the root 0 and hands the rest to the
 * next solver down. The quadratic and cubic write imaginary parts only for complex pairs, so a
 * caller must go by the returned count or clear them first. No state is kept between calls.
 */
#include "effects/generative/Polynomial.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
// The three-real-root case of the cubic takes the shorter constant, as stored results expect.
constexpr double kSqrt3Short = 1.7320508;

}  // namespace

bool solve_linear(double a, double b, double* x) {
    if (a == 0) return false;
    *x = -b / a;
    return true;
}

short solve_quadratic(double a, double b, double c, double* r1, double* r2, double* i1,
                      double* i2) {
    if (a == 0) return -1;
    // Factoring out x leaves a·x + b, so the root 0 is exact and carries no rounding from a square
    // root.
    if (c == 0) {
        *r1 = 0;
        solve_linear(a, b, r2);
        return 2;
    }
    // A zero discriminant takes the real case and gives the same root twice, still counted as 2.
    const double disc = b * b - 4 * a * c;
    if (disc < 0) {
        *r1 = *r2 = -b / (2 * a);
        *i1 = std::sqrt(-disc) / (2 * a);
        *i2 = -std::sqrt(-disc) / (2 * a);
        return 0;
    }
    *r1 = (std::sqrt(disc) - b) / (2 * a);
    *r2 = (-b - std::sqrt(disc)) / (2 * a);
    return 2;
}

short solve_cubic(double a, double b, double c, double d, double* r1, double* r2, double* r3,
                  double* i2, double* i3) {
    if (a == 0) return -1;
    // x divides out and the quadratic's roots land in r2 and r3. A repeated root on this path
    // counts as 3: x³ - 2x² + x gives 0, 1, 1.
    if (d == 0) {
        *r1 = 0;
        return solve_quadratic(a, b, c, r2, r3, i2, i3) == 0 ? 1 : 3;
    }
    // x = y - B/3 turns the monic cubic into y³ + p·y + q.
    const double B = b / a, C = c / a, D = d / a;
    const double u = B / 3, p = C - B * B / 3, w = p / 3;
    const double q = 2 * u * u * u - B * C / 3 + D;
    const double delta = w * w * w + (q / 2) * (q / 2);
    // One simple and one double root, or a triple one when k is 0. x³ - 3x + 2 has p = -3, q = 2,
    // so k = -1 and the roots are -2, 1, 1.
    if (delta == 0) {
        const double k = cube_root(-q / 2);
        *r1 = 2 * k - u;
        *r2 = *r3 = -k - u;
        return 2;
    }
    // Cardano's formula. x³ - 1 has q = -1 and s = 0.5, so A = 1, A2 = 0: the real root is 1 and
    // the pair -0.5 ± 0.866i.
    if (delta > 0) {
        const double s = std::sqrt(delta);
        const double A = cube_root(s - q / 2), A2 = cube_root(-q / 2 - s);
        *r1 = A + A2 - u;
        *r2 = *r3 = -(A + A2) / 2 - u;
        *i2 = (A - A2) / 2 * kSqrt3;
        *i3 = -*i2;
        return 1;
    }
    // A negative delta forces w, and so p, below zero, which keeps t positive for the square root
    // and the division. The roots come out largest, smallest, middle: x³ - 7x + 6 gives about 2,
    // -3, 1.
    const double t = -p / 3, m = std::sqrt(t);
    // Rounding can carry the ratio just past ±1 near a repeated root; acos would give no number.
    const double phi = std::acos(std::clamp(-q / (2 * t * m), -1.0, 1.0));
    const double cs = std::cos(phi / 3), sn = std::sin(phi / 3);
    *r1 = 2 * m * cs - u;
    *r2 = -m * cs - u - m * sn * kSqrt3Short;
    *r3 = -m * cs - u + m * sn * kSqrt3Short;
    return 3;
}

namespace {

struct Roots {
    double re[4], im[4];
};

// Puts real roots (imaginary part exactly 0) into the leading slots, swapping with later ones.
short gather_real(Roots& z) {
    short m = 0;
    for (double v : z.im)
        if (v == 0) ++m;
    // Three slots are enough: when all four roots are real, the last is already in place.
    for (int slot = 0; slot < std::min<int>(m, 3); ++slot) {
        if (z.im[slot] == 0) continue;
        for (int k = slot + 1; k < 4; ++k)
            if (z.im[k] == 0) {
                std::swap(z.re[slot], z.re[k]);
                std::swap(z.im[slot], z.im[k]);
                break;
            }
        z.im[slot] = 0;
    }
    return m;
}

}  // namespace

short solve_quartic(double a, double b, double c, double d, double e, double* r1, double* r2,
                    double* r3, double* r4, double* i1, double* i2, double* i3, double* i4) {
    if (a == 0) return -1;
    // Cleared first because solve_cubic leaves the imaginary parts alone when it finds no pair.
    Roots z{};
    short result = 0;
    if (e == 0) {
        z.re[0] = 0;
        z.im[0] = 0;
        z.im[1] = 0;
        const short n = solve_cubic(a, b, c, d, &z.re[1], &z.re[2], &z.re[3], &z.im[2], &z.im[3]);
        // A lone real root joins the 0 above to make two; a cubic result of 2 or 3 means all four
        // are real.
        result = n == 1 ? 2 : 4;
    } else {
        const double B = b / a, C = c / a, D = d / a, E = e / a;
        double p = C, q = D, r = E;
        if (B != 0) {
            p = C - 3 * B * B / 8;
            q = (B * B / 8 - C / 2) * B + D;
            r = E + ((-3 * B * B / 256 + C / 16) * B - D / 4) * B;
        }
        // Substituting x = y - B/4 removes the cubic term, leaving y⁴ + p·y² + q·y + r; shift
        // carries each root back to x.
        const double shift = -B / 4;
        if (q == 0) {
            // y⁴ + p·y² + r: a quadratic in w = y².
            double w1 = 0, w2 = 0, wi1 = 0, wi2 = 0;
            if (solve_quadratic(1, p, r, &w1, &w2, &wi1, &wi2) == 2) {
                // The signs of the two w values decide how many roots are real. x⁴ - 5x² + 4 gives
                // w = 1 and 4, hence ±1 and ±2.
                const double lo = std::min(w1, w2), hi = std::max(w1, w2);
                if (hi < 0) {
                    z = {{shift, shift, shift, shift},
                         {std::sqrt(-lo), -std::sqrt(-lo), std::sqrt(-hi), -std::sqrt(-hi)}};
                    result = 0;
                } else if (lo < 0) {
                    z = {{std::sqrt(hi) + shift, -std::sqrt(hi) + shift, shift, shift},
                         {0, 0, std::sqrt(-lo), -std::sqrt(-lo)}};
                    result = 2;
                } else {
                    z = {{std::sqrt(lo) + shift, -std::sqrt(lo) + shift, std::sqrt(hi) + shift,
                          -std::sqrt(hi) + shift},
                         {0, 0, 0, 0}};
                    result = 4;
                }
            } else {
                double R1, I1, R2, I2;
                // The two w values are conjugates, so wi1 with either sign serves for both, and
                // each square root also counts negated.
                complex_sqrt(w1, wi1, &R1, &I1);
                complex_sqrt(w1, -wi1, &R2, &I2);
                z = {{R1 + shift, -R1 + shift, R2 + shift, -R2 + shift}, {I1, -I1, I2, -I2}};
                result = 0;
            }
        } else {
            double z1 = 0, z2 = 0, z3 = 0, zi2 = 0, zi3 = 0;
            // The product of this resolvent's roots is q², so a lone real root is positive and its
            // square root below is real.
            const short n = solve_cubic(1, 2 * p, p * p - 4 * r, -q * q, &z1, &z2, &z3, &zi2, &zi3);
            if (n == 1) {
                const double s1 = std::sqrt(z1);
                double R, I;
                complex_sqrt(z2, zi2, &R, &I);
                // The three square roots, with their signs, must multiply to -q; this test chooses
                // the sign of s1 that makes them do so.
                if ((R * R + I * I) * s1 / q < 0)
                    z = {{R + s1 / 2 + shift, s1 / 2 - R + shift, -s1 / 2 + shift, -s1 / 2 + shift},
                         {0, 0, I, -I}};
                else
                    z = {{R - s1 / 2 + shift, -s1 / 2 - R + shift, s1 / 2 + shift, s1 / 2 + shift},
                         {0, 0, I, -I}};
                result = 2;
            } else {
                double SR[3], SI[3];
                const double zs[3] = {z1, z2, z3};
                for (int k = 0; k < 3; ++k) {
                    // Taken apart by sign rather than through complex_sqrt, whose cosine of a
                    // quarter turn is not exactly 0; gather_real needs real roots to have an exact
                    // zero imaginary part.
                    SR[k] = zs[k] >= 0 ? std::sqrt(zs[k]) : 0;
                    SI[k] = zs[k] >= 0 ? 0 : std::sqrt(-zs[k]);
                }
                double pr, pi, PR, PI;
                complex_multiply(SR[0], SI[0], SR[1], SI[1], &pr, &pi);
                complex_multiply(pr, pi, SR[2], SI[2], &PR, &PI);
                // Each root is a signed sum of the three square roots, halved.
                static const int kPlus[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
                static const int kMinus[4][3] = {{-1, 1, 1}, {-1, -1, -1}, {1, 1, -1}, {1, -1, 1}};
                // The signs in a kPlus row multiply to 1 and in a kMinus row to -1, so the signed
                // product comes out as -q. Roots 1, 2, 3, -6 have q = 60 and square roots 5, 3, 4:
                // kMinus gives 1, -6, 2, 3.
                const int(*sign)[3] = PR / q < 0 ? kPlus : kMinus;
                for (int k = 0; k < 4; ++k) {
                    double re = 0, im = 0;
                    for (int j = 0; j < 3; ++j) {
                        re += sign[k][j] * SR[j];
                        im += sign[k][j] * SI[j];
                    }
                    z.re[k] = re / 2 + shift;
                    z.im[k] = im / 2;
                }
                result = gather_real(z);
            }
        }
    }
    double* re[4] = {r1, r2, r3, r4};
    double* im[4] = {i1, i2, i3, i4};
    for (int k = 0; k < 4; ++k) {
        *re[k] = z.re[k];
        *im[k] = z.im[k];
    }
    return result;
}

double cube_root(double x) {
    if (x == 0) return 0;
    // The logarithm needs a positive argument, so the magnitude is used and the sign put back.
    return std::copysign(std::exp(std::log(std::fabs(x)) / 3), x);
}

void complex_multiply(double a, double b, double c, double d, double* re, double* im) {
    *re = a * c - b * d;
    *im = b * c + a * d;
}

void complex_sqrt(double re, double im, double* out_re, double* out_im) {
    const double r = std::sqrt(re * re + im * im);
    if (r == 0) {
        // 0/0 would give no angle; the root of 0 is 0.
        *out_re = *out_im = 0;
        return;
    }
    // Halving an angle from atan2 keeps it within a quarter turn of zero, which selects the root
    // with the non-negative real part.
    const double theta = std::atan2(im / r, re / r);
    *out_re = std::sqrt(r) * std::cos(theta / 2);
    *out_im = std::sqrt(r) * std::sin(theta / 2);
}
