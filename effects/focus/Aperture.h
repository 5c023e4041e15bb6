// A round blur kernel: a square window of whole-pixel offsets around a centre, each weighted by
// a smooth cubic falloff from 1 at the centre to 0 (with zero slope) at the radius, the weights
// in 16.16 summing to about one. The window's pixels are loaded with the picture's edge rules
// and integrated in one of four ways: coverage-weighted colour, a channel's value, the mask
// byte alone, or plain colour.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class picture;
struct mask_entry;

// A non-zero weight k of a window, at row i and column j from its first.
struct ApertureTap {
    UInt16 k;
    short i, j;
};

class CAperture {
public:
    explicit CAperture(long radius);  // 16.16; allocates nothing
    ~CAperture();
    CAperture(const CAperture&) = delete;
    CAperture& operator=(const CAperture&) = delete;

    void GetRect(Rect& r) const { r = Rect{top, left, bottom, right}; }
    long GetMemoryRequired() const { return 4L * (bottom - top) * (right - left); }
    // Allocates and fills the weights; false when they cannot be had.
    bool Compute();

    // The window's pixels around (row, column) of p (the channel's values in the low byte when
    // m is a channel or mask), row by row into window. Rows past the picture repeat its first
    // or last row; columns past it repeat the edge pixel as transparent (mask byte 255). A
    // picture that repeats as a pattern wraps instead.
    void Load(picture* p, const mask_entry* m, short row, short column, UInt32* window) const;
    // One row segment of count values from (row, column) under the same rules.
    static void PBGetExtended(picture* p, const mask_entry* m, short row, short column, short count, UInt32* buffer);

    // The loaded window integrated: coverage (weights times each pixel's coverage, the mask
    // byte the opacity when alpha_sense), a channel's low byte, the mask byte, or plain colour.
    UInt32 Integrate(const UInt32* window, bool coverage, bool alpha_sense, bool channel, bool transparency) const {
        return IntegrateAt(window, right - left, coverage, alpha_sense, channel, transparency);
    }
    // The same over a window that lies in a larger plane of rows stride words apart, origin
    // its first word.
    UInt32 IntegrateAt(const UInt32* origin, long stride, bool coverage, bool alpha_sense, bool channel,
                       bool transparency) const;

    // Plain colour (IntegrateAt's last mode) for count windows side by side, the first at
    // column 0 of the three planes of bytes widened to 16 bits (red, green, blue; rows stride
    // values apart), into out's low three bytes (the top byte 0); gathered is count values of
    // scratch, sums 3 × count. The same 32-bit sums, taken weight by weight across the windows
    // so they run in vector lanes. False (out untouched) when a weight does not fit 16 bits:
    // those windows need IntegrateAt. Main thread only (builds its tap list on first use).
    bool IntegrateColourRun(const UInt16* const planes[3], long stride, long count,
                            UInt16* gathered, UInt32* sums, UInt32* out) const;

    const SInt32* Weights() const { return weights; }
    long Radius() const { return radius; }

    short top, left, bottom, right;

private:
    SInt32* weights = nullptr;
    // Per window row, the columns from the first to past the last non-zero weight.
    short* spans = nullptr;
    long radius;
    mutable std::vector<ApertureTap> taps_by_weight;
};
