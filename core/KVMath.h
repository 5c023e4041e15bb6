// Fast square roots from a bit-pattern estimate and refinement steps.
#pragma once

// x × an approximation of 1 / √x; 0 below 1e-38.
double sqrt_(double x);
// The approximation of 1 / √x with the caller's constants (0.5 and 3).
double sqrtinv_(double x, double unused, float half, float three);
// An estimate of √x from x's bit pattern (its exponent halved), as a single-precision number.
float KVSqrtEstimate(double x);
