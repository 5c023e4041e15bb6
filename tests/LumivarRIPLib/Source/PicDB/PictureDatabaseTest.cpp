/*
 * Checks how a picture database divides a picture into 240 by 240 tiles and moves each between a
 * constant entry, a resident tile and a slot in the temporary file. The fixture's Make builds a
 * database from width, height and a constant, and load_tile then takes tile column, tile row and
 * whether the tile will be written. Databases made in one test draw on the same pool, so loading
 * through one can take a tile from another. Several checks therefore depend on the order of loads.
 * GetPixel takes the row first, unlike load_tile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../TileStoreFixture.h"

using PictureDatabase = TileStoreTest;

// The tile count is the size divided by 240, rounded up. For 32700 the rounding passes through
// 32700 + 239 = 32939, which no longer fits a short, so the sum must be made in a wider type to
// give 137. A zero width gives no columns, yet the database still counts as valid.
TEST_F(PictureDatabase, GridSizeIsComputedInFullWidth) {
    struct Case {
        short w, h;
        short xTiles, yTiles;
    };
    for (Case c : {Case{1, 1, 1, 1}, Case{240, 480, 1, 2}, Case{241, 240, 2, 1}, Case{0, 5, 0, 1},
                   Case{32767, 32767, 137, 137}, Case{32700, 1, 137, 1}}) {
        IPictureDatabase* db = Make(c.w, c.h, 7);
        ASSERT_TRUE(db->IsValid()) << c.w << "x" << c.h;
        EXPECT_EQ(db->GetXTiles(), c.xTiles) << c.w;
        EXPECT_EQ(db->GetYTiles(), c.yTiles) << c.h;
    }
}

TEST_F(PictureDatabase, NegativeSizesAreRefused) {
    EXPECT_FALSE(Make(-1, 10)->IsValid());
    EXPECT_FALSE(Make(10, -240)->IsValid());
    EXPECT_EQ(Make(-1, 10)->load_tile(0, 0, false, false), nullptr);
}

TEST_F(PictureDatabase, NoMemoryForTheEntriesLeavesItInvalid) {
    // Setting the limit to what is already allocated makes the next allocation fail, here the one
    // for the 10 by 10 entries. The limit is lifted with -1 before the checks, so they see the
    // state left by the failure and not a fresh one.
    TestSetMemoryLimit(TestAllocatedBytes());
    IPictureDatabase* db = Make(2400, 2400);
    TestSetMemoryLimit(-1);
    EXPECT_FALSE(db->IsValid());
    EXPECT_EQ(db->load_tile(0, 0, true, false), nullptr);
    EXPECT_EQ(db->load_unaligned_tile(nullptr, false), nullptr);
}

TEST_F(PictureDatabase, ValueRangeDefaultsByType) {
    // A range of 0 to 0 asks for the default of the type: types 2 and 3 get a full symmetric
    // range, while 0 and 5 keep the zeros. A range given explicitly, such as 0 to 255, is kept.
    auto range = [&](tile_data_type type, double lo, double hi) {
        auto* db = new IPictureDatabase();
        db->new_database(10, 10, 0, type, lo, hi);
        dbs.push_back(db);
        return std::pair(db->GetMinVal(), db->GetMaxVal());
    };
    EXPECT_EQ(range(2, 0, 0), std::pair(-2147483647.0, 2147483647.0));
    EXPECT_EQ(range(2, 0, 255), std::pair(0.0, 255.0));
    EXPECT_EQ(range(3, 0, 0), std::pair(-3.4028234663852886e+38, 3.4028234663852886e+38));
    EXPECT_EQ(range(0, 0, 0), std::pair(0.0, 0.0));
    EXPECT_EQ(range(5, 0, 0), std::pair(0.0, 0.0));
}

TEST_F(PictureDatabase, StartsAsConstantEntriesWithoutSlots) {
    IPictureDatabase* db = Make(500, 300, 0xFF000000);
    for (int i = 0; i < db->GetEntryCount(); ++i) {
        ITileControl* e = db->GetTileControl(i);
        EXPECT_EQ(e->GetFlags(), ITileControl::kConstant);
        EXPECT_EQ(e->GetConstValue(), 0xFF000000u);
        EXPECT_EQ(e->GetDiskAddr(), 0u);
        EXPECT_EQ(e->GetTile(), nullptr);
    }
    // Row 299, column 499 is the last pixel of the picture and lies in the last of the 3 by 2
    // entries. It is answered from the constant, with no tile resident.
    EXPECT_EQ(db->GetPixel(299, 499), 0xFF000000u);
}

TEST_F(PictureDatabase, LoadingAConstantTile) {
    IPictureDatabase* db = Make(480, 240, 0x12345678);
    ITile* t = db->load_tile(0, 0, false, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFlags(), ITile::kConstant);
    for (int i = 0; i < kTileElements; ++i) ASSERT_EQ(t->RGetData()[i], 0x12345678u) << i;
    // Loading for reading makes the pixels but leaves the entry constant, so the tile can be
    // dropped without being written out.
    EXPECT_TRUE(db->GetTileControl(0)->IsConstant());
    EXPECT_EQ(t->GetControl(), db->GetTileControl(0));
    EXPECT_EQ(t->GetPdb(), db);
    Rect r = t->GetRect();
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 240);

    // Loading for writing ends the constant state at once, before any pixel changes. The tile is
    // still filled with the constant first, up to its last element 57599, so that pixels the
    // caller leaves alone keep their value.
    ITile* d = db->load_tile(1, 0, true, false);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(db->GetTileControl(1)->IsConstant());
    EXPECT_TRUE(d->GetFlag(ITile::kDirty));
    EXPECT_EQ(d->RGetData()[57599], 0x12345678u);
    EXPECT_EQ(d->GetRect().left, 240);
}

TEST_F(PictureDatabase, LoadingOutsideTheGridIsRefused) {
    IPictureDatabase* db = Make(480, 480);
    EXPECT_EQ(db->load_tile(-1, 0, false, false), nullptr);
    EXPECT_EQ(db->load_tile(2, 0, false, false), nullptr);
    EXPECT_EQ(db->load_tile(0, 2, false, false), nullptr);
    EXPECT_EQ(db->GetLoadTile(0, 2, false, nullptr), nullptr);
}

TEST_F(PictureDatabase, ConstantReadsShareATileThatHoldsTheirValue) {
    IPictureDatabase* a = Make(240, 240, 5);
    IPictureDatabase* b = Make(240, 240, 5);
    ITile* ta = a->load_tile(0, 0, false, false);
    // The second read must not enlarge the pool. The tile moves from one database to the other,
    // and the first entry, still constant, simply loses its resident tile.
    const short before = pool->get_n_tiles();
    ITile* tb = b->load_tile(0, 0, false, false);
    EXPECT_EQ(ta, tb);  // taken over rather than filled again
    EXPECT_EQ(a->GetTileControl(0)->GetTile(), nullptr);
    EXPECT_EQ(pool->get_n_tiles(), before);
}

// A tile aliased to an undo copy that has gone must not show what the recycled tile held.
TEST_F(PictureDatabase, AliasedTileWithoutItsSourceReadsAsTheConstant) {
    IPictureDatabase* other = Make(240 * 4, 240 * 4);
    FillPattern(other, 240 * 4, 240 * 4);  // every pool tile now holds pattern pixels
    IPictureDatabase* db = Make(240, 240, 0xFF000000);
    ITileControl* e = db->GetTileControl(0);
    // The entry claims slot 1, at address kTileBytes, without having allocated it. With no alias
    // source, the load must fall back to the constant and trust neither the slot nor the old
    // pixels.
    e->SetFlags(ITileControl::kAliased | ITileControl::kSlot);
    e->SetDiskAddr(kTileBytes);
    db->SetAliasSource(nullptr);
    ITile* t = db->load_tile(0, 0, false, false);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < kTileElements; ++i) ASSERT_EQ(t->RGetData()[i], 0xFF000000u) << i;
    EXPECT_FALSE(t->GetFlag(ITile::kDirty));
    // The entry goes back to a plain constant so that teardown finds no claim to a slot it never
    // took.
    e->SetFlags(ITileControl::kConstant);
}

TEST_F(PictureDatabase, AliasedTileReadsThroughItsSource) {
    IPictureDatabase* undo = Make(240, 240, 0);
    IPictureDatabase* layer = Make(240, 240, 0);
    FillPattern(undo, 240, 240, 3);
    ITileControl* e = layer->GetTileControl(0);
    e->SetFlags(ITileControl::kAliased);
    layer->SetAliasSource(undo);
    ITile* t = layer->load_tile(0, 0, false, false);
    ASSERT_NE(t, nullptr);
    // Element 241 is 1 * 240 + 1, so row 1, column 1 of the undo copy's pattern.
    EXPECT_EQ(t->RGetData()[241], Pattern(1, 1, 3));
    layer->ClearTiles();
    EXPECT_EQ(layer->GetTileControl(0)->GetFlags(), ITileControl::kConstant);
}

TEST_F(PictureDatabase, MaskPixelsOfAConstantEntryFollowTheWordByteByByte) {
    // A mask packs four pixels into a word, lowest byte first, and GetMaskPixel returns the chosen
    // byte in the top eight bits. Column 7 is byte 7 % 4 = 3 of 0x44332211, giving 0x44000000.
    IPictureDatabase* mask = Make(10, 240, 0x44332211);
    EXPECT_EQ(mask->GetMaskPixel(0, 0), 0x11000000u);
    EXPECT_EQ(mask->GetMaskPixel(0, 1), 0x22000000u);
    EXPECT_EQ(mask->GetMaskPixel(3, 7), 0x44000000u);
    mask->load_tile(0, 0, true, false);  // filled with the constant, now read from the tile
    EXPECT_EQ(mask->GetMaskPixel(0, 1), 0x22000000u);
    EXPECT_EQ(mask->GetMaskPixel(3, 7), 0x44000000u);
}

TEST_F(PictureDatabase, FreeAndClearReturnEntriesToTheConstant) {
    IPictureDatabase* db = Make(240 * 4, 240 * 4, 9);
    FillPattern(db, 240 * 4, 240 * 4);
    // An open temporary file shows that the sixteen tiles did not all stay in the pool, so
    // clearing has slots as well as resident tiles to give back.
    EXPECT_TRUE(pool->GetTempFileOpen());
    db->ClearTiles();
    for (int i = 0; i < db->GetEntryCount(); ++i) {
        EXPECT_EQ(db->GetTileControl(i)->GetFlags(), ITileControl::kConstant);
        EXPECT_EQ(db->GetTileControl(i)->GetTile(), nullptr);
    }
    EXPECT_EQ(pool->memory_free_tiles(), pool->get_n_tiles());
    FillPattern(db, 240 * 4, 240 * 4);
    db->free_database();
    EXPECT_TRUE(db->IsValid());
    EXPECT_EQ(db->GetPixel(700, 700), 9u);
    EXPECT_EQ(pool->memory_free_tiles(), pool->get_n_tiles());
    // Every slot was given back: the next tile written takes slot 1 again.
    ITileControl e;
    // This entry belongs to no database and serves only to see which slot is handed out next, so
    // its slot must be freed by hand below.
    ASSERT_TRUE(pool->allocate_tile_in_temp_file(&e));
    EXPECT_EQ(e.GetDiskAddr(), UInt64(kTileBytes));
    pool->free_tile_in_temp_file(&e);
}

// A resident tile asked for again, held locked by its painter or not, comes back stamped as
// the newest (paging takes the oldest first) and, when written, marked modified: a constant
// entry stops being constant, so its painted pixels are written out rather than dropped.
TEST_F(PictureDatabase, ResidentTilesAskedForAgainAreStampedAndMarkedLockedOrNot) {
    struct Case {
        bool locked, dirty, painted_before;
    };
    const Case cases[] = {{false, false, false}, {false, true, false}, {true, false, false},
                          {true, true, false},   {true, true, true},   {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locked << c.dirty << c.painted_before);
        IPictureDatabase* db = Make(480, 240, 7);
        ITile* t = db->load_tile(0, 0, c.painted_before, false);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(db->load_tile(1, 0, true, false), nullptr);  // now the newest
        // The newest tile's stamp is one below the counter. This makes sure the first tile is not
        // the newest yet, since otherwise the stamp check after the second load would prove
        // nothing.
        ASSERT_NE(t->GetLRU() + 1, ITile::LRU.load());
        if (c.locked) t->Lock();
        EXPECT_EQ(db->load_tile(0, 0, c.dirty, false), t);
        EXPECT_EQ(t->GetLRU() + 1, ITile::LRU.load());
        // One load for writing, earlier or now, is enough. Case {false, true, false} starts with a
        // constant read and must turn dirty on the second load.
        const bool written = c.dirty || c.painted_before;
        EXPECT_EQ(db->GetTileControl(0)->IsConstant(), !written);
        EXPECT_EQ(t->GetFlag(ITile::kDirty), written);
        EXPECT_EQ(t->GetFlag(ITile::kConstant), !written);
        EXPECT_EQ(t->GetFlag(ITile::kLocked), c.locked);
        if (c.locked) t->Unlock();
        Dispose(db);
    }
}

// A read of a constant entry takes over a resident tile that already holds the value, however
// that tile came to hold it and whatever happened to other tiles meanwhile, and never a tile
// painted since.
TEST_F(PictureDatabase, ConstantReadsTakeOverAnUnpaintedTileOfTheirValueHoweverItGotIt) {
    enum How { kReadConstant, kWrittenOutUniform };
    enum Then { kNothing, kAnotherPainted, kAnotherDisposed, kItselfPainted };
    for (How how : {kReadConstant, kWrittenOutUniform}) {
        for (Then then : {kNothing, kAnotherPainted, kAnotherDisposed, kItselfPainted}) {
            SCOPED_TRACE(testing::Message() << how << then);
            IPictureDatabase* a = Make(240, 240, how == kReadConstant ? 5 : 0);
            ITile* held = a->load_tile(0, 0, how == kWrittenOutUniform, false);
            ASSERT_NE(held, nullptr);
            if (how == kWrittenOutUniform) {
                // Here the database's own constant is 0 and the tile is painted evenly with 5.
                // Flushing finds it uniform and marks it constant, so it becomes a candidate for
                // other reads of 5.
                std::fill(held->RGetData(), held->RGetData() + kTileElements, 5u);
                ASSERT_TRUE(pool->flush_tile(held, false));
            }
            ASSERT_TRUE(held->GetFlag(ITile::kConstant));
            IPictureDatabase* other = Make(240, 240, 6);
            ASSERT_NE(other->load_tile(0, 0, false, false), nullptr);
            if (then == kAnotherPainted) other->load_tile(0, 0, true, false);
            if (then == kAnotherDisposed) Dispose(other);
            // Asking for the tile to write disqualifies it even though its pixels are all still 5,
            // because the owner may paint it at any moment. The new database must then get a
            // different tile, and the first one keeps its own.
            if (then == kItselfPainted) a->load_tile(0, 0, true, false);

            IPictureDatabase* c = Make(240, 240, 5);
            ITile* got = c->load_tile(0, 0, false, false);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got == held, then != kItselfPainted);
            EXPECT_EQ(a->GetTileControl(0)->GetTile() == held, then == kItselfPainted);
            for (int i = 0; i < kTileElements; ++i) ASSERT_EQ(got->RGetData()[i], 5u) << i;
            // The loop walks a copy of the list, so changes Dispose makes to dbs cannot disturb
            // the iteration.
            for (IPictureDatabase* db : std::vector<IPictureDatabase*>(dbs)) Dispose(db);
        }
    }
}
