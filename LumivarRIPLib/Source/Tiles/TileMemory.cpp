#include "LumivarRIPLib/Source/Tiles/TileMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PoolPoisoning.h"

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
constexpr std::uintptr_t kPage = 4096;
// Tiles lie 2,560 bytes apart (a cache line multiple), which the sanitizer keeps poisoned as a
// heap block's guard: nine of them fill the page.
constexpr size_t kStride = kTileBytes + 2560;
constexpr int kSlots = 9;
static_assert(kStride * kSlots <= kLargePage && kStride % 64 == 0);

struct Block {
    UInt16 taken = 0;  // one bit a slot
};

std::mutex gLock;
// By base address; never destroyed, so that tiles freed at exit still find their blocks.
std::map<char*, Block>& blocks() {
    static auto* b = new std::map<char*, Block>;
    return *b;
}
int gFreeSlots = 0;

char* mapPages(size_t bytes) {
    void* raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return raw == MAP_FAILED ? nullptr : static_cast<char*>(raw);
}

char* mapAligned() {
    // Twice the size, then the parts before and after the aligned page given back.
    char* start = mapPages(2 * kLargePage);
    if (!start) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    char* base = start + ((kLargePage - at % kLargePage) % kLargePage);
    if (base > start) munmap(start, size_t(base - start));
    char* end = start + 2 * kLargePage;
    if (end > base + kLargePage) munmap(base + kLargePage, size_t(end - (base + kLargePage)));
    // Advice only: without large pages the block is ordinary pages.
    madvise(base, kLargePage, MADV_HUGEPAGE);
    return base;
}

char* mapBlock() {
    char* base = AllocationRefused("aligned tile block") ? nullptr : mapAligned();
    if (!base) base = mapPages(kLargePage);
    if (!base) return nullptr;
    poisonPoolBytes(base, kLargePage);
    blocks().emplace(base, Block{});
    gFreeSlots += kSlots;
    return base;
}

}  // namespace

namespace TileMemory {

UInt32* Take() {
    if (!CountMemory(kTileBytes)) return nullptr;
    std::lock_guard<std::mutex> g(gLock);
    auto it = blocks().begin();
    if (gFreeSlots == 0) {
        char* base = mapBlock();
        if (!base) {
            UncountMemory(kTileBytes);
            return nullptr;
        }
        it = blocks().find(base);
    }
    while (it->second.taken == (1u << kSlots) - 1) ++it;
    int slot = 0;
    while (it->second.taken & (1u << slot)) ++slot;
    it->second.taken = UInt16(it->second.taken | (1u << slot));
    --gFreeSlots;
    char* p = it->first + size_t(slot) * kStride;
    unpoisonPoolBytes(p, kTileBytes);
    return reinterpret_cast<UInt32*>(p);
}

void Give(UInt32* pixels) {
    if (!pixels) return;
    auto* p = reinterpret_cast<char*>(pixels);
    {
        std::lock_guard<std::mutex> g(gLock);
        auto it = std::prev(blocks().upper_bound(p));
        const int slot = int(size_t(p - it->first) / kStride);
        poisonPoolBytes(p, kTileBytes);
        it->second.taken = UInt16(it->second.taken & ~(1u << slot));
        ++gFreeSlots;
        if (it->second.taken == 0) {
            unpoisonPoolBytes(it->first, kLargePage);
            munmap(it->first, kLargePage);
            blocks().erase(it);
            gFreeSlots -= kSlots;
        } else {
            // The pool gives tiles back to shrink: the system takes the tile's own pages back
            // at once, though the large page becomes small ones until it is put together again.
            const auto at = reinterpret_cast<std::uintptr_t>(p);
            const std::uintptr_t first = (at + kPage - 1) / kPage * kPage;
            const std::uintptr_t end = (at + kTileBytes) / kPage * kPage;
            madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
        }
    }
    UncountMemory(kTileBytes);
}

int MappedBlocks() {
    std::lock_guard<std::mutex> g(gLock);
    return int(blocks().size());
}

}  // namespace TileMemory
