// The rounding the auto-painting aids share with the brushes: double2int of the core library,
// to the nearest integer with ties to even. The brush engine lies below this folder and calls
// the core routine directly.
#pragma once

#include "core/FixedMath.h"
