// Test hooks: constructed pen, proximity and mouse events delivered through the window system's
// own event delivery to a hidden window, as a tablet's would be. Needs the application object.
#pragma once

#include "platform/tablet/PenInput.h"

bool InjectPenEvent(const PenSample& sample);
bool InjectPenProximity(const PenDevice& device, bool entering);
// A mouse event, made by the window system from a pen when fromPen is set.
bool InjectMouseEvent(const MouseSample& sample, bool fromPen);
// Gives back the window and devices; call before the application object ends.
void EndTabletInjection();
