// A drag driven by input fed a step at a time: the press at start, then each move and the release
// at the last, one each time the drag has taken the one before (unread moves would merge).
#pragma once

#include <vector>

#include "platform/dnd/Drag.h"

typedef void (*DragScriptFeed)(UInt32 kind, short h, short v);
OSErr TrackDragThrough(DragRef drag, Point start, const std::vector<Point>& moves, DragScriptFeed feed);
