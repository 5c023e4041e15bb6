#include "LumivarRIPLib/Source/Tiles/TileMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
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
    // Faulted as touched, its large-page advice left for when the pool outgrows it.
    bool advise_later = false;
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
// The other stores of kept pages, emptied with the reserve.
std::vector<void (*)()>& alsoReturned() {
    static auto* v = new std::vector<void (*)()>;
    return *v;
}
// Slots neither taken nor kept.
int gFreeSlots = 0;
// Blocks whose large-page advice is left for later.
int gAdviseLater = 0;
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
    return base;
}

// A small system file read whole into `buf` (empty when it cannot be read).
std::string_view readSystemFile(const char* path, char* buf, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    size_t got = 0;
    for (ssize_t n; got < size && (n = ::read(fd, buf + got, size - got)) > 0;) got += size_t(n);
    ::close(fd);
    return {buf, got};
}

// Whether the system compacts memory on the spot for a large page the program asked for; read
// once, as it changes only by hand. Where it cannot be read it is taken to compact.
bool adviceCompactsOnTheSpot() {
    static const bool compacts = [] {
        char buf[256];
        return TileMemory::CompactsForAdvisedPages(
            readSystemFile("/sys/kernel/mm/transparent_hugepage/defrag", buf, sizeof buf));
    }();
    return compacts;
}

struct NewBlock {
    char* base = nullptr;
    bool advise_later = false;
};

// A new block's pages, outside the lock: mapping and faulting in 2 MB is the slowest thing the
// pool does, and a team of threads taking tiles at once would otherwise wait on it in turn.
//
// The block of a pool that has none (the program's start, a small picture, the first tile after
// the idle return) is only mapped: a few tiles, often a few rows of one, are all that is asked
// of it, and a whole large page made and cleared for them costs the system up to 5 ms where a
// fresh one must first be backed. Its pages fault in as they are touched; once the pool needs a
// second block the first is advised for large pages, for the system to merge it later.
NewBlock mapBlock(bool first) {
    char* base = AllocationRefused("aligned tile block") ? nullptr : mapAligned();
    const bool aligned = base != nullptr;
    if (!base) base = mapPages(kLargePage);
    if (!base) return {};
    if (first) {
        // Where the system gives large pages unasked, it is asked not to, until then.
        if (aligned) madvise(base, kLargePage, MADV_NOHUGEPAGE);
        poisonPoolBytes(base, kLargePage);
        return {base, aligned};
    }
    // Advice only: without large pages the block is ordinary pages. Asked before the pages are
    // filled, a large page that is not free makes the system compact memory there and then (4 to
    // 5 ms a block, against under 1 ms for ordinary pages); so unless one is free, the block is
    // filled with ordinary pages and advised afterwards, for the system to merge them later.
    const bool large_first =
        aligned && (!adviceCompactsOnTheSpot() || [] {
            if (AllocationRefused("free large page")) return false;
            char buf[2048];
            return TileMemory::FreeLargePages(readSystemFile("/proc/buddyinfo", buf, sizeof buf)) > 0;
        }());
    if (large_first) madvise(base, kLargePage, MADV_HUGEPAGE);
    // The block's pages at once rather than a fault for each on first touch (advice: an older
    // system without it faults them in as they are touched).
    madvise(base, kLargePage, MADV_POPULATE_WRITE);
    if (aligned && !large_first) madvise(base, kLargePage, MADV_HUGEPAGE);
    poisonPoolBytes(base, kLargePage);
    return {base, false};
}

std::map<char*, Block>::iterator blockOf(char* p) { return std::prev(blocks().upper_bound(p)); }

int slotOf(std::map<char*, Block>::iterator it, char* p) {
    return int(size_t(p - it->first) / kStride);
}

// A tile's pages back to the system, outside the lock while its slot is still marked taken, so
// that no one is handed it before it is clear. Tiles do not lie on page bounds: the parts of the
// two pages a tile shares with its neighbours are cleared by hand, the whole pages given back
// (a large page becomes small ones until it is put together again), so that the slot's next
// tile is all zero as a fresh one is.
void clearForSystem(char* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (at + kPage - 1) / kPage * kPage;
    const std::uintptr_t end = (at + kTileBytes) / kPage * kPage;
    unpoisonPoolBytes(p, kTileBytes);
    std::memset(p, 0, size_t(first - at));
    std::memset(reinterpret_cast<char*>(end), 0, size_t(at + kTileBytes - end));
    madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    poisonPoolBytes(p, kTileBytes);
}

// Tiles cleared for the system are no longer taken; blocks left with nothing taken or kept are
// unmapped once the lock is let go.
void finishRelease(const std::vector<char*>& leaving) {
    if (leaving.empty()) return;
    std::vector<char*> unmap;
    {
        std::lock_guard<std::mutex> g(gLock);
        for (char* p : leaving) {
            auto it = blockOf(p);
            it->second.taken = UInt16(it->second.taken & ~(1u << slotOf(it, p)));
            ++gFreeSlots;
            if (it->second.taken == 0 && it->second.kept == 0) {
                if (it->second.advise_later) --gAdviseLater;
                unmap.push_back(it->first);
                blocks().erase(it);
                gFreeSlots -= kSlots;
            }
        }
    }
    for (char* base : unmap) {
        unpoisonPoolBytes(base, kLargePage);
        munmap(base, kLargePage);
    }
}

void release(const std::vector<char*>& leaving) {
    for (char* p : leaving) clearForSystem(p);
    finishRelease(leaving);
}

// Under the lock: the reserve brought down to at most `tiles`, the longest kept first; the
// tiles it drops are marked taken and listed for release.
std::vector<char*> trimReserve(size_t tiles) {
    std::vector<char*>& r = reserve();
    if (r.size() <= tiles) return {};
    const size_t drop = r.size() - tiles;
    std::vector<char*> leaving(r.begin(), r.begin() + std::ptrdiff_t(drop));
    for (char* p : leaving) {
        auto it = blockOf(p);
        const unsigned bit = 1u << slotOf(it, p);
        it->second.kept = UInt16(it->second.kept & ~bit);
        it->second.taken = UInt16(it->second.taken | bit);
    }
    r.erase(r.begin(), r.begin() + std::ptrdiff_t(drop));
    return leaving;
}

// Under the lock: a slot of a block with one free, or null when no block has one.
char* takeFreeSlot() {
    if (gFreeSlots == 0) return nullptr;
    const auto used = [](const Block& b) { return unsigned(b.taken | b.kept); };
    auto it = blocks().begin();
    while (used(it->second) == (1u << kSlots) - 1) ++it;
    int slot = 0;
    while (used(it->second) & (1u << slot)) ++slot;
    it->second.taken = UInt16(it->second.taken | (1u << slot));
    --gFreeSlots;
    return it->first + size_t(slot) * kStride;
}

}  // namespace

namespace TileMemory {

UInt32* Take() {
    if (!CountMemory(kTileBytes)) return nullptr;
    char* p = nullptr;
    bool kept = false, first = false;
    {
        std::lock_guard<std::mutex> g(gLock);
        std::vector<char*>& r = reserve();
        if (!r.empty()) {
            // The tile given back last, its pages likely still in the caches.
            p = r.back();
            r.pop_back();
            auto it = blockOf(p);
            const unsigned bit = 1u << slotOf(it, p);
            it->second.kept = UInt16(it->second.kept & ~bit);
            it->second.taken = UInt16(it->second.taken | bit);
            kept = true;
        } else {
            p = takeFreeSlot();
            first = !p && blocks().empty();
        }
    }
    if (!p) {
        const NewBlock made = mapBlock(first);
        if (!made.base) {
            UncountMemory(kTileBytes);
            return nullptr;
        }
        // The new block's first slot is this tile's; the rest are free to all.
        std::lock_guard<std::mutex> g(gLock);
        // Under the lock, as a block leaves the map before it is unmapped.
        if (!first && gAdviseLater > 0) {
            for (auto& [at, block] : blocks()) {
                if (!block.advise_later) continue;
                madvise(at, kLargePage, MADV_HUGEPAGE);
                block.advise_later = false;
                --gAdviseLater;
            }
        }
        blocks().emplace(made.base, Block{1, 0, made.advise_later});
        if (made.advise_later) ++gAdviseLater;
        gFreeSlots += kSlots - 1;
        p = made.base;
    }
    unpoisonPoolBytes(p, kTileBytes);
    // A kept tile is cleared as the system clears fresh pages: callers may count on zeroes.
    if (kept) std::memset(p, 0, kTileBytes);
    return reinterpret_cast<UInt32*>(p);
}

void Give(UInt32* pixels) {
    if (!pixels) return;
    auto* p = reinterpret_cast<char*>(pixels);
    bool keep = false;
    {
        std::lock_guard<std::mutex> g(gLock);
        if (int(reserve().size()) < gReserveBound) {
            auto it = blockOf(p);
            const unsigned bit = 1u << slotOf(it, p);
            poisonPoolBytes(p, kTileBytes);
            it->second.taken = UInt16(it->second.taken & ~bit);
            it->second.kept = UInt16(it->second.kept | bit);
            reserve().push_back(p);
            keep = true;
        }
    }
    // Past the bound the slot stays taken until its pages are back with the system.
    if (!keep) release({p});
    UncountMemory(kTileBytes);
}

void ReturnReserve() {
    std::vector<char*> leaving;
    std::vector<void (*)()> others;
    {
        std::lock_guard<std::mutex> g(gLock);
        leaving = trimReserve(0);
        others = alsoReturned();
    }
    release(leaving);
    for (void (*give_back)() : others) give_back();
}

void AlsoReturn(void (*give_back)()) {
    std::lock_guard<std::mutex> g(gLock);
    std::vector<void (*)()>& v = alsoReturned();
    if (give_back && std::find(v.begin(), v.end(), give_back) == v.end()) v.push_back(give_back);
}

int ReservedTiles() {
    std::lock_guard<std::mutex> g(gLock);
    return int(reserve().size());
}

int KeepAtMost(int tiles) {
    std::vector<char*> leaving;
    int old = 0;
    {
        std::lock_guard<std::mutex> g(gLock);
        old = gReserveBound;
        gReserveBound = tiles < 0 ? 0 : tiles;
        leaving = trimReserve(size_t(gReserveBound));
    }
    release(leaving);
    return old;
}

int MappedBlocks() {
    std::lock_guard<std::mutex> g(gLock);
    return int(blocks().size());
}

bool CompactsForAdvisedPages(std::string_view defrag) {
    const size_t open = defrag.find('['), close = defrag.find(']', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return true;
    const std::string_view chosen = defrag.substr(open + 1, close - open - 1);
    return chosen != "defer" && chosen != "never";
}

long FreeLargePages(std::string_view buddyinfo) {
    long pages = 0;
    while (!buddyinfo.empty()) {
        const size_t eol = std::min(buddyinfo.find('\n'), buddyinfo.size());
        std::string_view line = buddyinfo.substr(0, eol);
        buddyinfo.remove_prefix(std::min(eol + 1, buddyinfo.size()));
        // "Node 0, zone   Normal   n0 n1 ... n10": free runs of 2^order pages. The DMA zone is
        // kept for devices and not handed to ordinary pages.
        const size_t zone = line.find("zone");
        if (zone == std::string_view::npos) continue;
        line.remove_prefix(zone + 4);
        const auto word = [&line]() {
            const size_t from = line.find_first_not_of(' ');
            if (from == std::string_view::npos) return std::string_view{};
            const size_t to = std::min(line.find(' ', from), line.size());
            const std::string_view w = line.substr(from, to - from);
            line.remove_prefix(to);
            return w;
        };
        if (word() == "DMA") continue;
        int order = 0;
        for (std::string_view w = word(); !w.empty(); w = word(), ++order) {
            long n = 0;
            for (char c : w) {
                if (c < '0' || c > '9' || n > (1L << 40)) {
                    n = 0;
                    break;
                }
                n = n * 10 + (c - '0');
            }
            // A large page is order 9 (512 pages); a larger run holds several.
            if (order >= 9 && order < 20) pages += n << (order - 9);
        }
    }
    return pages;
}

}  // namespace TileMemory
