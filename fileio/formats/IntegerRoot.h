// The integer square root the picture readers, the gradient previews and the nozzle sheets share.
#pragma once

#include "platform/core/MacTypes.h"

// A table estimate of the root refined by one Newton step: near the root, not always its floor
// (2 for 2 to 6, 3 for 7 to 13, 4 for 14 to 22); 0 for values <= 0.
SInt32 isqrt(SInt32 value);
