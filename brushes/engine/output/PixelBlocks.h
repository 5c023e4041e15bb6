// A dab's rows in one tile painted in place by the vector procedure that knows how.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// rows x cols pixels, dest_stride apart, under coverage rows coverage_stride apart. The
// procedure may read and write back unchanged any pixel after dest up to dest_end, and read any
// coverage byte from readable_begin up to readable_end.
struct PixelBlock {
    UInt32* dest;
    SInt32 dest_stride;
    UInt32* dest_end;
    const UInt8* coverage;
    SInt32 coverage_stride;
    SInt32 rows, cols;
    const UInt8* readable_begin;
    const UInt8* readable_end;
};

// Paints the block as proc would paint its rows as one run side by side (the same pixels, the
// same dither tokens in the same order); false, with nothing painted, where proc has no such
// path for the message flags and the brush state.
bool paint_block_in_place(BrushVectorProc proc, const PixelBlock& block, UInt16 flags,
                          BrushStateRec* state);

// The opacity method's plain way for small dabs: mask mode 1 in the brush state, no
// transparency layer, the wider vector unit and a dither table of at least eight tokens. Where
// it applies, a block of at most 16 x 16 pixels painted by paint_small_opacity_block comes out
// as paint_block_in_place paints it for pen_opacity, the dither table drawn on the same way.
bool small_opacity_applies();
void paint_small_opacity_block(const PixelBlock& block, const BrushStateRec* state);

// The share reach / d (reach < d <= 255) of the way a held pixel goes, in 16.16: the float
// quotient of reach << 16 by d, truncated, which is the whole quotient exactly. Both are exact
// in a float, the rounded quotient q (under 2^16) lies within q * 2^-24 < 2^-8 of the true one,
// and that, where not whole, lies at least 1 / d >= 1/255 below the next whole number, so no
// rounding crosses one.
constexpr int way_share(int reach, int d) { return int(float(reach << 16) / float(d)); }
static_assert([] {
    for (int d = 1; d < 256; ++d)
        for (int reach = 0; reach < d; ++reach)
            if (way_share(reach, d) != (reach << 16) / d) return false;
    return true;
}());

// Rows of a stroke under its opacity cap, each row's pixels side by side: the pixels (the block's
// coverage, and the paper's grain under each row where grain is set: null for none), their start
// values and caps (0: not reached yet) start_stride apart, each pixel held to at most slack past
// its cap (back to its value before the dab when that lay at its cap, otherwise along the way it
// went), the cap found from a dab at full cover (by_coverage: at its own coverage) scaled by scale
// (16.16), and same: the dab's opacity, grain and colour are the last run's, so a known cap stays
// (by_coverage: of a pixel the dab covers wholly). Each row after the first
// meets the same dab as the row before.
struct CappedBlock {
    PixelBlock pixels;
    UInt32* start;
    UInt16* cap;
    SInt32 start_stride;
    // How far past a row its start values and caps may be read and written back unchanged.
    const UInt32* start_end;
    bool same;
    SInt32 scale;
    int slack;
    // The grain of row r (asked for just before the row is painted).
    const UInt8* (*grain)(int r, const void* data);
    const void* grain_data;
    // Null, or for a method whose dab makes each pixel's value from that value alone (whatever
    // its coverage and without a token), a byte for each pixel, start_stride apart: generation
    // where the pixel, covered when it held its present value under its present start value and
    // cap, came out unchanged (the same dab leaves it so again, and its group is passed over
    // where the dab is the last run's), something else otherwise.
    UInt8* settled = nullptr;
    UInt8 generation = 0;
    bool by_coverage = false;
};

// The overwrite, opacity, flat grain and threshold methods' capped rows in one pass each, where
// their wide plain path applies (mask mode 1, no transparency layer; the grain methods with
// their grain): the pixels, start values, caps and dither table come out as the cap's passes
// leave them, row after row as runs of their own (start values kept, the dab, the dab at full
// cover from the start values with the tokens after the row's dab's and the table put back, the
// hold); false, with nothing done, elsewhere.
bool paint_capped_rows(BrushVectorProc proc, const CappedBlock& block, UInt16 flags,
                       BrushStateRec* state);
// Always on in the program: paint_capped_rows paints sixteen pixels at a time where the machine
// has the 512-bit unit (in the g++ build, as the vector clones); only the tests' support turns
// it off, to compare with eight at a time.
extern bool gCapOnWidestUnit;
