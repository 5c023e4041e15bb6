// Undo copies at tile granularity: saving by copy and by sharing the paging slot, first-touch
// saves, reading the picture as it was and swapping for undo and redo.
#include <gtest/gtest.h>

#include <vector>

#include "TileStoreFixture.h"

namespace {

class UndoSharing : public TileStoreTest {
protected:
    void OpenFile() { ASSERT_TRUE(pool->open_temp_file(false)); }
    static ITileControl* Entry(IPictureDatabase* db, int col, int row) {
        return db->RGetTileControl(col + row * db->RGetXTiles());
    }
    // Drops the resident tile (written first when dirty) so the next load reads it back.
    void Drop(IPictureDatabase* db, int col, int row) {
        if (ITile* t = Entry(db, col, row)->GetTile()) {
            ASSERT_TRUE(pool->flush_tile(t, true));
        }
    }
    static UInt32 At(IPictureDatabase* db, int row, int x) {
        UInt32 v = 0;
        db->pb_get(short(row), short(x), 1, &v);
        return v;
    }
    static void Put(IPictureDatabase* db, int row, int x, UInt32 v) {
        db->pb_put(short(row), short(x), 1, &v);
    }
    // A layer of two tiles of the pattern, both shared with a new undo database.
    void AliasTwo(UInt32 seed, IPictureDatabase*& layer, IPictureDatabase*& undo) {
        OpenFile();
        layer = Make(480, 240);
        undo = Make(480, 240);
        FillPattern(layer, 480, 240, seed);
        ASSERT_TRUE(layer->alias_db(true, undo, 0, 0, 0, 1));
    }
    // The picture as it was, read through the undo database.
    static int CheckCombined(IPictureDatabase* undo, IPictureDatabase* layer, int w, int h,
                             UInt32 seed) {
        std::vector<UInt32> line(static_cast<size_t>(w));
        int bad = 0;
        for (int y = 0; y < h; ++y) {
            undo->pb_get_combined(layer, short(y), 0, short(w), line.data());
            for (int x = 0; x < w; ++x) bad += line[size_t(x)] != Pattern(y, x, seed);
        }
        return bad;
    }
};

TEST_F(UndoSharing, CopiedTilesGiveThePictureAsItWasAndSwapBack) {
    IPictureDatabase* layer = Make(480, 480);
    IPictureDatabase* undo = Make(480, 480);
    FillPattern(layer, 480, 480, 1);
    ASSERT_TRUE(layer->alias_db(false, undo, 0, 0, 0, 1));  // row 0, both columns
    EXPECT_TRUE(Entry(undo, 1, 0)->IsUndone());
    EXPECT_FALSE(Entry(undo, 0, 1)->IsUndone());

    FillPattern(layer, 480, 480, 2);
    EXPECT_EQ(CheckCombined(undo, layer, 480, 240, 1), 0);  // saved row: the old picture
    EXPECT_EQ(CheckPattern(layer, 480, 480, 2), 0);

    Rect changed = {32767, 32767, -32767, -32767};
    layer->SwapTileArrays(undo, false, changed);  // undo
    EXPECT_EQ(changed.top, 0);
    EXPECT_EQ(changed.left, 0);
    EXPECT_EQ(changed.bottom, 240);
    EXPECT_EQ(changed.right, 480);
    EXPECT_EQ(CheckPattern(layer, 480, 240, 1), 0);
    EXPECT_EQ(At(layer, 300, 10), Pattern(300, 10, 2));  // the unsaved row keeps the change
    layer->SwapTileArrays(undo, false, changed);         // redo
    EXPECT_EQ(CheckPattern(layer, 480, 480, 2), 0);
    layer->SwapTileArrays(undo, false, changed);
    layer->SwapTileArrays(undo, false, changed);
    EXPECT_EQ(CheckPattern(layer, 480, 480, 2), 0);  // twice in a row restores both
}

TEST_F(UndoSharing, SwapOfAMaskDatabaseCountsFourPixelsAnElement) {
    IPictureDatabase* layer = Make(480, 240);
    IPictureDatabase* undo = Make(480, 240);
    ASSERT_TRUE(layer->TouchTile(undo, 1, 0));
    Rect changed = {32767, 32767, -32767, -32767};
    layer->SwapTileArrays(undo, true, changed);
    EXPECT_EQ(changed.left, 960);
    EXPECT_EQ(changed.right, 1920);
}

TEST_F(UndoSharing, TouchSavesOnceBeforeTheChange) {
    IPictureDatabase* layer = Make(240, 240);
    IPictureDatabase* undo = Make(240, 240);
    FillPattern(layer, 240, 240, 3);
    ASSERT_TRUE(layer->TouchTile(undo, 0, 0));
    EXPECT_TRUE(Entry(undo, 0, 0)->IsUndone());
    Put(layer, 5, 5, 0xABCDEF01);
    ASSERT_TRUE(layer->TouchTile(undo, 0, 0));  // already saved: not copied again
    Put(layer, 6, 6, 0x12121212);
    EXPECT_EQ(CheckCombined(undo, layer, 240, 240, 3), 0);
    EXPECT_FALSE(layer->TouchTile(undo, 5, 5));  // no such tile
}

TEST_F(UndoSharing, UndoneRectangleCoversTheSavedTiles) {
    IPictureDatabase* layer = Make(720, 480);
    IPictureDatabase* undo = Make(720, 480);
    Rect none = undo->GetUndoneRect();
    EXPECT_EQ(none.top, 32767);
    EXPECT_EQ(none.left, 32767);
    EXPECT_EQ(none.bottom, -32767);
    EXPECT_EQ(none.right, -32767);
    ASSERT_TRUE(layer->TouchTile(undo, 0, 1));
    ASSERT_TRUE(layer->TouchTile(undo, 2, 0));
    Rect r = undo->GetUndoneRect();
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 480);
    EXPECT_EQ(r.right, 720);
}

TEST_F(UndoSharing, AliasingNeedsThePagingFile) {
    IPictureDatabase* layer = Make(240, 240);
    IPictureDatabase* undo = Make(240, 240);
    EXPECT_FALSE(ITileControl::alias_tile_for_undo(Entry(layer, 0, 0), Entry(undo, 0, 0)));
    EXPECT_FALSE(layer->alias_db(true, undo, 0, 0, 0, 0));
    EXPECT_FALSE(Entry(undo, 0, 0)->IsUndone());
    EXPECT_TRUE(layer->alias_db(false, undo, 0, 0, 0, 0));  // copying works without it
}

TEST_F(UndoSharing, AliasedTileReadsThroughTheUndoSlotUntilChanged) {
    IPictureDatabase *layer, *undo;
    AliasTwo(4, layer, undo);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Entry(layer, 0, 0)->IsAliased());
    EXPECT_TRUE(Entry(undo, 0, 0)->IsUndone());
    EXPECT_TRUE(Entry(undo, 0, 0)->GetFlag(ITileControl::kSlot));  // the undo entry owns it
    EXPECT_EQ(layer->GetAliasSource(), undo);
    EXPECT_EQ(undo->GetAliasOwner(), layer);

    Drop(layer, 0, 0);
    Drop(layer, 1, 0);
    EXPECT_EQ(CheckPattern(layer, 480, 240, 4), 0);  // read back through the undo entry

    Put(layer, 7, 250, 0x01020304);  // the layer's first change ends the sharing for that tile
    EXPECT_FALSE(Entry(layer, 1, 0)->IsAliased());
    EXPECT_TRUE(Entry(layer, 0, 0)->IsAliased());
    Drop(layer, 1, 0);
    EXPECT_EQ(At(layer, 7, 250), 0x01020304u);
    EXPECT_EQ(CheckCombined(undo, layer, 480, 240, 4), 0);  // undo keeps the old data
}

TEST_F(UndoSharing, AliasingAConstantTileCopiesTheConstant) {
    OpenFile();
    IPictureDatabase* layer = Make(240, 240, 0x55667788);
    IPictureDatabase* undo = Make(240, 240);
    ASSERT_TRUE(layer->alias_db(true, undo, 0, 0, 0, 0));
    EXPECT_TRUE(Entry(layer, 0, 0)->IsConstant());
    EXPECT_TRUE(Entry(layer, 0, 0)->IsAliased());
    EXPECT_TRUE(Entry(undo, 0, 0)->IsConstant());
    EXPECT_EQ(Entry(undo, 0, 0)->GetConstValue(), 0x55667788u);
}

TEST_F(UndoSharing, FinishingGivesTheSlotsBack) {
    IPictureDatabase *layer, *undo;
    AliasTwo(5, layer, undo);
    if (HasFatalFailure()) return;
    Put(layer, 0, 0, 0xCAFEF00D);  // tile (0, 0) now has data of its own
    EXPECT_EQ(undo->cleanup_aliased_pdb(), 0);
    EXPECT_EQ(layer->GetAliasSource(), nullptr);
    EXPECT_FALSE(Entry(layer, 1, 0)->IsAliased());
    EXPECT_TRUE(Entry(layer, 1, 0)->GetFlag(ITileControl::kSlot));
    EXPECT_FALSE(Entry(undo, 1, 0)->IsUndone());
    EXPECT_TRUE(Entry(undo, 0, 0)->IsUndone());  // the changed tile's saved copy stays
    Drop(layer, 0, 0);
    Drop(layer, 1, 0);
    EXPECT_EQ(At(layer, 0, 0), 0xCAFEF00Du);
    EXPECT_EQ(At(layer, 100, 300), Pattern(100, 300, 5));
    EXPECT_EQ(undo->cleanup_aliased_pdb(), 0);  // nothing left to finish
}

// A pool of exactly 20 tiles with the most recently used layer tile resident and dirty.
class UndoFlushBeforeAlias : public UndoSharing {
protected:
    void SetUp() override {
        UsePool(7);  // 291 * 7 / 100 = 20 tiles
        ASSERT_EQ(pool->GetMaxTiles(), 20u);
        OpenFile();
        layer = Make(1200, 1200);  // 5 x 5 tiles, more entries than the pool has tiles
        undo = Make(1200, 1200);
        FillPattern(layer, 1200, 1200, 6);
        ASSERT_EQ(pool->get_n_tiles(), 20);
        last = layer->load_tile(4, 4, true, false);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last->GetFlag(ITile::kDirty));
    }
    IPictureDatabase* layer = nullptr;
    IPictureDatabase* undo = nullptr;
    ITile* last = nullptr;
};

TEST_F(UndoFlushBeforeAlias, ThreeByThreeWritesTheLayerFirst) {
    ASSERT_FALSE(Entry(layer, 4, 4)->GetFlag(ITileControl::kSlot));
    ASSERT_TRUE(layer->alias_db(true, undo, 0, 0, 2, 2));  // 27 > 20
    EXPECT_FALSE(last->GetFlag(ITile::kDirty));
    // The write gave the entry itself its slot: dropped and read back, the tile is intact.
    EXPECT_TRUE(Entry(layer, 4, 4)->GetFlag(ITileControl::kSlot));
    Drop(layer, 4, 4);
    EXPECT_EQ(CheckPattern(layer, 1200, 1200, 6), 0);
}

TEST_F(UndoFlushBeforeAlias, TwoByThreeDoesNot) {
    ASSERT_TRUE(layer->alias_db(true, undo, 0, 0, 1, 2));  // 18 <= 20
    EXPECT_TRUE(last->GetFlag(ITile::kDirty));
    EXPECT_EQ(CheckPattern(layer, 1200, 1200, 6), 0);
}

TEST_F(UndoSharing, RangesOutsideTheGridAreRefused) {
    IPictureDatabase* layer = Make(480, 240);
    IPictureDatabase* undo = Make(480, 240);
    IPictureDatabase* smaller = Make(240, 240);
    EXPECT_FALSE(layer->alias_db(false, undo, 0, 0, 0, 2));
    EXPECT_FALSE(layer->alias_db(false, undo, -1, 0, 0, 0));
    EXPECT_FALSE(layer->alias_db(false, smaller, 0, 0, 0, 0));
    for (int i = 0; i < undo->GetEntryCount(); ++i)
        EXPECT_FALSE(undo->RGetTileControl(i)->IsUndone());
}

}  // namespace
