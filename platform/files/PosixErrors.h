// The File Manager result for a POSIX error number, shared by every file call built on POSIX.
#pragma once

#include "platform/core/MacTypes.h"

// noErr for 0; ioErr for any error number without a closer File Manager result.
OSErr OSErrFromErrno(int e);
