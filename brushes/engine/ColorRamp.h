// The colorize methods' colour ramp from the background to the current colour, and the
// direction-following grain of the directional grain store.
#pragma once

#include "platform/core/MacTypes.h"

// Rebuilds the ramp the brush state's color_ramp points at (allocated on first use).
void build_mask_table();

// The 3 x 3 kernel (2.14 weights, rows for offsets -1, 0, +1) and what it was built for.
extern SInt16 grain_direction_kernal[9];
extern float installed_grain_direction;
extern float installed_grain_direction_amount;
// Builds the kernel for a stroke direction (radians) and an amount 0..1.
void compute_grain_convolution(float direction, float amount);
// Applies the kernel to rows x length bytes with a one-byte border: (rows - 2) rows of
// length - 2 bytes, each 128 plus the weighted sum, held to 0..255.
void grain_convolve(const UInt8* src, SInt32 rows, SInt32 length, UInt8* dst);
