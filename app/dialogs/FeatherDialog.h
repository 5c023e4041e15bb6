// The feather dialog: the radius of Feather Selection or Feather Mask in pixels.
#pragma once

#include "platform/core/MacTypes.h"

// Shows radius (16.16) and, on OK with a number from 0 to 50, stores the typed one; false when
// cancelled or when the dialog cannot be opened.
bool feather_dialog(Fixed* radius, bool selection);
