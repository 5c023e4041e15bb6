// The Qt side of pen input, shared by the Qt files of the layer (never a public header).
#pragma once

#include "platform/tablet/PenInput.h"

class QTabletEvent;
class QMouseEvent;

// The sample a tablet event carries, at its position in the screen's global coordinates.
PenSample PenSampleFromTabletEvent(const QTabletEvent& event);
// Whether the window system made this mouse event from a pen's.
bool MouseEventMadeFromPen(const QMouseEvent& event);
