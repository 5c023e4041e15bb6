// The current weave as fills and plug-ins paint with it: the renderer is started for a
// rectangle, gives rows of 32-bit pixels, and is ended again. Until a weave library makes a
// weave current, there is none and the renderer does not start.
#pragma once

#include "platform/core/MacTypes.h"

struct weave_renderer {
    bool (*start)(const Rect& rect) = nullptr;
    void (*get)(SInt16 row, SInt16 column, SInt16 count, UInt32* out) = nullptr;
    void (*end)() = nullptr;
};
// The renderer of the current weave; an empty one clears it.
void set_weave_renderer(const weave_renderer& renderer);

// False, and nothing started, when there is no current weave.
bool weave_start(const Rect& rect);
void weave_get(SInt16 row, SInt16 column, SInt16 count, UInt32* out);
void weave_end();
