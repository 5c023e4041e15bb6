// The method table: which store, tile, vector, warp and depth procedures paint each brush
// method, and the small routines every method shares.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// The brush's 2 x 2 orientation matrices, 16.16, row by row; backwards inverts forwards.
extern SInt32 pdef_forwards[4];
extern SInt32 pdef_backwards[4];

// Installs every procedure slot from the current brush, its target and the selected mask.
void set_pen_type();
// Rebuilds pdef_forwards and pdef_backwards from the brush's base-angle and thinness.
void update_transform();

// The paper grain byte at (x, y), wrapped over the grain tile.
UInt8 grain_load_pixel(SInt16 x, SInt16 y);
// Bilinear sample of a captured-dab byte picture at a 16.16 position, clamped to its edges.
UInt8 penpic_get_tmap(UInt8** pic, SInt32 x, SInt32 y);
// A grain byte weakened by a 16.16 grain amount: 255 at amount 0, the grain at 1.0.
UInt8 grain_effect(UInt8 grain, SInt32 amount);

// Store procedures that write their pixels themselves.
void set_comb_brush_type();
void set_clone_comb_brush_type();
void set_random_brush_type();

// A float brush setting as 16.16: trunc(x x 65,536 + 0.5), kept within the 32-bit range (a value
// that is no number gives 0).
SInt32 brush_fix(double x);
