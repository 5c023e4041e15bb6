#include "platform/system/PagePrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace {

// Asked for a piece at a time: the address space's lock is held for one piece only, so a
// mapping the other thread makes meanwhile waits for no more than that.
constexpr std::uintptr_t kPiece = 256 * 1024;

void PopulateRange(const PagePrefault::Range& r) {
#ifdef MADV_POPULATE_WRITE
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    const std::uintptr_t mask = ~std::uintptr_t(page - 1);
    const auto begin = reinterpret_cast<std::uintptr_t>(r.begin);
    // Whole pages inside the range only: the pages it shares with its neighbours are theirs.
    const std::uintptr_t first = (begin + std::uintptr_t(page) - 1) & mask;
    const std::uintptr_t end = (begin + r.bytes) & mask;
    for (std::uintptr_t at = first; at < end; at += kPiece) {
        const std::uintptr_t bytes = end - at < kPiece ? end - at : kPiece;
        if (madvise(reinterpret_cast<void*>(at), bytes, MADV_POPULATE_WRITE) != 0) break;
    }
#else
    (void)r;
#endif
}

void Populate(const std::vector<PagePrefault::Range>& ranges) {
    for (const PagePrefault::Range& r : ranges) PopulateRange(r);
}

}  // namespace

PagePrefault::PagePrefault(std::vector<Range> ranges) {
#ifdef MADV_POPULATE_WRITE
    try {
        thread_ = std::thread(Populate, std::move(ranges));
    } catch (const std::system_error&) {
        // No thread: the pages fault in where they are first written.
    }
#else
    (void)ranges;
#endif
}

void PagePrefault::Now(Range range) { PopulateRange(range); }

PagePrefault& PagePrefault::operator=(PagePrefault&& other) noexcept {
    if (this != &other) {
        Wait();
        thread_ = std::move(other.thread_);
    }
    return *this;
}
