// One row of the clone source under a destination run, through the clone map: for the clone
// stores, the pixel wells and the fills and effects that read the clone source. None of them
// allocates; without a clone source the buffer is left alone.
#pragma once

#include "platform/core/MacTypes.h"

// Source colour pixels of the count destination pixels from (h, v) rightward. Outside a plain
// source they read its paper (a document) or transparent white.
void clone_get(SInt16 v, SInt16 h, SInt16 count, UInt32* dst);
// The same, black outside a plain source, for callers that go on to take the luminance.
void clone_get_lum(SInt16 v, SInt16 h, SInt16 count, UInt32* dst);
// A one-point clone's (h, v) is already the source position here; a document source reads the
// composite of its layers, and pixels outside a plain source keep what dst held.
void clone_get_composited(SInt16 v, SInt16 h, SInt16 count, UInt32* dst);
// The source's own pixel at (h, v), not through the clone map: a document source's layers
// composited, a repeating source wrapped by its mode, any other clamped to its nearest edge.
// False without a clone source.
bool clone_source_pixel(SInt16 h, SInt16 v, UInt32* colour);
