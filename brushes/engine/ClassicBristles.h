// The classic bristle (rake) brush: a ring of bristles that paints a Rake stroke. The bristles
// stand at equal angles round a ring that may turn with the stroke; those within the contact
// angle of the current direction touch the paper, each beside the pen point at a distance
// proportional to its angle, laying its own dabs with its own colour, grain and opacity.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "core/Queue.h"
#include "platform/core/FixMath.h"

// One sample of a bristle's path.
struct bristle_point {
    BrushSavePnt pnt;
    UInt8 touching;
    SInt32 size;      // 16.16 dab radius
    SInt32 grain;     // 16.16
    SInt32 opacity;   // 16.16
    SInt32 velocity;  // 16.16 path length per tick
    UInt32 color;     // 0x00RRGGBB
};

struct bristle {
    queue link;  // the ring
    UInt8 active;
    UInt8 stepping;
    float ring_angle;  // 16.16 radians, in [0, 2 pi)
    float to_next_dab; // 16.16 pixels
    bristle_point cur, prev;
    UInt32 color;
};

// The rake's angle constants, 16.16 radians: a little above the exactly rounded values.
constexpr SInt32 kRakePi = kFixedPi, kRakeTwoPi = kFixedTwoPi, kRakeHalfPi = kFixedPiOver2;
constexpr SInt16 kMaxBristles = 30;

// Builds the bristle array; false when it cannot be made.
bool init_bristles();
// The bristle count of the current brush, held to the array.
SInt16 bristle_count();
// Lays out the ring for the current brush.
void make_bristles();
void new_brush_first_point(BrushSavePnt* pnt, StrokeParams& params);
void new_brush_next_point(BrushSavePnt* pnt, StrokeParams& params);
// The colour under a point of the layer being painted.
UInt32 get_pixel_from_layer(Point pt);
// For the brush ghost: the bristles and the ring's current turn (16.16 radians).
bristle* GetBristles();
SInt32 GetCurrentDirection();
