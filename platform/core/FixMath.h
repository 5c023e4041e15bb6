// The toolbox's fixed-point routines on 16.16 Fixed and 2.30 Fract numbers.
//
// Results are rounded to nearest with halves going up (towards plus infinity), so 1.5 gives 2
// and -1.5 gives -1, and every result that does not fit saturates to the largest value of the
// right sign. Angles are Fixed radians.
#pragma once

#include "platform/core/MacTypes.h"

constexpr Fixed fixed1 = 0x00010000;
constexpr Fract fract1 = 0x40000000;
constexpr SInt32 kFixedPositiveInfinity = 0x7FFFFFFF;
constexpr SInt32 kFixedNegativeInfinity = SInt32(0x80000000u);

// The angles FixATan2 reports for a quarter, half and whole turn. The quarter turn is built from
// the eighth turn 0xC910, so these are a little above the exactly rounded values.
constexpr Fixed kFixedPiOver4 = 0xC910;
constexpr Fixed kFixedPiOver2 = 2 * kFixedPiOver4;  // 102,944
constexpr Fixed kFixedPi = 4 * kFixedPiOver4;       // 205,888
constexpr Fixed kFixedTwoPi = 8 * kFixedPiOver4;    // 411,776

// numer / denom as Fixed; a zero denominator gives +infinity, or -infinity for a negative numer.
Fixed FixRatio(short numer, short denom);
// a x b / 65,536: Fixed x Fixed is Fixed, Fixed x Fract is Fract, Fixed x long is long.
Fixed FixMul(Fixed a, Fixed b);
// a / b x 65,536: Fixed / Fixed is Fixed; zero b gives infinity with the sign of a (0/0 is +).
Fixed FixDiv(Fixed a, Fixed b);
// Nearest integer, halves up; the result is reduced to 16 bits.
short FixRound(Fixed x);

// a x b / 2^30 and a / b x 2^30, as FixMul and FixDiv.
Fract FracMul(Fract a, Fract b);
Fract FracDiv(Fract a, Fract b);
// Square root of x read as an unsigned 2.30 number (0 to 4); the result is unsigned (0 to 2).
Fract FracSqrt(Fract x);
// Sine and cosine of a Fixed angle in radians, as Fract.
Fract FracSin(Fixed x);
Fract FracCos(Fixed x);
// Angle of the vector (x, y), that is the arc tangent of y / x in the right quadrant, from
// -kFixedPi to kFixedPi. x and y are of one type (long, Fixed or Fract). (0, 0) gives 0.
Fixed FixATan2(SInt32 x, SInt32 y);

// Conversions between the 32-bit types and to and from double.
Fract Fix2Frac(Fixed x);
Fixed Frac2Fix(Fract x);
SInt32 Fix2Long(Fixed x);
Fixed Long2Fix(SInt32 x);
double Fix2X(Fixed x);
Fixed X2Fix(double x);
double Frac2X(Fract x);
Fract X2Frac(double x);
