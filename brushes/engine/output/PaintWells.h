// The paint well: colour carried from dab to dab, resaturated toward the brush colour before
// each dab and taking up the colour under it after; and the clone colour of a dab.
#pragma once

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushEngineTypes.h"

// The colour under the last dab, for the bleed.
extern UInt32 pickup_color;

// The well colour of a new stroke.
UInt32 well_init(BrushSavePnt* pnt, UInt32 color, bool from_clone, bool map);
// Before a dab of a brush that resaturates or bleeds: the well resaturated by resat, and the
// colour under the dab picked up.
SInt32 well_preproc_with_paint(Point pt, SInt32 radius, UInt32 well_color, float resat,
                               BrushTrackingState* state);
// Every dab asks; a brush that neither resaturates nor bleeds keeps its colour without a call.
inline SInt32 well_preproc(Point pt, SInt32 radius, UInt32 well_color, float resat,
                           BrushTrackingState* state) {
    if (resat == 1.0f && engine_bdef().bleed == 0) return 0;
    return well_preproc_with_paint(pt, radius, well_color, resat, state);
}
// After a dab of a bleeding brush: the dab's colour bled toward what was picked up.
void well_postproc_with_bleed(BrushTrackingState* state);
// The colour to keep in the well.
inline UInt32 well_postproc(BrushTrackingState* state) {
    if (engine_bdef().bleed != 0) well_postproc_with_bleed(state);
    return pBSR->cur_color;
}
// Takes the dab's colour from the clone source under loc (16.16 h, v); the caller makes sure
// there is a source.
SInt32 clone_sample_color(SInt32* loc);
// The clone source's colour averaged over the current radius under loc, through the clone map;
// the caller makes sure there is a source.
UInt32 clone_source_color(SInt32* loc);

