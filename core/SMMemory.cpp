#include "core/SMMemory.h"

#include <cstring>

#include "platform/core/MacMemory.h"

namespace {

MemoryPrepProc gPrep = nullptr;

constexpr long kPrefix = 4;
constexpr long kRetryRoom = 128000;

void Prepare(long bytes) {
    if (gPrep) gPrep(UInt64(bytes));
}

SInt32* PrefixOf(char* p) { return reinterpret_cast<SInt32*>(p - kPrefix); }

char* NewBlock(long n) {
    if (n < 0 || n > 0x7FFFFFFFL - kPrefix) return nullptr;
    Prepare(n + kPrefix);
    Ptr block = NewPtr(n + kPrefix);
    if (!block) return nullptr;
    *reinterpret_cast<SInt32*>(block) = SInt32(n);
    return block + kPrefix;
}

}  // namespace

void SetMemoryPrepProc(MemoryPrepProc proc) { gPrep = proc; }
MemoryPrepProc GetMemoryPrepProc() { return gPrep; }

char* SMmalloc(long n) { return NewBlock(n); }

char* SMcalloc(long n) {
    char* p = NewBlock(n);
    if (p) std::memset(p, 0, size_t(n));
    return p;
}

char* SMrealloc(char* p, long n) {
    char* q = NewBlock(n);
    if (!q) return nullptr;
    if (p) {
        const long keep = SMgetsize(p) < n ? SMgetsize(p) : n;
        if (keep > 0) std::memcpy(q, p, size_t(keep));
        SMmfree(p);
    }
    return q;
}

long SMgetsize(char* p) { return *PrefixOf(p); }

int SMmfree(char* p) {
    if (p) DisposePtr(reinterpret_cast<Ptr>(PrefixOf(p)));
    return 0;
}

Ptr FullNewPtr(long n) {
    if (n < 0) return nullptr;
    Prepare(n);
    Ptr p = NewPtr(n);
    if (p) return p;
    Prepare(n + kRetryRoom);
    return NewPtr(n);
}

Handle FullNewHandle(long n) {
    if (n < 0) return nullptr;
    Prepare(n);
    return NewHandle(n);
}
