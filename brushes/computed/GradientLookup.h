// The current gradient as the brushes read it.
#pragma once

#include "platform/core/MacTypes.h"

// The colour of the current gradient at a position 0..1, from its 256-entry colour ramp (the
// engine's sample_ramp); black while no ramp is made.
UInt32 GradientLookup(float position);
