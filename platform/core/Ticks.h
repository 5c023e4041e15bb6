// The toolbox tick count: sixtieths of a second since the program started.
#pragma once

#include "platform/core/MacTypes.h"

UInt32 TickCount();
