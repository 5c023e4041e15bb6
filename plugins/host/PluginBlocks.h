// Plain memory blocks of the plug-in host, which the image formats' row buffers come from too.
#pragma once

// 0 with *out holding a block of size bytes; nonzero, *out null, when memory is out (or size is
// below 1).
short zvtAllocateBlock(long size, void** out);
// Accepts null.
void zvtDisposeBlock(void* block);
