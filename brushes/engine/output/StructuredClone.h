// The image hose: one nozzle cell chosen by up to three rank values, placed at a stroke point
// and composited into the layer, copied pixel for pixel or resampled when scaled or rotated.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Rank value meaning "no value": the rank's sequence counter picks the cell instead.
constexpr SInt32 kHoseRankUnset = SInt32(0x80000000u);

// pos is the 16.16 (h, v) point; angle a 16.16 fraction of a turn, scale 16.16 (0x10000 = 1).
// 1 when something was painted (changed = the painted rectangle), else 0. advance moves the
// sequence counters of the ranks without a value.
int structured_clone_store(picture* layer, SInt32 pos[2], SInt32 rank1, SInt32 rank2, SInt32 rank3,
                           SInt32 angle, SInt32 scale, Rect* changed, bool advance,
                           StructuredCloneParams& hose);
