/*
 * Looks a tilt fraction up in a table instead of working out the curve on each call. Filling the
 * table evaluates the curve at even steps from 0 to 1, and each evaluation notes the transition
 * points it used. A lookup compares those notes with the current brush first, so a changed brush
 * is picked up without anyone announcing it.
 */
#include "tools/ghost/TiltMapper.h"

#include <cmath>

#include "brushes/library/CurrentBrush.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// Radians of tilt to a fraction of the full tilt range.
constexpr double kTiltRange = 0.636537237;
constexpr double kNarrowestBand = 0.01;
constexpr double kE = 2.718281828459045;

}  // namespace

CTiltMapper g_TiltMapper;

// The array length must equal lutSize; entry i holds the weight for the fraction i/90.
CTiltMapper::CTiltMapper() : lut(new double[91]) { UpdateTiltLUT(); }

CTiltMapper::~CTiltMapper() { delete[] lut; }

void CTiltMapper::UpdateTiltLUT() {
    if (!lut) return;
    const double step = 1.0 / (lutSize - 1);
    double x = 0.0;
    for (int i = 0; i < lutSize; ++i) {
        lut[i] = MapTiltToTransitionPoints(x);
        x += step;
    }
}

double CTiltMapper::MapTiltToTransitionPoints(double t) {
    const double s = double(bdef.transition_start), f = double(bdef.transition_finish);
    lastStart = s;
    lastFinish = f;
    double a = s * kTiltRange, b = f * kTiltRange;
    // Equal or crossed points still give a band, so nothing below divides by zero.
    if (b - a <= 0) {
        // Two points both at 0.5 give a band from 0.49 to 0.5; two at 0 give 0 to 0.01.
        if (b > kNarrowestBand)
            a = b - kNarrowestBand;
        else if (a < 1.0 - kNarrowestBand)
            b = a + kNarrowestBand;
    }
    const double d = b - a;
    const double lo = a - 0.2 * d, hi = b + 0.2 * d;
    const double span = hi - lo;
    // The exponent runs from 5 at lo to -5 at hi, so the weight is about 0.007 at lo, 0.5 midway
    // and 0.993 at hi.
    const double sigma = span > 0 ? 1.0 / (1.0 + std::pow(kE, 5.0 + 10.0 * (lo - t) / span)) : (t < lo ? 0.0 : 1.0);
    // A band reaching near both ends fades from the curve towards the straight line t. With a at 0
    // and b at 1 the weight w is 0 and the tilt comes back unchanged.
    if (a < 0.2 && b > 0.8) {
        const double w = t < a + d / 2 ? 5.0 * a : 5.0 * (1.0 - b);
        return w * sigma + (1.0 - w) * t;
    }
    // The line reaches 0.97 at b, close to the curve's 0.973 there, so the two pieces nearly meet.
    // At a = 0.2 w would be 1, which joins the plain curve below.
    if (a < 0.2) {
        if (t >= b) return sigma;
        const double w = 5.0 * a;
        return w * sigma + (1.0 - w) * (0.97 / b) * t;
    }
    // The mirror case: the line starts at 0.03 at a and reaches 1 at t = 1.
    if (b > 0.8) {
        if (t <= a) return sigma;
        const double w = 5.0 * (1.0 - b), k = 0.97 / (1.0 - a);
        return w * sigma + (1.0 - w) * (k * t + 1.0 - k);
    }
    return sigma;
}

double CTiltMapper::GetMappedTilt(double t) {
    if (!lut) return t;
    // Rounds to the nearest entry, so 0.34 gives 31; NaN and infinities take entry 0.
    long index = std::isfinite(t) ? long(std::trunc(t * 90.0 + 0.5)) : 0;
    if (index < 0) index = 0;
    if (index > lutSize - 1) index = lutSize - 1;
    if (std::fabs(lastStart - double(bdef.transition_start)) > 0.00001 ||
        std::fabs(lastFinish - double(bdef.transition_finish)) > 0.00001)
        UpdateTiltLUT();
    return lut[index];
}

double GetMappedTiltHelper(double tilt) { return g_TiltMapper.GetMappedTilt(tilt); }

}  // namespace Vexlo::Lumivar::Tools
