// Mapping blocks of source pixels (a tile, a buffer or an 8-bit mask) through the view transform
// into a window band, with the zoom-out filters that shrink a block before it is sampled.
#pragma once

#include "editing/shapes/COffsetAffine2D.h"
#include "platform/core/MacTypes.h"

// Box sizes of the zoom-out filter by the integer part of the zoom-out factor.
extern const short zoomVals[17];

// Whether the zoom-out filters run (smooth display); set from the preferences.
bool smooth_display_on();

// A pixel through the transfer tables, its transparency kept.
UInt32 through_transfer(UInt32 p);

// mode: what each sampled pixel does (0 copy, 1 checkerboard, 2 copy through the transfer
// tables, 3 combine with the current procedure, 4 transfer then combine, 11 add depth, 12
// combine depth, 13 impasto shading). source_origin is the 16.16 source position (x, y) of
// dest_rect's top-left; scratch must hold two runs of dest_rect's width for mode 12 and one for
// modes 3 and 4. aux: the second depth source (mode 12) or the lighting map (mode 13). mask:
// optional bytes aligned with the block, 4 × source_row_pixels bytes a row. The combining modes
// give a position-dependent procedure the source position of each pixel they combine, in
// source_rect's coordinates.
void RasterizeTile(short mode, const COffsetAffine2D& window_to_source, const Rect& dest_rect,
                   const SInt32* source_origin, UInt32* source, Rect source_rect,
                   short source_row_pixels, Rect source_local, UInt32* band, const Rect& band_rect,
                   UInt32* scratch, void* aux, UInt8* mask, SInt32 zoom, int source_shift = 0);
// The same for an 8-bit source of source_row_bytes a row, modes 5 to 10.
void RasterizeMaskTile(short mode, const COffsetAffine2D& window_to_source, const Rect& dest_rect,
                       const SInt32* source_origin, const UInt8* mask, const Rect& source_rect,
                       short source_row_bytes, const Rect& source_local, UInt32* band,
                       const Rect& band_rect, UInt32* scratch, UInt32 colour, UInt16 opacity);

// For one window row of n pixels from row_start: the first pixel whose sample lies inside
// [min, max), the count of such pixels, the source position there and the step kind (0 both
// coordinates step, 1 only x, 2 only y).
void DetermineRotatedPixelExtents(UInt32* row_start, UInt32* row_end, SInt32 x0, SInt32 y0,
                                  SInt32 dx, SInt32 dy, SInt32 min_y, SInt32 min_x, SInt32 max_y,
                                  SInt32 max_x, UInt32*& first, short& count, SInt32& x, SInt32& y,
                                  short& kind);

// The zoom-out filters: each returns the block to sample (the source, or the reduced block in
// the filter buffers) and rewrites the steps, bounds and stride by the reduction.
struct SampleGeometry {
    SInt32 zoom, stride, dx_dx, dy_dx, dx_dy, dy_dy, x0, y0, min_y, min_x, max_y, max_x;
};
UInt32* adjust_tb(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain);
UInt32* adjust_tb80(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain);
UInt32* adjust_tb66(UInt32* source, UInt8*& mask, SampleGeometry& g, bool plain);

UInt32 a2x2(const UInt32* p, int stride, bool plain);
UInt8 a2x2(const UInt8* p, int stride);
