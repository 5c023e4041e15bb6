// Single dabs for effects that paint with the current brush without a pen stroke: the caller
// gives the position and the fractions the brush's expressions would have produced, and the dab
// is stored with its wrap-around copies.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// loc is the 16.16 (h, v) position; size, angle, grain and opacity are 16.16 fractions 0..1.0
// standing in for their expressions (clamped into that range), rank1 to rank3 the image hose's
// rank fractions. With keep_angle a clone-driven angle does not replace the given one. changed
// receives the dab's rectangle joined with every stored copy's (for the image hose the union of
// what was stored); it is the empty rectangle at the position when nothing could be placed.
void dab_of_paint(SInt32* loc, Rect* changed, SInt32 size, SInt32 angle, SInt32 grain, SInt32 opacity,
                  SInt32 rank1, SInt32 rank2, SInt32 rank3, bool keep_angle, StructuredCloneParams& clone);
