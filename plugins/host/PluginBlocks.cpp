#include "plugins/host/PluginBlocks.h"

#include <cstdlib>

namespace {
constexpr short kNoMemory = -108;
}

short zvtAllocateBlock(long size, void** out) {
    if (!out) return kNoMemory;
    *out = size > 0 ? std::malloc(size_t(size)) : nullptr;
    return *out ? 0 : kNoMemory;
}

void zvtDisposeBlock(void* block) { std::free(block); }
