// Dissolve: each pixel either takes the source's colour or stays, decided by a hash of its
// column and row in the source layer, so the pattern is fixed to the picture.
#pragma once

#include "LumivarRIPLib/Source/Blend/CombineProc.h"

// Process-wide position of the next pixel a dissolve procedure looks at.
extern SInt32 DissolveSeedX;
extern SInt32 DissolveSeedY;

// The position hook: the column and row of the next run's first pixel in the source layer's
// own pixels.
void SetDissolvePosition(int x, int y);
// The hash of the current position; advances the column by one.
unsigned short GetDissolveValue();
// Unsigned 16-bit hash of a column and a row.
unsigned short hash(short x, short y);
