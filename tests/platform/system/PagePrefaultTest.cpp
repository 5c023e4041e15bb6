#include "platform/system/PagePrefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

// Fresh pages, as a large window's pixels come.
struct Mapping {
    explicit Mapping(size_t n) : bytes(n) {
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    ~Mapping() {
        if (base) munmap(base, bytes);
    }
    size_t bytes;
    std::uint8_t* base = nullptr;
};

}  // namespace

// The pages keep what they hold: zero where nothing was written, and what was written before
// the prefault began and while it ran, whatever the range's alignment and size.
TEST(PagePrefault, ThePagesKeepWhatTheyHoldAndFreshOnesStayZero) {
    constexpr size_t kBytes = size_t(3) << 20;
    const struct {
        size_t offset, length;
    } cases[] = {{0, kBytes}, {1, kBytes - 3}, {4095, 4097}, {12345, 0}, {kBytes / 2, 100}};
    // On another thread, and at once on this one.
    for (const bool now : {false, true})
        for (const auto& c : cases) {
            Mapping m(kBytes);
            ASSERT_NE(m.base, nullptr);
            // Written before: the first byte of every 64th page.
            for (size_t at = 0; at < kBytes; at += 64 * 4096)
                m.base[at] = std::uint8_t(1 + at / 4096);
            if (now) {
                PagePrefault::Now({m.base + c.offset, c.length});
                for (size_t at = kBytes - 1; at > kBytes / 2; at -= 100003) m.base[at] = 0xA5;
            } else {
                PagePrefault prefault({{m.base + c.offset, c.length}});
                // Written meanwhile, from the far end.
                for (size_t at = kBytes - 1; at > kBytes / 2; at -= 100003) m.base[at] = 0xA5;
                prefault.Wait();
                prefault.Wait();  // a second wait has nothing to wait for
            }
            for (size_t at = 0; at < kBytes; ++at) {
                std::uint8_t want = 0;
                if (at % (64 * 4096) == 0) want = std::uint8_t(1 + at / 4096);
                if (at > kBytes / 2 && (kBytes - 1 - at) % 100003 == 0) want = 0xA5;
                ASSERT_EQ(m.base[at], want)
                    << "byte " << at << ", range at " << c.offset << (now ? ", at once" : "");
            }
        }
    // No range and an empty one start nothing to wait for.
    PagePrefault none;
    none.Wait();
    PagePrefault empty(std::vector<PagePrefault::Range>{});
    empty = PagePrefault({{nullptr, 0}});
}
