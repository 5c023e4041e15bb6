// The combine procedures' forms that blend at the opacity they are given, not the process-wide
// one every FloatCombineProc reads: threads of a team may each blend a layer of its own at once.
#pragma once

#include "LumivarRIPLib/Source/Blend/CombineProc.h"

typedef void (*CombineAtProc)(UInt32* dst, const UInt32* src, short count, unsigned short opacity);

// The form of proc at a given opacity: the channel-wise families and normal blending have one;
// null for every other procedure.
CombineAtProc combine_at_opacity(FloatCombineProc proc);
