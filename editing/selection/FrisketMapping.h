// Selection paths recorded in a script, mapped onto the selection they are played on.
#pragma once

#include "core/Queue.h"
#include "editing/selection/Frisket.h"
#include "scripts/playback/Playback.h"

// The path's points and those of its sub-paths, as 16.16 points; its bounds follow.
void xform_frisket(const playback_state* state, frisket* path);
// Every path of the list whose flags carry kFrisketMappedMark.
void xform_frisket_queue(const playback_state* state, queue* paths);

constexpr UInt16 kFrisketMappedMark = 0x2000;
