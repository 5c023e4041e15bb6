// Test hook for the paging file: a size limit makes a full disk reachable.
#pragma once

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"

// Limits the paging file to that many bytes (whole slots); a negative limit removes it.
inline void TestSetPagingFileLimit(SInt64 bytes) { SetPagingFileLimit(bytes); }
