// The engine's host entries that composite: the six fixed combine procedures and the span
// compositor of the document.
#pragma once

#include "brushes/engine/BrushEngineBoundary.h"

void fill_compositing_host_functions(LumivarGlobalFunctions& f);
