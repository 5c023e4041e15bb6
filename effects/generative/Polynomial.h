// Closed-form roots of real polynomials of degree one to four, coefficients highest power
// first. Every test against zero is exact: a coefficient or a discriminant is zero only when it
// equals 0.0, so the branch taken is predictable from the inputs.
#pragma once

// a·x + b = 0: x = -b / a; false (x untouched) when a = 0.
bool solve_linear(double a, double b, double* x);

// a·x² + b·x + c = 0. -1 when a = 0; 2 with the real roots in r1, r2 (i1, i2 untouched); 0 for a
// complex pair r1 ± i1 (r2 = r1, i2 = -i1).
short solve_quadratic(double a, double b, double c, double* r1, double* r2, double* i1, double* i2);

// a·x³ + b·x² + c·x + d = 0. -1 when a = 0; 3 three real roots r1..r3; 2 a repeated root
// (r2 = r3); 1 one real root r1 and the pair r2 ± i2 (r3 = r2, i3 = -i2). The imaginary parts
// are written only when a pair is found.
short solve_cubic(double a, double b, double c, double d, double* r1, double* r2, double* r3,
                  double* i2, double* i3);

// a·x⁴ + … + e = 0: four roots (r_k, i_k); the result counts the real ones (0, 2 or 4; -1 when
// a = 0).
short solve_quartic(double a, double b, double c, double d, double e, double* r1, double* r2,
                    double* r3, double* r4, double* i1, double* i2, double* i3, double* i4);

// The real cube root, exact at 0.
double cube_root(double x);
// (a + b·i)(c + d·i).
void complex_multiply(double a, double b, double c, double d, double* re, double* im);
// The principal square root of re + im·i.
void complex_sqrt(double re, double im, double* out_re, double* out_im);
