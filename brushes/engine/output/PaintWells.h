// The paint well: colour carried from dab to dab, resaturated toward the brush colour before
// each dab and taking up the colour under it after; and the clone colour of a dab.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// The colour under the last dab, for the bleed.
extern UInt32 pickup_color;

// The well colour of a new stroke.
UInt32 well_init(BrushSavePnt* pnt, UInt32 color, bool from_clone, bool map);
SInt32 well_preproc(Point pt, SInt32 radius, UInt32 well_color, float resat,
                    BrushTrackingState* state);
// The colour to keep in the well.
UInt32 well_postproc(BrushTrackingState* state);
// Takes the dab's colour from the clone source under loc (16.16 h, v); the caller makes sure
// there is a source.
SInt32 clone_sample_color(SInt32* loc);

// The clone source point of a destination point; until the clone mapping is in place a point is
// its own source.
Point map_clone_point(Point pt);
// The same for a 16.16 point (h, v).
void map_clone_fixed(SInt32* in, SInt32* out);
