// The integer square root the picture readers and the gradient previews share.
#pragma once

#include "platform/core/MacTypes.h"

// The largest r with r x r <= value; 0 for values <= 0.
SInt32 isqrt(SInt32 value);
