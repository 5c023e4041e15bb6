/*
 * Hands out malloc blocks whose requested size sits in a 4-byte word just before the pointer the
 * caller gets, so the block can later be measured, resized or freed from that pointer alone. The
 * calls that take such a block step back over the word before they touch the allocator. Room is
 * asked for through plugin_memory_prep, ahead of large allocations and as a second chance for
 * small ones. The handle calls use Memory Manager handles instead, which carry no such word.
 */
#include "plugins/host/PluginBlocks.h"

#include <cstdlib>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

constexpr int32_t kAskFirst = 8192;
constexpr size_t kWord = sizeof(int32_t);

// The resource file stays current around the request: paging may open files of its own.
bool ask_for_room(int32_t size) {
    const ResFileRefNum saved = CurResFile();
    const bool ok = plugin_memory_prep(uint64_t(size));
    UseResFile(saved);
    return ok;
}

char* base_of(void* block) { return static_cast<char*>(block) - kWord; }

// Stores the size that was asked for, without the word itself: a request for 100 bytes allocates
// 104 and stores 100.
void* finish(char* base, int32_t size) {
    std::memcpy(base, &size, kWord);
    return base + kWord;
}

}  // namespace

bool (*plugin_memory_prep)(uint64_t) = [](uint64_t bytes) { return RIP_memory_prep(bytes); };

AIErr zvtAllocateBlock(int32_t size, void** out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    if (size < 0) return kBadParameterErr;
    if (size > kAskFirst && !ask_for_room(size)) return kOutOfMemoryErr;
    auto* base = static_cast<char*>(std::malloc(size_t(size) + kWord));
    // Exactly 8192 bytes still count as small: the first malloc runs without asking, and only its
    // failure leads here.
    if (!base && size <= kAskFirst && ask_for_room(size)) base = static_cast<char*>(std::malloc(size_t(size) + kWord));
    if (!base) return kOutOfMemoryErr;
    *out = finish(base, size);
    return kNoErr;
}

AIErr zvtDisposeBlock(void* block) {
    if (block) std::free(base_of(block));
    return kNoErr;
}

AIErr zvtReallocateBlock(void* block, int32_t size, void** out) {
    if (!out) return kBadParameterErr;
    *out = block;
    if (!block) return zvtAllocateBlock(size, out);
    if (size < 0) return kBadParameterErr;
    int32_t stored = 0;
    std::memcpy(&stored, base_of(block), kWord);
    // The old block is already in the caller's pointer, so an unchanged size needs no work.
    if (size == stored) return kNoErr;
    if (size > kAskFirst && !ask_for_room(size)) return kOutOfMemoryErr;
    auto* base = static_cast<char*>(std::realloc(base_of(block), size_t(size) + kWord));
    // A failed reallocation leaves the block as it was, so the second try keeps its contents.
    if (!base && size <= kAskFirst && ask_for_room(size))
        base = static_cast<char*>(std::realloc(base_of(block), size_t(size) + kWord));
    if (!base) return kOutOfMemoryErr;
    *out = finish(base, size);
    return kNoErr;
}

AIErr zvtSizeOfMemoryBlock(void* block, int32_t* out) {
    if (!block || !out) return kBadParameterErr;
    std::memcpy(out, base_of(block), kWord);
    return kNoErr;
}

AIErr zvtNewHandle(int32_t size, void** out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    if (size < 0) return kBadParameterErr;
    // The answer is not used: NewHandle itself decides whether the request succeeds.
    ask_for_room(size);
    Handle h = NewHandle(Size(size));
    if (!h) return kOutOfMemoryErr;
    *out = h;
    return AIErr(MemError());
}

AIErr zvtDisposHandle(void* handle) {
    if (!handle) return kBadParameterErr;
    DisposeHandle(static_cast<Handle>(handle));
    return AIErr(MemError());
}

AIErr zvtMemoryPrep(int32_t size) { return size >= 0 && ask_for_room(size) ? kNoErr : kOutOfMemoryErr; }
