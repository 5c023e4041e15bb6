#include "LumivarRIPLib/Source/Tiles/TileMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PoolPoisoning.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
constexpr std::uintptr_t kPage = 4096;
// Tiles lie 2,560 bytes apart (a cache line multiple), which the sanitizer keeps poisoned as a
// heap block's guard: nine of them fill the page.
constexpr size_t kStride = kTileBytes + 2560;
constexpr int kSlots = 9;
static_assert(kStride * kSlots <= kLargePage && kStride % 64 == 0);
// The reserve's bound: 1,152 tiles (about 265 MB), the undo copy of five planes of 4000 x 3000.
constexpr int kDefaultReserve = 1152;

struct Block {
    UInt16 taken = 0;  // one bit a slot
    UInt16 kept = 0;   // slots given back whose pages the reserve keeps
};

std::mutex gLock;
// By base address; never destroyed, so that tiles freed at exit still find their blocks.
std::map<char*, Block>& blocks() {
    static auto* b = new std::map<char*, Block>;
    return *b;
}
// The reserve's tiles, the last given back last.
std::vector<char*>& reserve() {
    static auto* r = new std::vector<char*>;
    return *r;
}
// Slots neither taken nor kept.
int gFreeSlots = 0;
int gReserveBound = kDefaultReserve;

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
    // The block's pages at once rather than a fault for each on first touch (advice: an older
    // system without it faults them in as they are touched).
    madvise(base, kLargePage, MADV_POPULATE_WRITE);
    poisonPoolBytes(base, kLargePage);
    blocks().emplace(base, Block{});
    gFreeSlots += kSlots;
    return base;
}

std::map<char*, Block>::iterator blockOf(char* p) { return std::prev(blocks().upper_bound(p)); }

// A slot neither taken nor kept any more: its pages go back to the system, the whole block
// when nothing else of it is taken or kept.
void release(std::map<char*, Block>::iterator it, char* p) {
    ++gFreeSlots;
    if (it->second.taken == 0 && it->second.kept == 0) {
        unpoisonPoolBytes(it->first, kLargePage);
        munmap(it->first, kLargePage);
        blocks().erase(it);
        gFreeSlots -= kSlots;
        return;
    }
    // The system takes the tile's own pages back at once, though the large page becomes small
    // ones until it is put together again.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (at + kPage - 1) / kPage * kPage;
    const std::uintptr_t end = (at + kTileBytes) / kPage * kPage;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

// The reserve brought down to at most `tiles`, the longest kept first.
void trimReserve(size_t tiles) {
    std::vector<char*>& r = reserve();
    if (r.size() <= tiles) return;
    const size_t drop = r.size() - tiles;
    for (size_t i = 0; i < drop; ++i) {
        char* p = r[i];
        auto it = blockOf(p);
        const int slot = int(size_t(p - it->first) / kStride);
        it->second.kept = UInt16(it->second.kept & ~(1u << slot));
        release(it, p);
    }
    r.erase(r.begin(), r.begin() + std::ptrdiff_t(drop));
}

}  // namespace

namespace TileMemory {

UInt32* Take() {
    if (!CountMemory(kTileBytes)) return nullptr;
    char* p = nullptr;
    bool kept = false;
    {
        std::lock_guard<std::mutex> g(gLock);
        std::vector<char*>& r = reserve();
        if (!r.empty()) {
            // The tile given back last, its pages likely still in the caches.
            p = r.back();
            r.pop_back();
            auto it = blockOf(p);
            const int slot = int(size_t(p - it->first) / kStride);
            it->second.kept = UInt16(it->second.kept & ~(1u << slot));
            it->second.taken = UInt16(it->second.taken | (1u << slot));
            kept = true;
        } else {
            auto it = blocks().begin();
            if (gFreeSlots == 0) {
                char* base = mapBlock();
                if (!base) {
                    UncountMemory(kTileBytes);
                    return nullptr;
                }
                it = blocks().find(base);
            }
            const auto used = [](const Block& b) { return unsigned(b.taken | b.kept); };
            while (used(it->second) == (1u << kSlots) - 1) ++it;
            int slot = 0;
            while (used(it->second) & (1u << slot)) ++slot;
            it->second.taken = UInt16(it->second.taken | (1u << slot));
            --gFreeSlots;
            p = it->first + size_t(slot) * kStride;
        }
        unpoisonPoolBytes(p, kTileBytes);
    }
    // A kept tile is cleared as the system clears fresh pages: callers may count on zeroes.
    if (kept) std::memset(p, 0, kTileBytes);
    return reinterpret_cast<UInt32*>(p);
}

void Give(UInt32* pixels) {
    if (!pixels) return;
    auto* p = reinterpret_cast<char*>(pixels);
    {
        std::lock_guard<std::mutex> g(gLock);
        auto it = blockOf(p);
        const int slot = int(size_t(p - it->first) / kStride);
        poisonPoolBytes(p, kTileBytes);
        it->second.taken = UInt16(it->second.taken & ~(1u << slot));
        if (int(reserve().size()) < gReserveBound) {
            it->second.kept = UInt16(it->second.kept | (1u << slot));
            reserve().push_back(p);
        } else {
            release(it, p);
        }
    }
    UncountMemory(kTileBytes);
}

void ReturnReserve() {
    std::lock_guard<std::mutex> g(gLock);
    trimReserve(0);
}

int ReservedTiles() {
    std::lock_guard<std::mutex> g(gLock);
    return int(reserve().size());
}

int KeepAtMost(int tiles) {
    std::lock_guard<std::mutex> g(gLock);
    const int old = gReserveBound;
    gReserveBound = tiles < 0 ? 0 : tiles;
    trimReserve(size_t(gReserveBound));
    return old;
}

int MappedBlocks() {
    std::lock_guard<std::mutex> g(gLock);
    return int(blocks().size());
}

}  // namespace TileMemory
