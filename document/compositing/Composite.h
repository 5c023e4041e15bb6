// Compositing the layer stack one span at a time: every consumer of a document's appearance
// (display, export, printing, plug-ins, the brush engine) reads it through these entries. They
// never write to the document. The buffers and the impasto row cache are process-wide: not
// re-entrant, main thread only.
#pragma once

#include "document/canvas/Canvas.h"

struct FixRect;

// The compositing buffers hold at most this many pixels of one span; with impasto lighting the
// depth rows need one more column. Longer spans are composited in pieces.
constexpr int kCompositeSpanMax = 16384;
constexpr int kCompositeLitSpanMax = 16383;

// Allocates the buffers once; false when that fails.
bool composite_init();
// Forgets the cached depth row; called before each pass of lit rows.
void composite_start();

// Sets the top byte of count pixels to 0xFF.
void set_buffer_alpha(UInt32* pixels, UInt32 value, long count);

// One row of a picture's colour plane with its wet paint applied.
void get_wet_combined(canvas* c, short row, short column, short count, UInt32* dest);
void get_wet_combined(picture* p, short row, short column, short count, UInt32* dest);

void pb_get_composited(canvas* c, short row, short column, short count, UInt32* dest,
                       bool vectors_marked_only, bool keep_transparency, bool opaque_base);
// The span as it lies below floater (exclusive): no layer masks or cached renderings, every
// vector drawn, position-dependent methods in layer coordinates.
void pb_get_composited_below_floater(canvas* c, cruiser* floater, short row, short column,
                                     short count, UInt32* dest);
// The column from (row, column) downwards for count pixels, as the rows would give it: no layer
// masks or cached renderings, text always drawn, position-dependent methods in layer
// coordinates; impasto shades every pixel whatever its depth coverage.
void pb_get_column_composited(canvas* c, short row, short column, short count, UInt32* dest,
                              bool vectors_marked_only);
// The column as it lies below floater (exclusive), every vector drawn; impasto mixed in by the
// depth coverage as in the rows.
void pb_get_column_composited_below_floater(canvas* c, cruiser* floater, short row, short column,
                                            short count, UInt32* dest);
// The document below floater (exclusive) as the 2 × 2 neighbourhood around the 16.16 point
// (x, y): upper pair into top, lower pair into bottom, the point's fractions into fx and fy.
// The canvas's own position is fitted to r with shift when r is given. Shapes are combined
// through their fill and stroke rasters, made when missing and kept; text is left out; no
// impasto.
void pb_get_tmap_comp_neighborhood_below_floater(canvas* c, cruiser* floater, long x, long y,
                                                 UInt32* top, UInt32* bottom, unsigned short* fx,
                                                 unsigned short* fy, FixRect* r = nullptr,
                                                 long shift = 0);
// The rectangle rect, rows × width pixels row after row: every layer as it is shown (vectors
// drawn, never as a mask view), whether or not the canvas is hidden.
void pb_get_composited_bitmap(canvas* c, UInt32* dest, short rows, short width, const Rect& rect);
// The same with p's colour (the canvas's when p is null or the canvas) replaced, inside rect,
// by work (rows × width pixels in rect's order): a preview of an effect's result in place.
// With modmask and a selection that limits painting, the work pixels are blended back to p's
// own by the selection byte, as the effect itself would be written.
void pb_get_composited_bitmap_preview(canvas* c, UInt32* dest, short rows, short width,
                                      const Rect& rect, const UInt32* work, bool modmask,
                                      picture* p);
// A span that may lie partly or wholly outside the document: outside is the window colour.
void pb_get_composited_extended(canvas* c, short row, short column, short count, UInt32* dest);
// The depth row of the stack up to (not including) stop_at.
void pb_get_depth_composited(picture* p, cruiser* stop_at, short row, short column, short count,
                             UInt32* depth_row);
// The depth column of the stack up to (not including) stop_at.
void pb_get_column_depth_composited(picture* p, cruiser* stop_at, short row, short column,
                                    short count, UInt32* depth_column);
// One layer alone: its depth, and its colour with wet paint and impasto lighting.
void pb_get_layer_depth(picture* p, short row, short column, short count, UInt32* depth_row);
void pb_get_layer_rendered(canvas* c, picture* p, short row, short column, short count,
                           UInt32* dest);

// Depth value of a surface without depth.
constexpr UInt32 kNoDepthPixel = 0xFF080000;
