// Allocations of the older code that first let the tile pool give memory back, so that a large
// request can be met by paging tiles out before the system allocator is asked.
#pragma once

#include "platform/core/MacTypes.h"

// Asked with the number of bytes about to be requested; its answer is not consulted. The
// raster image processor installs its pool's preparation when it starts.
typedef bool (*MemoryPrepProc)(UInt64 bytes);
void SetMemoryPrepProc(MemoryPrepProc proc);
MemoryPrepProc GetMemoryPrepProc();

// Length-prefixed blocks: n + 4 bytes whose first word holds n; callers get the address after it.
char* SMmalloc(long n);
char* SMcalloc(long n);
// A new block of n bytes keeping min(old, n) bytes; null on failure, the old block untouched.
char* SMrealloc(char* p, long n);
long SMgetsize(char* p);
int SMmfree(char* p);

// A pointer of n bytes; when that fails, asks for 128,000 bytes more room and tries once more.
Ptr FullNewPtr(long n);
Handle FullNewHandle(long n);
