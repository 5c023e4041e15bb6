// Seamless fractal patterns by Fourier synthesis: an n x n spectrum of random phases under a
// power-law amplitude, shaped by a band window and an optional stretch, transformed by the
// program's own radix-2 transform, its modulus normalised and turned into pixels. The spectrum is
// periodic, so the pattern tiles; every neighbour the pixel pass reads wraps over the edges.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

// Output kinds: grey height; slope direction in red over the height; slope direction and the two
// slopes.
enum : short { kFractalHeight = 1, kFractalHeightAndDirection = 2, kFractalSlopes = 3 };

// The one-dimensional transform of n complex floats (re, im pairs) in place, radix 2, a positive
// exponent and unitary scaling: X[k] = (1/sqrt n) sum x[j] e^(2 pi i jk/n). Its cosine table is
// kept between calls of one length. False, the data untouched, when n is no power of two or the
// table cannot be had.
bool four1(float* data, int n);
// Rows first, then columns, of the n x n spectrum; false, the data untouched, when the column
// buffer or the cosine table cannot be had. Progress is shown unless quiet.
bool fft2d(float* data, int n, bool quiet);

// The slope direction byte of the pixels of kinds 2 and 3: the angle of (dl, du) from 0 to 2 pi
// in 255 steps, from the single-precision arc tangent.
int slope_direction(float dl, float du);
// The same for count slopes at once into out.
void slope_directions(const float* dl, const float* du, int count, int* out);

// Fills target's colour plane (row k at row k from column 0, with progress that can be stopped)
// or, for the preview, buffer's n x n pixels row after row. Phases come from the shared generator
// (rnd). False, nothing written, when n is no power of two of at least 2 or the working storage,
// the transform's included, cannot be had (the memory alert shown), or when stopped (rows
// already written stay).
bool make_fractal(float power, float feature_size, float angle, float thinness, float softness, short n,
                  picture* target, bool preview, UInt32* buffer, short output_kind);
