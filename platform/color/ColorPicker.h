// The system's modal colour picker.
#pragma once

#include "platform/core/MacTypes.h"

// Shows the picker with the prompt, starting from inColor; true when the user confirms,
// with the choice in outColor. False, with outColor untouched, when cancelled or when no
// application object runs.
Boolean GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor);
