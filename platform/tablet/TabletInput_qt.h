// The Qt side of pen input, shared by the Qt files of the layer (never a public header).
#pragma once

#include "platform/tablet/PenInput.h"

class QTabletEvent;
class QMouseEvent;
class QSinglePointEvent;

// The samples a tablet or mouse event carries, at its position in the screen's global
// coordinates and at its stamp (InputStamp_qt.h). The screen window's input and the tablet's
// captured points are both made from them, so they agree on place and time.
PenSample PenSampleFromTabletEvent(const QTabletEvent& event);
MouseSample MouseSampleFromMouseEvent(const QMouseEvent& event);
// An event's position in the toolbox's global coordinates: relative to the screen window.
void ScreenPointOf(const QSinglePointEvent& event, double* x, double* y);
// Whether the window system made this mouse event from a pen's.
bool MouseEventMadeFromPen(const QMouseEvent& event);
