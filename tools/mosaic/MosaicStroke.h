// A pen or mouse stroke in the document laying mosaic tiles: the point spooler's packets
// accepted when they moved far enough, the middle of every three smoothed, and the path handed
// to the mosaic's laying. Main thread only; the stroke polls the spooler until the release.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;

// What a stroke hands on, as 16.16 picture points: point every accepted sample as it came (the
// press first); first the press once a second sample came; next each smoothed middle sample and
// at the release the last one as it came; end the count of accepted samples and the press.
struct MosaicStrokeSink {
    void* context = nullptr;
    void (*point)(void* context, SInt32 x, SInt32 y) = nullptr;
    void (*first)(void* context, SInt32 x, SInt32 y, SInt32 pressure) = nullptr;
    void (*next)(void* context, SInt32 x, SInt32 y, SInt32 pressure) = nullptr;
    void (*end)(void* context, int samples, SInt32 x, SInt32 y) = nullptr;
};
// Follows the stroke that began with a click at `where` (window-local) until the point spooler
// reports the release.
void track_mosaic_stroke(canvas* doc, Point where, UInt32 when, const MosaicStrokeSink& sink);

// Lays tiles along the stroke that began with a click at `where` (window-local) until the point
// spooler reports the release. Nothing when base tile width or height is 0.
void mosaic_mouse_down(canvas* doc, Point where, UInt32 when);

// Erases the tiles the stroke passes over (never the four edge tiles), the whole drag one undo
// step and one recorded "erase_tiles"; the count erased.
long mosaic_mouse_down_eraser(canvas* doc, Point where, UInt32 when);
