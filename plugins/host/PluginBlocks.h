// Memory blocks of the plug-in host, which the image formats' row buffers come from too: a
// size word before the caller's bytes. Requests above 8192 bytes first ask the tile store for
// room; smaller ones ask only after the allocator failed.
#pragma once

#include <cstdint>

#include "plugins/host/PluginInterface.h"

// 0 with *out the block; '!MEM' (*out null) when memory cannot be had; 'PARM' for a negative
// size or a null out.
AIErr zvtAllocateBlock(int32_t size, void** out);
// Accepts null.
AIErr zvtDisposeBlock(void* block);
// *out is first the old block; a null block is allocated; the contents are kept.
AIErr zvtReallocateBlock(void* block, int32_t size, void** out);
AIErr zvtSizeOfMemoryBlock(void* block, int32_t* out);
AIErr zvtNewHandle(int32_t size, void** out);
AIErr zvtDisposHandle(void* handle);
AIErr zvtMemoryPrep(int32_t size);
// The tile store asked for room; replaceable by tests, which count the requests.
extern bool (*plugin_memory_prep)(uint64_t bytes);
