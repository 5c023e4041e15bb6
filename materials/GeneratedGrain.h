// The paper grain until paper textures are loaded from libraries: a generated, repeating paper
// of 256 x 256 bytes (255 is the top of the paper, 0 the deepest pit).
#pragma once

#include "platform/core/MacTypes.h"

constexpr int kGeneratedGrainSize = 256;

// count grain bytes of a row from a column, wrapping at the paper's width and height.
void grain_get(SInt16 row, SInt16 column, SInt16 count, UInt8* out);
