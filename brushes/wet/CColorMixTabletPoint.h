// A tablet point of the oil tool and the mixer: position (canvas or mixer pixels), pressure 0..1,
// tilt 0..pi/2 and bearing 0..2 pi in radians; with the rounding helpers they share.
#pragma once

#include <cmath>

// The operators work field by field and keep no range: pressures 0.2 and 0.5 subtract to -0.3, and
// bearings are not wrapped at a full turn.
struct CColorMixTabletPoint {
    float x = 0, y = 0, pressure = 0, tilt = 0, bearing = 0;

    CColorMixTabletPoint operator+(const CColorMixTabletPoint& b) const {
        return {x + b.x, y + b.y, pressure + b.pressure, tilt + b.tilt, bearing + b.bearing};
    }
    CColorMixTabletPoint operator-(const CColorMixTabletPoint& b) const {
        return {x - b.x, y - b.y, pressure - b.pressure, tilt - b.tilt, bearing - b.bearing};
    }
    CColorMixTabletPoint operator*(float f) const {
        return {x * f, y * f, pressure * f, tilt * f, bearing * f};
    }
    CColorMixTabletPoint operator/(float f) const {
        return {x / f, y / f, pressure / f, tilt / f, bearing / f};
    }
    CColorMixTabletPoint& operator+=(const CColorMixTabletPoint& b) { return *this = *this + b; }
    CColorMixTabletPoint& operator-=(const CColorMixTabletPoint& b) { return *this = *this - b; }
    // Exact comparison, with no tolerance for rounding.
    bool operator==(const CColorMixTabletPoint& b) const {
        return x == b.x && y == b.y && pressure == b.pressure && tilt == b.tilt &&
               bearing == b.bearing;
    }
};

// Halves away from zero.
inline int TrueRoundReal(float x) { return int(x >= 0 ? x + 0.5f : x - 0.5f); }
inline int TrueRoundReal(double x) { return int(x >= 0 ? x + 0.5 : x - 0.5); }
inline int RoundReal(float x) { return TrueRoundReal(x); }
inline int RoundReal(double x) { return TrueRoundReal(x); }
// Negative values leave first, which makes the cast to unsigned sound.
inline long Clamp(long v, unsigned long max) {
    return v < 0 ? 0 : static_cast<unsigned long>(v) > max ? long(max) : v;
}
inline long Clamp(long v, long low, long high) { return v < low ? low : v > high ? high : v; }
// A bell curve that is 1 at 0 and has dropped to about 0.002 at 1 and -1.
inline float Gauss(float x) { return std::exp(-(3.5f * x) * (3.5f * x) / 2); }
