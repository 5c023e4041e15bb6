// The default attributes of new shapes, which the shape preferences set.
#pragma once

#include "platform/core/MacTypes.h"

struct shape_attributes {
    UInt32 flags = 2;  // bit 1 filled, bit 2 stroked
    UInt32 fill_color = 0;
    UInt32 stroke_color = 0;
    SInt16 value_a = -1;
    SInt16 value_b = -1;
    Fixed width_a = 0x70000;
    Fixed width_b = 0x30000;
    SInt16 value_c = 1;
    UInt8 packed = 0;  // two 4-bit fields
};

extern shape_attributes* shape_defaults;
// Creates the default shape once; clean_up_shape_defaults disposes of it.
void init_shape_defaults();
void clean_up_shape_defaults();
