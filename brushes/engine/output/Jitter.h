// Position jitter and colour variability: the standard location-modify and colour-modify
// procedures of a brush.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// The colour-modify messages.
enum : SInt32 {
    kCMPWorksInHSV = 1,  // does the procedure work on the HSV form?
    kCMPChanges = 2,     // does it change the colour with the current settings?
    kCMPModify = 3,      // change the colour now
};

// Installs the current brush's location-modify, colour-modify and update procedures.
void set_standard_store_level_procs();

void jitter_location(SInt32* loc, BrushTrackingState* state);
bool jitter_hsvcolor(SInt32 message, BrushTrackingState* state, UInt32* color);
bool jitter_rgbcolor(SInt32 message, BrushTrackingState* state, UInt32* color);
bool jitter_gradient(SInt32 message, BrushTrackingState* state, UInt32* color);
bool jitter_color_set(SInt32 message, BrushTrackingState* state, UInt32* color);
bool gradation_color(SInt32 message, BrushTrackingState* state, UInt32* color);
