#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "LumivarRIPLib/Source/Tiles/TileMemory.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PoolPoisoning.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;

// The whole 4 KB pages inside a tile that are in memory.
int ResidentPages(const UInt32* tile) {
    const auto at = reinterpret_cast<std::uintptr_t>(tile);
    const std::uintptr_t first = (at + 4095) / 4096 * 4096, end = (at + kTileBytes) / 4096 * 4096;
    std::vector<unsigned char> in((end - first) / 4096);
    if (mincore(reinterpret_cast<void*>(first), end - first, in.data()) != 0) return -1;
    return int(std::count_if(in.begin(), in.end(), [](unsigned char b) { return b & 1; }));
}

// The flags of the mapping holding `p`, from the process's own map ("" when not found).
std::string MappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' '))
            inside = from <= at && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return "";
}

struct TileMemoryTest : ::testing::TestWithParam<bool> {
    void SetUp() override {
        if (GetParam()) TestSetAllocationFailure("aligned tile block");
        // Tiles given back go straight to the system unless a test keeps a reserve.
        bound = TileMemory::KeepAtMost(0);
    }
    void TearDown() override {
        TestResetAllocationFailures();
        TestSetMemoryLimit(-1);
        TileMemory::KeepAtMost(bound);
    }
    int bound = 0;
};

// Tiles from aligned large-page blocks and from the ordinary pages taken when there are none
// must be the same: whole, apart, on cache lines, kept as written, and all memory given back.
TEST_P(TileMemoryTest, TilesAreWholeApartAndGivenBack) {
    const int blocks = TileMemory::MappedBlocks();
    const Size counted = TestAllocatedBytes();
    std::vector<UInt32*> tiles;
    for (int i = 0; i < 30; ++i) {
        UInt32* p = TileMemory::Take();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
        if (!GetParam()) {
            // Within one large page, so that a tile's rows never cross into another.
            const auto offset = reinterpret_cast<std::uintptr_t>(p) % kLargePage;
            EXPECT_LE(offset + kTileBytes, kLargePage);
        }
        std::fill(p, p + kTileElements, 0x01010101u * UInt32(i + 1));
        tiles.push_back(p);
    }
    EXPECT_EQ(TestAllocatedBytes() - counted, Size(30) * kTileBytes);
    EXPECT_GT(TileMemory::MappedBlocks(), blocks);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const UInt32 v = 0x01010101u * UInt32(i + 1);
        EXPECT_TRUE(
            std::all_of(tiles[i], tiles[i] + kTileElements, [v](UInt32 x) { return x == v; }))
            << "tile " << i;
    }
    // Given back out of order, a block's first tile last. A tile given back from a block still
    // in use has its pages back with the system.
    for (size_t i = 1; i < tiles.size(); i += 2) TileMemory::Give(tiles[i]);
    EXPECT_EQ(ResidentPages(tiles[1]), 0);
    EXPECT_GT(ResidentPages(tiles[0]), 50);
    for (size_t i = 0; i < tiles.size(); i += 2) TileMemory::Give(tiles[i]);
    EXPECT_EQ(TileMemory::MappedBlocks(), blocks);
    EXPECT_EQ(TestAllocatedBytes(), counted);
}

TEST_P(TileMemoryTest, TheMemoryLimitHoldsForTiles) {
    const int blocks = TileMemory::MappedBlocks();
    TestSetMemoryLimit(TestAllocatedBytes() + kTileBytes);
    UInt32* first = TileMemory::Take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TileMemory::Take(), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    TileMemory::Give(first);
    UInt32* again = TileMemory::Take();
    EXPECT_NE(again, nullptr);
    TileMemory::Give(again);
    EXPECT_EQ(TileMemory::MappedBlocks(), blocks);
}

// Tiles given back keep their pages in the reserve up to its bound, the rest go back at once; a
// tile taken from the reserve is zero as a fresh one is, and the reserve goes back whole.
TEST_P(TileMemoryTest, TheReserveKeepsPagesWithinItsBoundAndGivesThemBack) {
    const int blocks = TileMemory::MappedBlocks();
    const Size counted = TestAllocatedBytes();
    TileMemory::KeepAtMost(3);
    std::vector<UInt32*> tiles;
    for (int i = 0; i < 6; ++i) {
        UInt32* p = TileMemory::Take();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(std::all_of(p, p + kTileElements, [](UInt32 x) { return x == 0; }));
        std::fill(p, p + kTileElements, 0xA5A5A5A5u);
        tiles.push_back(p);
    }
    // The last tile stays taken so that the block stays mapped for the pages to be looked at.
    for (int i = 0; i < 5; ++i) TileMemory::Give(tiles[size_t(i)]);
    EXPECT_EQ(TileMemory::ReservedTiles(), 3);
    EXPECT_EQ(TestAllocatedBytes() - counted, Size(kTileBytes));
    for (int i = 0; i < 3; ++i) EXPECT_GT(ResidentPages(tiles[size_t(i)]), 50) << "kept " << i;
    for (int i = 3; i < 5; ++i) EXPECT_EQ(ResidentPages(tiles[size_t(i)]), 0) << "given " << i;
#ifdef LUMIVAR_POOL_POISONING
    EXPECT_TRUE(__asan_address_is_poisoned(tiles[0]));
#endif
    // A lower bound gives back the tiles kept longest.
    TileMemory::KeepAtMost(2);
    EXPECT_EQ(TileMemory::ReservedTiles(), 2);
    EXPECT_EQ(ResidentPages(tiles[0]), 0);
    // Taken again, the last kept first, cleared.
    for (int i = 2; i >= 1; --i) {
        UInt32* p = TileMemory::Take();
        EXPECT_EQ(p, tiles[size_t(i)]);
        EXPECT_TRUE(std::all_of(p, p + kTileElements, [](UInt32 x) { return x == 0; }));
        tiles[size_t(i)] = p;
    }
    EXPECT_EQ(TileMemory::ReservedTiles(), 0);
    EXPECT_EQ(TestAllocatedBytes() - counted, Size(3) * kTileBytes);
    TileMemory::KeepAtMost(8);
    for (int i : {1, 2, 5}) TileMemory::Give(tiles[size_t(i)]);
    EXPECT_EQ(TileMemory::ReservedTiles(), 3);
    EXPECT_GT(TileMemory::MappedBlocks(), blocks);
    TileMemory::ReturnReserve();
    EXPECT_EQ(TileMemory::ReservedTiles(), 0);
    EXPECT_EQ(TileMemory::MappedBlocks(), blocks);
    EXPECT_EQ(TestAllocatedBytes(), counted);
}

// A team of threads taking and giving tiles at once, some through the reserve and some past
// its bound straight to the system: every tile is handed out all zero (a slot given back to the
// system and taken again included), no two are handed out at once, and the count of memory and
// the blocks mapped are exact afterwards.
TEST_P(TileMemoryTest, ManyThreadsTakeAndGiveTilesAtOnce) {
    const int blocks = TileMemory::MappedBlocks();
    const Size counted = TestAllocatedBytes();
    TileMemory::KeepAtMost(6);
    constexpr int kThreads = 8, kRounds = 60, kHeld = 5;
    std::vector<int> unclear(kThreads, 0), overwritten(kThreads, 0), missing(kThreads, 0);
    std::vector<std::thread> team;
    for (int t = 0; t < kThreads; ++t) {
        team.emplace_back([&, t] {
            std::vector<std::pair<UInt32*, UInt32>> held;
            for (int r = 0; r < kRounds; ++r) {
                UInt32* p = TileMemory::Take();
                if (!p) {
                    ++missing[size_t(t)];
                    continue;
                }
                if (!std::all_of(p, p + kTileElements, [](UInt32 x) { return x == 0; }))
                    ++unclear[size_t(t)];
                const UInt32 mark = UInt32(t + 1) * 0x01000001u + UInt32(r);
                std::fill(p, p + kTileElements, mark);
                held.emplace_back(p, mark);
                if (int(held.size()) < kHeld && r < kRounds - 1) continue;
                // Each checked for another thread's writes, then given back out of order.
                for (const auto& [q, m] : held)
                    if (!std::all_of(q, q + kTileElements, [m = m](UInt32 x) { return x == m; }))
                        ++overwritten[size_t(t)];
                for (size_t i = 0; i < held.size(); i += 2) TileMemory::Give(held[i].first);
                for (size_t i = 1; i < held.size(); i += 2) TileMemory::Give(held[i].first);
                held.clear();
            }
        });
    }
    for (std::thread& th : team) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(unclear[size_t(t)], 0) << "thread " << t << ": tiles handed out not all zero";
        EXPECT_EQ(overwritten[size_t(t)], 0) << "thread " << t << ": a tile written by another";
        EXPECT_EQ(missing[size_t(t)], 0) << "thread " << t;
    }
    EXPECT_LE(TileMemory::ReservedTiles(), 6);
    EXPECT_EQ(TestAllocatedBytes(), counted);
    TileMemory::ReturnReserve();
    EXPECT_EQ(TileMemory::ReservedTiles(), 0);
    EXPECT_EQ(TileMemory::MappedBlocks(), blocks);
    EXPECT_EQ(TestAllocatedBytes(), counted);
}

#ifdef LUMIVAR_POOL_POISONING
// Past a tile's end and in a tile given back the sanitizer reports a touch, as it would for a
// heap block.
TEST_P(TileMemoryTest, OutsideATileIsPoisoned) {
    UInt32* a = TileMemory::Take();
    UInt32* b = TileMemory::Take();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(__asan_address_is_poisoned(a + kTileElements - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(a + kTileElements));
    TileMemory::Give(a);
    EXPECT_TRUE(__asan_address_is_poisoned(a));
    TileMemory::Give(b);
}
#endif

// A new aligned block ends advised for large pages, so that the system backs it with one or
// merges its ordinary pages later, whether a free large page was listed (advised before its
// pages are filled) or not (filled first); a block of ordinary pages wherever the system put
// them is not. Its tiles are zero either way.
TEST_P(TileMemoryTest, AnAlignedBlockIsAdvisedLargePages) {
    const bool large_pages = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
    for (const bool none_free : {false, true}) {
        SCOPED_TRACE(none_free ? "no free large page listed" : "as the system lists");
        if (none_free) TestSetAllocationFailure("free large page");
        // A block held first, so that the next is a growing pool's and not an empty one's.
        std::vector<UInt32*> tiles{TileMemory::Take()};
        const int blocks = TileMemory::MappedBlocks();
        while (TileMemory::MappedBlocks() == blocks && tiles.size() < 20) tiles.push_back(TileMemory::Take());
        ASSERT_NE(tiles.back(), nullptr);
        ASSERT_GT(TileMemory::MappedBlocks(), blocks);
        // The first tile of the new block, which holds every whole page of its tile.
        const std::string flags = MappingFlags(tiles.back());
        ASSERT_FALSE(flags.empty());
        EXPECT_EQ(flags.find(" hg ") != std::string::npos, large_pages && !GetParam()) << flags;
        EXPECT_EQ(tiles.back()[0], 0u);
        EXPECT_EQ(tiles.back()[kTileElements - 1], 0u);
        for (UInt32* t : tiles) TileMemory::Give(t);
    }
}

// The block of an empty pool is only mapped: a tile taken from it has no page in memory until
// it is touched, and only those touched come in; nor is the block advised for large pages, whose
// first touch would clear the whole 2 MB. Once the pool needs a second block, the first is
// advised (where it is aligned), the second made at once as before. Tiles are zero either way.
TEST_P(TileMemoryTest, AnEmptyPoolsBlockFaultsInAsTouched) {
    const bool large_pages = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
    TileMemory::ReturnReserve();
    ASSERT_EQ(TileMemory::MappedBlocks(), 0) << "tiles still held from elsewhere";
    std::vector<UInt32*> tiles{TileMemory::Take()};
    ASSERT_NE(tiles[0], nullptr);
    ASSERT_EQ(TileMemory::MappedBlocks(), 1);
    EXPECT_EQ(ResidentPages(tiles[0]), 0);
    EXPECT_EQ(MappingFlags(tiles[0]).find(" hg "), std::string::npos) << MappingFlags(tiles[0]);
    // A small picture's few rows bring in their own pages only.
    for (int row = 0; row < 8; ++row) tiles[0][row * kTileSize] = 1;
    EXPECT_LE(ResidentPages(tiles[0]), 3);
    while (TileMemory::MappedBlocks() == 1 && tiles.size() < 20)
        tiles.push_back(TileMemory::Take());
    ASSERT_NE(tiles.back(), nullptr);
    ASSERT_EQ(TileMemory::MappedBlocks(), 2);
    EXPECT_GT(ResidentPages(tiles.back()), 50);
    for (const UInt32* t : {tiles.front(), tiles.back()}) {
        const std::string flags = MappingFlags(t);
        EXPECT_EQ(flags.find(" hg ") != std::string::npos, large_pages && !GetParam()) << flags;
    }
    for (size_t i = 1; i < tiles.size(); ++i) {
        EXPECT_TRUE(
            std::all_of(tiles[i], tiles[i] + kTileElements, [](UInt32 x) { return x == 0; }))
            << "tile " << i;
        TileMemory::Give(tiles[i]);
    }
    TileMemory::Give(tiles[0]);
    EXPECT_EQ(TileMemory::MappedBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, TileMemoryTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Unaligned" : "LargePage"; });

// The defrag setting's chosen word decides whether advice before filling would compact on the
// spot; the buddy table's runs of order 9 and up, outside the DMA zone, are free large pages.
TEST(TileMemorySystemSettings, AreReadFromTheirText) {
    const struct {
        const char* defrag;
        bool compacts;
    } settings[] = {
        {"always defer defer+madvise [madvise] never\n", true},
        {"[always] defer defer+madvise madvise never\n", true},
        {"always defer [defer+madvise] madvise never\n", true},
        {"always [defer] defer+madvise madvise never\n", false},
        {"always defer defer+madvise madvise [never]\n", false},
        {"", true},
        {"always defer [defer", true},
    };
    for (const auto& c : settings)
        EXPECT_EQ(TileMemory::CompactsForAdvisedPages(c.defrag), c.compacts) << c.defrag;

    const struct {
        const char* buddyinfo;
        long free;
    } tables[] = {
        {"Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
         "Node 0, zone    DMA32   7961   7111   5585   3803   2137   1041    443    151     84    133    228 \n"
         "Node 0, zone   Normal   7381  21595  35061  17423   7131   2251    805    581    315    505     15 \n",
         133 + 2 * 228 + 505 + 2 * 15},
        {"Node 0, zone   Normal   7381  21595  35061  17423   7131   2251    805    581    315      0      0\n", 0},
        {"Node 0, zone   Normal   1 2 3", 0},
        {"Node 0, zone   Normal   0 0 0 0 0 0 0 0 0 x7 4\n", 8},
        {"Node 0, zone   Normal   0 0 0 0 0 0 0 0 0 99999999999999999999999 0\n", 0},
        {"", 0},
        {"garbage\nNode 1, zone Movable 0 0 0 0 0 0 0 0 0 2 1", 4},
    };
    for (const auto& c : tables) EXPECT_EQ(TileMemory::FreeLargePages(c.buddyinfo), c.free) << c.buddyinfo;
}

// A tile the pool makes has its pixels from there; without memory it has none.
TEST(TileMemoryPool, ATileHasPixelsOnlyWhenThereIsMemory) {
    {
        ITile t;
        EXPECT_NE(t.RGetData(), nullptr);
    }
    TestSetMemoryLimit(TestAllocatedBytes());
    {
        ITile t;
        EXPECT_EQ(t.RGetData(), nullptr);
    }
    TestSetMemoryLimit(-1);
}

}  // namespace
