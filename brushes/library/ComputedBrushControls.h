// What the brush controls do to the computed brush objects: choose the current one from the
// variant's dab type, set it up again, and reach the seed of their random numbers.
#pragma once

#include "platform/core/MacTypes.h"

// For a computed variant: the object of its dab type becomes current (an unknown computed dab
// type keeps the current object, or takes the first one), takes the foreground colour and is
// set up.
void rendered_brush_update();
// Sets the current computed brush up again when the variant is a computed brush.
void set_up_new_brushes();
void set_new_brush_seed(SInt32 seed);
SInt32 get_new_brush_seed();
