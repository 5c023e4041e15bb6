// Feathering: a separable moving-average blur of the mask byte (the top byte of 32-bit pixels),
// run once for radii below three pixels and twice above, at a cost per pixel that does not
// depend on the radius. Values beyond the plane's edges are taken as equal to the edge values.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "platform/core/MacTypes.h"

class picture;

// Feathers larger than this many pixels are blurred with this radius.
constexpr int kLargestFeather = 4095;
// Stop alert for memory that ran out.
constexpr short kFeatherMemoryAlert = 11;

// The average table of a window of n values: entry s is min(s / n, 255).
extern UInt8* feather_table;

// One run of length values: each top byte from window / 2 to length - window / 2 - 1 becomes the
// average of the window centred on it; the rest and bytes 0..2 are copied. window is odd.
void feather_1d(const UInt32* source, UInt32* destination, long length, long window);

// Blurs the top byte of a plane of height x width pixels around r by the 16.16 radius; r
// becomes the area that may have changed, clipped to the plane. False, after stop alert 11
// and with r and the plane unchanged, when memory runs out; a cancel in the progress display
// stops the passes where they are and leaves `aborted` set.
// With mask_values the plane is a channel's or layer mask's, byte values four to a word.
bool feather_plane(picture_database& plane, short height, short width, Rect* r, Fixed radius,
                   bool mask_values = false);

// The same passes one run at a time through the plane's row and column reads, with the average
// table: the plain form, taken when memory for a byte copy of the area runs out.
bool feather_plane_by_runs(picture_database& plane, short height, short width, Rect* r,
                           Fixed radius, bool mask_values = false);

// The picture's colour plane, or its plane 3 when use_plane_3; with recompute_bounds a layer's
// mask bounds are recomputed afterwards.
void feather_frisket_rendering(Rect* r, long radius, picture* p, bool use_plane_3,
                               bool recompute_bounds);

// Edge-replicating access to a plane: rows clamped into it, columns before it repeat the first
// value read and columns after it the last; writes keep to the part inside.
void xpb_get(picture_database& plane, short height, short width, long row, long column,
             long count, UInt32* buffer);
void xpb_put(picture_database& plane, short height, short width, long row, long column,
             long count, const UInt32* buffer);
void xpb_get_column(picture_database& plane, short height, short width, long row, long column,
                    long count, UInt32* buffer);
void xpb_put_column(picture_database& plane, short height, short width, long row, long column,
                    long count, const UInt32* buffer);
