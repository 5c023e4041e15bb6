// A pen or mouse stroke in the document laying mosaic tiles: the point spooler's packets
// accepted when they moved far enough, the middle of every three smoothed, and the path handed
// to the mosaic's laying. Main thread only; the stroke polls the spooler until the release.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;

// Lays tiles along the stroke that began with a click at `where` (window-local) until the point
// spooler reports the release. Nothing when base tile width or height is 0.
void mosaic_mouse_down(canvas* doc, Point where, UInt32 when);
