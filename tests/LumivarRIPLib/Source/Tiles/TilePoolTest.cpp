/*
 * Checks how the tile pool sizes itself, hands out tiles and writes them back. The size tests use
 * no fixture, so the one that needs a live manager builds and finalizes it itself; the others
 * share the fixture's pool and create picture databases on it. Loading a database entry draws a
 * tile from the pool, so tests steer eviction by the order of their loads, locks and grabs, then
 * read the result from tile pointers, entry state and pool counts.
 */
#include <gtest/gtest.h>

#include "../TileStoreFixture.h"

using TilePool = TileStoreTest;

TEST(TilePoolSize, FollowsPhysicalMemoryAndPercent) {
    struct Case {
        UInt64 ram;
        UInt32 percent;
        UInt32 tiles;
    };
    const UInt64 MiB = 1 << 20;
    // The rows also pin the limits: 256 MiB at 1 percent gives 8 tiles, where scaling 218 down
    // from 75 percent would give about 3, and 150 percent gives 9319, not one and a half times
    // 8445. Zero bytes yields the same 54 tiles as 128 MiB.
    for (Case c : {Case{1024 * MiB, 75, 2838}, Case{256 * MiB, 75, 218}, Case{128 * MiB, 75, 54},
                   Case{2147483647, 75, 6333}, Case{2147483647, 100, 8445},
                   Case{2147483647, 150, 9319}, Case{256 * MiB, 1, 8}, Case{0, 75, 54}}) {
        EXPECT_EQ(ITileManager::ComputeMaximumTiles(c.ram, c.percent), c.tiles)
            << c.ram << " bytes at " << c.percent << "%";
    }
}

// Machines with 4 GiB or more once wrapped to a tiny pool.
TEST(TilePoolSize, LargeMachinesGetTheLargestPoolTheFormulaGives) {
    const UInt64 GiB = 1ull << 30;
    // Cut to 32 bits, these sizes would read as 0, 100 MiB, 0 and 0.
    for (UInt64 ram : {4 * GiB, 4 * GiB + 100 * (1 << 20), 64 * GiB, 1024 * GiB})
        EXPECT_EQ(ITileManager::ComputeMaximumTiles(ram, 75), 6333u) << ram;
    // The size must be set before the manager is finalized and built anew, as the pool under test
    // has to start out with it.
    TestSetPhysicalMemorySize(long(16 * GiB));
    ITileManager::finalize();
    ASSERT_TRUE(ITileManager::instance()->init_tiles());
    EXPECT_EQ(ITileManager::instance()->GetMaxTiles(), 6333u);
    ITileManager::finalize();
    TestSetPhysicalMemorySize(-1);
}

TEST_F(TilePool, GrowsToItsMaximumThenReusesTheLeastRecentlyUsed) {
    ASSERT_EQ(pool->GetMaxTiles(), 8u);
    // This makes 4 x 4 entries for 8 tiles, so half of the picture cannot be resident. Entry index
    // is column + 4 * row.
    IPictureDatabase* db = Make(240 * 4, 240 * 4);
    ITile* tiles[8];
    for (int i = 0; i < 8; ++i) {
        tiles[i] = db->load_tile(short(i % 4), short(i / 4), true, false);
        ASSERT_NE(tiles[i], nullptr);
        tiles[i]->RGetData()[0] = UInt32(i);  // not uniform: eviction must write it
    }
    EXPECT_EQ(pool->get_n_tiles(), 8);
    // Touch tile 0 again: tile 1 is now the least recently used.
    db->load_tile(0, 0, false, false);
    ITile* t = db->load_tile(0, 2, true, false);
    EXPECT_EQ(t, tiles[1]);
    EXPECT_EQ(pool->get_n_tiles(), 8);
    // The evicted entry loses its tile but now owns a paging slot, from which its data is read
    // back below.
    EXPECT_EQ(db->GetTileControl(1)->GetTile(), nullptr);
    EXPECT_TRUE(db->GetTileControl(1)->GetFlag(ITileControl::kSlot));
    EXPECT_EQ(db->GetTileControl(0)->GetTile(), tiles[0]);
    // Then 2, 3, ... in the order they were used.
    EXPECT_EQ(db->load_tile(1, 2, true, false), tiles[2]);
    EXPECT_EQ(db->load_tile(2, 2, true, false), tiles[3]);
    EXPECT_EQ(db->load_tile(1, 0, false, false)->RGetData()[0], 1u);  // paged back in
}

// Stamps beyond 31 bits once stopped qualifying, and a full pool then gave no tile at all.
TEST_F(TilePool, EvictionKeepsWorkingAfterBillionsOfUses) {
    // Starting 8 below 2^32 makes the stamps cross the 32-bit limit while the pool fills and
    // evicts.
    ITile::LRU.store(0xFFFFFFF8ull);
    IPictureDatabase* db = Make(240 * 4, 240 * 4);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(db->load_tile(short(i % 4), short(i / 4), true, false), nullptr);
    ITile* oldest = db->GetTileControl(0)->GetTile();
    EXPECT_GT(oldest->GetLRU(), 0xFFFFFFFFull - 0x100);
    // Column 0, row 3 is entry 12, whose stamp is read next.
    EXPECT_EQ(db->load_tile(0, 3, true, false), oldest);
    EXPECT_GT(db->GetTileControl(12)->GetTile()->GetLRU(), 0xFFFFFFFFull);
}

TEST_F(TilePool, LockedTilesAreNeverTaken) {
    IPictureDatabase* db = Make(240 * 4, 240 * 4);
    ITile* grabbed = pool->grab_tile();
    ASSERT_NE(grabbed, nullptr);
    EXPECT_TRUE(grabbed->GetFlag(ITile::kLocked | ITile::kGrabbed));
    std::vector<ITile*> locked;
    // Seven locked tiles and the grabbed one use up all 8, leaving nothing to evict and no room to
    // grow.
    for (int i = 0; i < 7; ++i) {
        ITile* t = db->load_tile(short(i % 4), short(i / 4), false, false);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t, grabbed);
        t->Lock();
        locked.push_back(t);
    }
    EXPECT_EQ(pool->locked_tiles(), 8);
    EXPECT_EQ(db->load_tile(3, 3, false, false), nullptr);
    EXPECT_EQ(pool->get_free_tile(kGetAnyTile, 0), nullptr);
    // With one tile unlocked there is a single candidate, so the entry refused above must now
    // receive exactly that tile.
    locked[3]->Unlock();
    EXPECT_EQ(db->load_tile(3, 3, false, false), locked[3]);
    for (ITile* t : locked) t->Unlock();
    pool->ungrab_tile(grabbed);
    // Ungrabbed: at the front with stamp 0, so the very next request gets it.
    EXPECT_EQ(pool->FirstTile(), grabbed);
    EXPECT_EQ(grabbed->GetLRU(), 0u);
    EXPECT_EQ(pool->get_free_tile(kGetAnyTile, 0), grabbed);
}

// A reset tile is handed out before the pool grows, wherever it lies in the list; grabbed
// tiles never count as reset ones.
TEST_F(TilePool, ResetTilesAreTakenBeforeThePoolGrows) {
    IPictureDatabase* db = Make(240 * 4, 240);
    ITile* spare = pool->get_free_tile(kGetAnyTile, 0);
    ASSERT_NE(spare, nullptr);
    // Asking twice returns the same tile: a request alone does not claim it, and it counts as
    // reset until an entry loads into it.
    EXPECT_EQ(pool->get_free_tile(kGetAnyTile, 0), spare);
    EXPECT_EQ(db->load_tile(0, 0, true, false), spare);
    EXPECT_EQ(pool->get_n_tiles(), 1);
    ITile* grabbed = pool->grab_tile();
    ASSERT_NE(grabbed, nullptr);
    // The grabbed tile is not eligible, so the pool grows to three: spare, grabbed and second.
    ITile* second = db->load_tile(1, 0, true, false);
    EXPECT_NE(second, grabbed);
    EXPECT_EQ(pool->get_n_tiles(), 3);
    pool->ungrab_tile(grabbed);
    EXPECT_EQ(db->load_tile(2, 0, true, false), grabbed);
    db->free_database();
    // Counted after the database is freed, so the three loads that follow must be served by reset
    // tiles alone; the fourth finds none left and adds one.
    const short n = pool->get_n_tiles();
    for (short c = 0; c < 3; ++c) ASSERT_NE(db->load_tile(c, 0, true, false), nullptr);
    EXPECT_EQ(pool->get_n_tiles(), n);
    ASSERT_NE(db->load_tile(3, 0, true, false), nullptr);
    EXPECT_EQ(pool->get_n_tiles(), n + 1);
}

TEST_F(TilePool, ConstantRequestsTakeOnlyATileOfThatValueAndNeverGrow) {
    EXPECT_EQ(pool->get_free_tile(kGetConstantTile, 3), nullptr);
    EXPECT_EQ(pool->get_n_tiles(), 0);
    IPictureDatabase* threes = Make(240, 240, 3);
    IPictureDatabase* fours = Make(240, 240, 4);
    // The tile holding 4 is loaded first and is therefore the older one. A choice by age alone
    // would return it for the request for 3.
    ITile* four = fours->load_tile(0, 0, false, false);
    ITile* three = threes->load_tile(0, 0, false, false);
    ASSERT_NE(three, four);
    EXPECT_EQ(pool->get_free_tile(kGetConstantTile, 3), three);
    // Handing out the tile detaches it from its entry, and it no longer answers for the value 3.
    EXPECT_EQ(threes->GetTileControl(0)->GetTile(), nullptr);
    EXPECT_EQ(pool->get_free_tile(kGetConstantTile, 3), nullptr);
    EXPECT_EQ(pool->get_n_tiles(), 2);
}

TEST_F(TilePool, FreeingMemory) {
    EXPECT_TRUE(pool->memory_prep(1ull << 40));  // owns no tile yet
    EXPECT_EQ(pool->free_mem(1), 0);
    IPictureDatabase* db = Make(240 * 2, 240);
    db->load_tile(0, 0, false, false);
    EXPECT_EQ(pool->free_mem(1), 0);  // the last tile stays
    db->load_tile(1, 0, true, false);
    // Memory is released in whole tiles, so a request for one byte frees a full unit.
    EXPECT_EQ(pool->free_mem(1), kTileMemoryUnit);
    EXPECT_EQ(pool->get_n_tiles(), 1);
    EXPECT_EQ(pool->free_mem(-5), -5);
    EXPECT_TRUE(pool->memory_prep(0));
    // One of 8 tiles is in use, which leaves 7 units free; 9 units would exceed the entire pool.
    EXPECT_EQ(pool->GetFreeMem(), UInt64(7) * kTileMemoryUnit);
    EXPECT_TRUE(pool->memory_prep(UInt64(7) * kTileMemoryUnit));
    EXPECT_FALSE(pool->memory_prep(UInt64(9) * kTileMemoryUnit));
}

TEST_F(TilePool, LoweringThePercentShrinksThePoolAtOnce) {
    UsePool(14);  // 40 tiles
    ASSERT_EQ(pool->GetMaxTiles(), 40u);
    IPictureDatabase* db = Make(240 * 6, 240 * 6);
    // All 36 tiles fit under the limit of 40, so nothing has been evicted before the percentage
    // drops.
    FillPattern(db, 240 * 6, 240 * 6);
    EXPECT_EQ(pool->get_n_tiles(), 36);
    // Going from 36 tiles to 8 discards 28 that hold data; the pattern check proves that their
    // contents survive.
    pool->SetPhysicalMemoryUsage(1);
    EXPECT_EQ(pool->get_n_tiles(), 8);
    EXPECT_EQ(CheckPattern(db, 240 * 6, 240 * 6), 0);
}

TEST_F(TilePool, ReservingPagesPreparesResetTilesAtTheBack) {
    UsePool(14);
    pool->virtual_reserve_pages(1);
    EXPECT_EQ(pool->get_n_tiles(), 0);
    pool->virtual_reserve_pages(20);
    EXPECT_EQ(pool->get_n_tiles(), 20);
    EXPECT_EQ(pool->free_tiles(), 20);
    // With 20 tiles, reserving 15 leaves 8 in hand: 12 are prepared.
    IPictureDatabase* db = Make(240 * 5, 240 * 4);
    // These loads put all 20 prepared tiles to use, so the next reservation starts with none free.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(db->load_tile(short(i % 5), short(i / 5), true, false), nullptr);
    EXPECT_EQ(pool->free_tiles(), 0);
    pool->virtual_reserve_pages(15);
    EXPECT_EQ(pool->free_tiles(), 12);
}

TEST_F(TilePool, WritingAheadWritesTheOldestDirtyTile) {
    IPictureDatabase* db = Make(240 * 2, 240);
    EXPECT_FALSE(pool->write_dirty_buffer());  // no paging file yet
    // Loading a before b makes a the older tile, and thus the first to be written.
    ITile* a = db->load_tile(0, 0, true, false);
    ITile* b = db->load_tile(1, 0, true, false);
    a->RGetData()[5] = 1;
    b->RGetData()[5] = 2;
    ASSERT_TRUE(pool->open_temp_file(false));
    EXPECT_TRUE(pool->write_dirty_buffer());
    EXPECT_FALSE(a->GetFlag(ITile::kDirty));
    EXPECT_TRUE(b->GetFlag(ITile::kDirty));
    // The first slot handed out lies one tile length into the paging file, not at address 0.
    EXPECT_EQ(db->GetTileControl(0)->GetDiskAddr(), UInt64(kTileBytes));
    // Each call writes a single tile: this one takes b, and the next reports false because nothing
    // dirty remains.
    EXPECT_TRUE(pool->write_dirty_buffer());
    EXPECT_FALSE(pool->write_dirty_buffer());
}
