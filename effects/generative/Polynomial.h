// Real roots of polynomials, for the effects and for reshaping curves.
#pragma once

// The real roots of a·x³ + b·x² + c·x + d = 0, smallest first: how many (1 to 3; a double root
// counts once), or -1 when there is no cubic or lower equation to solve (every coefficient 0,
// or a value is not finite). With a = 0 the quadratic or linear equation is solved instead (-1
// when it has no real root). r0..r2 get the roots; the discriminant and the depressed cubic's
// p go to the two further values (either may be null).
int solve_cubic(double a, double b, double c, double d, double* r0, double* r1, double* r2,
                double* discriminant, double* depressed_p);
