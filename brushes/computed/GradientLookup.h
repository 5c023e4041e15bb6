// The current gradient as the brushes read it.
#pragma once

#include "platform/core/MacTypes.h"

// The number of colours of the current gradient's ramp (the engine's sample_ramp).
constexpr int kGradientRampEntries = 4097;

// The colour of the current gradient at a position 0..1, after the application has brought its
// ramp up to date; black while no ramp is made.
UInt32 GradientLookup(float position);
