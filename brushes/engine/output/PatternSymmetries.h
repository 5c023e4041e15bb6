// Wrap-around patterns: a dab stored on a repeating picture is stored again at each of its
// eight aliases in the neighbouring copies, the stores clipping what falls outside.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

typedef void (*SymmetryProc)(picture* pic, Point pt, SInt32* loc, void* data);
typedef void (*SymmetryFixedProc)(picture* pic, SInt32* loc, void* data);

// Calls proc for the dab at pt (integer) and loc (16.16 h, v) and for each alias; both move
// together. The callers' positions are used as scratch.
SInt32 enumerate_pattern_symmetries(picture* pic, Point pt, SInt32* loc, void* data,
                                    SymmetryProc proc);
SInt32 enumerate_pattern_symmetries_fixed(picture* pic, SInt32* loc, void* data,
                                          SymmetryFixedProc proc);

void traverse_wrap_around_aliases(SInt16* counter);
// Moves the position to the next alias; false when there is none left (or no pattern).
bool next_wrap_around_alias(SInt16* counter, Point* pt, SInt32* loc, picture* pic);
bool next_wrap_around_alias_2(SInt16* counter, SInt32* loc, picture* pic);
