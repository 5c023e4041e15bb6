// Placing the classic dialogs and windows on the active monitor and small queries they share.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

// Where a window of `width` by `height` goes on `monitor`: centred across, `percent` of the free
// height down (integer arithmetic truncating towards zero).
Point position_on_monitor(const Rect& monitor, short width, short height, short percent);
// Centres the window on the active monitor, in front.
void CenterWindow(WindowRef window);
// Moves the window to h and v kept inside the drag limits and below the menu bar; the upper
// limits win for a window larger than the space.
void SetWindowPositionClamped(WindowRef window, short h, short v);
// The program's drag-limit rectangle: the desktop below the menu bar.
extern Rect dragLimitRect;
void GetMouseScreenCoordinates(long& h, long& v);
// Width and height of rectangle `index` (from 0) of 'nrct' resource `id`; 100 by 100 without it.
void get_window_size(short id, short index, short* width, short* height);
