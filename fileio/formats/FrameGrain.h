// The paper origin of frame-stack playback: it moves on from frame to frame, and every paper
// load copies it into the paper's own origin.
#pragma once

#include "platform/core/MacTypes.h"

extern SInt16 grain_frame_row_org;
extern SInt16 grain_frame_col_org;
