/*
 * Retries a failed allocation once after memory has been released. On a null result DSMmalloc and
 * DSMrealloc turn to DSMFreeMemory, which calls the DSMMemoryPrep hook and then the list that
 * savers join in their constructor and leave in their destructor. The rectangle and string helpers
 * at the end stand apart from this.
 */
#include "editing/text/MemorySaver.h"

#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVMemory.h"

CMemorySaverManager gMemorySaverManager;

namespace {

bool ripMemoryPrep(UInt64 bytes) { return RIP_memory_prep(bytes); }

constexpr UInt64 kReleaseRoom = 10000;

}  // namespace

bool (*DSMMemoryPrep)(UInt64 bytes) = ripMemoryPrep;

CMemorySaver::CMemorySaver() { gMemorySaverManager.Register(this); }

CMemorySaver::~CMemorySaver() { gMemorySaverManager.Unregister(this); }

void CMemorySaverManager::Register(CMemorySaver* saver) {
    saver->next_ = first_;
    first_ = saver;
}

void CMemorySaverManager::Unregister(CMemorySaver* saver) {
    // p points at the link that leads to the saver, first_ or some next_, so taking out the front
    // one needs no case of its own.
    for (CMemorySaver** p = &first_; *p; p = &(*p)->next_) {
        if (*p == saver) {
            *p = saver->next_;
            saver->next_ = nullptr;
            return;
        }
    }
}

bool CMemorySaverManager::DisposeBlock() {
    for (CMemorySaver* s = first_; s; s = s->next_)
        if (s->DisposeBlock()) return true;
    return false;
}

bool DSMFreeMemory() {
    // Both results are stored before they are combined; calling straight inside the || would skip
    // DisposeBlock whenever the hook succeeded.
    const bool prepared = DSMMemoryPrep && DSMMemoryPrep(kReleaseRoom);
    const bool disposed = gMemorySaverManager.DisposeBlock();
    return prepared || disposed;
}

void* DSMmalloc(UInt32 size) {
    if (void* p = KVmalloc(size)) return p;
    return DSMFreeMemory() ? KVmalloc(size) : nullptr;
}

void* DSMrealloc(void* block, UInt32 size) {
    if (void* p = KVrealloc(block, size)) return p;
    if (DSMFreeMemory())
        if (void* p = KVrealloc(block, size)) return p;
    // A caller given null owns no block any more.
    KVfree(block);
    return nullptr;
}

void TranslateRect(Rect* r, Point p) {
    r->top = short(r->top + p.v);
    r->bottom = short(r->bottom + p.v);
    r->left = short(r->left + p.h);
    r->right = short(r->right + p.h);
}

void ConvertPascalToCString(const unsigned char* pascal, char* buffer) {
    std::memcpy(buffer, pascal + 1, pascal[0]);
    buffer[pascal[0]] = 0;
}

void ConvertCToPascalString(const char* string, unsigned char* buffer) {
    const size_t n = std::strlen(string);
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, string, n);
}

void DebugCStr(const char*) {}
