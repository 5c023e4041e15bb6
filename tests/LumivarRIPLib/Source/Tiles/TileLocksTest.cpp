/*
 * Checks that the count of lock-order violations rises when sections are taken in a wrong order
 * and stays put during real paging. The first test nests guards by hand; the second drives the
 * fixture's tile store through operations that take the sections themselves. The count is not
 * reset here, so each test compares it with the value it found at its start.
 */
#include <gtest/gtest.h>

#include "../TileStoreFixture.h"
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"

using TileLocks::Guard;

TEST(TileLocks, AnOrderAgainstTheRulesIsCounted) {
    const UInt32 before = TileLocks::OrderViolations();
    {
        Guard top(TileLocks::topLevelLockForTileLoad);
        Guard opm(TileLocks::GetTileOPMSafe);
        Guard pool(TileLocks::tilesPool);
        Guard file(TileLocks::gWorkingFile);
        EXPECT_EQ(TileLocks::HeldByThisThread(), 0x1Bu);
    }
    {
        Guard top(TileLocks::topLevelLockForTileLoad);
        Guard loading(TileLocks::tilesLoading);
        Guard file(TileLocks::gWorkingFile);
    }
    EXPECT_EQ(TileLocks::OrderViolations(), before);
    {
        // The reverse of the first nesting, where tilesPool was taken before gWorkingFile.
        Guard file(TileLocks::gWorkingFile);
        Guard pool(TileLocks::tilesPool);
    }
    EXPECT_EQ(TileLocks::OrderViolations(), before + 1);
    {
        Guard loading(TileLocks::tilesLoading);
        Guard pool(TileLocks::tilesPool);
    }
    EXPECT_EQ(TileLocks::OrderViolations(), before + 2);
    EXPECT_EQ(TileLocks::HeldByThisThread(), 0u);
}

using TileLockOrder = TileStoreTest;

// Paging with writes, reads, a full disk, the host's clean-up and whole-database operations
// keeps to the orders.
TEST_F(TileLockOrder, PagingTakesTheSectionsOnlyInTheirOrders) {
    const UInt32 before = TileLocks::OrderViolations();
    TestSetPagingFileLimit(6 * kTileBytes);
    // Sixteen tiles, while the pool's 8 and the paging file's 6 hold only 14 together.
    IPictureDatabase* db = Make(240 * 4, 240 * 4);
    FillPattern(db, 240 * 4, 240 * 4);
    CheckPattern(db, 240 * 4, 240 * 4);
    // 240 by 240 pixels off the tile grid, so the rectangle overlaps four tiles.
    Rect r = {100, 100, 340, 340};
    db->load_unaligned_tile(&r, true);
    db->resize_database(0, 0, 1, 0);
    pool->write_dirty_buffer();
    pool->free_mem(3 * kTileMemoryUnit);
    db->free_database();
    EXPECT_EQ(TileLocks::OrderViolations(), before);
    EXPECT_EQ(TileLocks::HeldByThisThread(), 0u);
}
