/*
 * Defines the globals and hooks a fill shares with its helpers, and uses a scope object to start
 * the weave once per fill, whichever nested function opens its scope first.
 */
#include "editing/fill/FillState.h"

Rect totrect{0, 0, 0, 0};
SInt16 gseedx = 0, gseedy = 0;
const UInt8* bitset = nullptr;
SInt32 bitrowbytes = 0;
picture* fill_picture = nullptr;
SInt16 fill_with = 0;
FillGradientHooks fill_gradient;
picture* (*fill_clone_source)() = nullptr;
void (*fill_clone_get)(SInt16, SInt16, SInt16, UInt32*) = nullptr;
FillWeaveHooks fill_weave;

namespace {
bool g_weave_running = false;
}

bool fill_weave_running() { return g_weave_running; }

FillWeaveScope::FillWeaveScope(const Rect& rect) {
    // An inner scope returns here with started_ still false, so its destructor ends nothing.
    if (g_weave_running || fill_with != kFillWithWeave || !fill_weave.start || !fill_weave.get) return;
    started_ = g_weave_running = fill_weave.start(rect);
}

FillWeaveScope::~FillWeaveScope() {
    if (!started_) return;
    g_weave_running = false;
    if (fill_weave.end) fill_weave.end();
}
