// Fixed-point arithmetic and rounding of the older code. Fixed is 16.16, Fract is 2.30.
#pragma once

#include "platform/core/MacTypes.h"

// x × 65,536 to the nearest integer, ties to even, modulo 2^32.
Fixed DoubleToFixed(double x);
Fixed DoubleToFixed(float x);
// x to the nearest integer, ties to even, modulo 2^32.
SInt32 double2int(double x);
SInt32 double2int(float x);

Fixed ZFixMul(SInt32 a, SInt32 b);
Fixed ZFixDiv(SInt32 a, SInt32 b);  // 0 for a zero divisor
Fixed ZFixRatio(SInt16 a, SInt16 b);
Fract ZFracMul(SInt32 a, SInt32 b);
Fract ZFracDiv(SInt32 a, SInt32 b);
Fract ZFracSqrt(SInt32 a);  // a read as an unsigned Fract

// Saturating: results beyond the Fixed range give its limits.
Fixed FixLog(SInt32 x);
Fixed FixExp(SInt32 x);
Fixed FixedPower(SInt32 base, SInt32 e);

SInt32 FixedVectorLength(SInt32 dx, SInt32 dy);
// The length of an integer vector as Fixed, from an angle and a reciprocal-cosine table.
Fixed quick_length(SInt16 dx, SInt16 dy);
float fsqrtrecip(double a, float half, float three);

// Truncation toward zero; a value that is no number or does not fit gives -2^31, as the
// hardware does.
SInt32 truncInt(double x);

// Rounding: half away from zero for the round functions.
SInt32 trueround32(float x);
SInt32 trueceiling32(float x);
SInt32 truefloor32(float x);
SInt16 trueround(float x);
SInt16 trueround(double x);
SInt16 trueceiling(float x);
SInt16 trueceiling(double x);
SInt16 truefloor(float x);
SInt16 truefloor(double x);
SInt16 myround(float x);
