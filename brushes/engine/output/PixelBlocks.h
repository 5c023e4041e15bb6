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
