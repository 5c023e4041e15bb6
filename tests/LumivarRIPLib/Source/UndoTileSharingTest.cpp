// Undo copies at tile granularity: saving by copy and by sharing the paging slot, first-touch
// saves, reading the picture as it was and swapping for undo and redo.
#include <gtest/gtest.h>

#include <algorithm>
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

// A dab holds its tile locked while it paints: saving the tile for undo, by touch or by copy,
// must leave it locked, or the pool could hand the tile to another entry mid-dab.
TEST_F(UndoSharing, SavingLeavesTheCallersLockInPlace) {
    IPictureDatabase* layer = Make(480, 240);
    IPictureDatabase* undo = Make(480, 240);
    FillPattern(layer, 480, 240, 4);
    for (int col : {0, 1}) {
        ITile* t = layer->load_tile(short(col), 0, false, false);
        ASSERT_NE(t, nullptr);
        t->Lock();
        const bool saved = col == 0 ? layer->TouchTile(undo, 0, 0)
                                    : layer->alias_db(false, undo, 0, 1, 0, 1);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(t->GetFlag(ITile::kLocked)) << "column " << col;
        EXPECT_EQ(Entry(layer, col, 0)->GetTile(), t);
        t->Unlock();
    }
    EXPECT_EQ(CheckCombined(undo, layer, 480, 240, 4), 0);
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

// A run that wrote its whole result into fresh tiles gives them to the layer, and undo the
// layer's own tiles themselves; a tile undo holds already keeps its older save. Another grid,
// or slots shared with a paging file, are refused with nothing moved.
TEST_F(UndoSharing, HandingOverGivesTheLayerTheFreshTilesAndUndoTheLayersOwn) {
    UsePool(10);  // every tile resident
    IPictureDatabase* layer = Make(480, 480);
    IPictureDatabase* undo = Make(480, 480);
    IPictureDatabase* fresh = Make(480, 480);
    FillPattern(layer, 480, 480, 1);
    FillPattern(fresh, 480, 480, 2);
    ASSERT_TRUE(layer->TouchTile(undo, 1, 1));
    Put(layer, 300, 300, 0xABCDEF01);
    ITile* own = Entry(layer, 0, 0)->GetTile();
    ASSERT_NE(own, nullptr);
    IPictureDatabase* other = Make(240, 480);
    EXPECT_FALSE(layer->hand_over_for_undo(undo, other, 0, 0, 1, 1)) << "another grid";
    EXPECT_FALSE(layer->hand_over_for_undo(undo, fresh, 0, 0, 2, 1)) << "past the grid";
    EXPECT_EQ(Entry(layer, 0, 0)->GetTile(), own);
    ASSERT_TRUE(layer->hand_over_for_undo(undo, fresh, 0, 0, 1, 1));
    EXPECT_EQ(CheckPattern(layer, 480, 480, 2), 0);
    EXPECT_EQ(Entry(undo, 0, 0)->GetTile(), own) << "the layer's tile itself, not a copy";
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) EXPECT_TRUE(Entry(undo, col, row)->IsUndone());
    EXPECT_EQ(CheckCombined(undo, layer, 480, 480, 1), 0) << "the picture as it was";
    Rect changed = {32767, 32767, -32767, -32767};
    layer->SwapTileArrays(undo, false, changed);
    EXPECT_EQ(CheckPattern(layer, 480, 480, 1), 0);
    layer->SwapTileArrays(undo, false, changed);
    EXPECT_EQ(CheckPattern(layer, 480, 480, 2), 0);
    OpenFile();
    IPictureDatabase* later = Make(480, 480);
    FillPattern(fresh, 480, 480, 3);
    EXPECT_FALSE(layer->hand_over_for_undo(later, fresh, 0, 0, 1, 1)) << "a paging file";
    EXPECT_EQ(CheckPattern(layer, 480, 480, 2), 0);
    EXPECT_FALSE(Entry(later, 0, 0)->IsUndone());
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

// Saving only the blocks of a tile that a change reaches, as the painting does: dabs across
// tile edges and corners, other writers of a tile saved in part, paging, a second record over
// the same tiles, and the readers that take the saved picture whole.
class PartialUndo : public UndoSharing {
protected:
    static constexpr int kW = 480, kH = 480;  // 2 x 2 tiles
    void SetUp() override {
        UsePool(10);  // 29 tiles: the test's tiles stay resident unless dropped
        layer = Make(kW, kH);
        FillPattern(layer, kW, kH, 1);
    }
    // A square dab of side 2r at each centre, painted as the tile walker paints it: each tile it
    // meets locked, its part saved unless already saved, then written in place.
    void Stroke(IPictureDatabase* undo, std::initializer_list<std::pair<int, int>> centres,
                UInt32 seed, int r = 3) {
        for (auto [cx, cy] : centres) {
            const int top = std::max(cy - r, 0), left = std::max(cx - r, 0);
            const int bottom = std::min(cy + r, kH), right = std::min(cx + r, kW);
            for (int row = top / kTileSize; row <= (bottom - 1) / kTileSize; ++row)
                for (int col = left / kTileSize; col <= (right - 1) / kTileSize; ++col) {
                    ITile* t = layer->load_tile(short(col), short(row), false, false);
                    ASSERT_NE(t, nullptr);
                    t->Lock();
                    const Rect part{short(top - row * kTileSize), short(left - col * kTileSize),
                                    short(bottom - row * kTileSize),
                                    short(right - col * kTileSize)};
                    if (!layer->PartSaved(undo, short(col), short(row), part, t)) {
                        ASSERT_TRUE(layer->TouchTileBlocks(undo, short(col), short(row), part));
                    }
                    ITile* now = Entry(layer, col, row)->GetTile();
                    ASSERT_NE(now, nullptr);
                    now->Lock();
                    for (int y = std::max<int>(part.top, 0); y < std::min<int>(part.bottom, 240);
                         ++y)
                        for (int x = std::max<int>(part.left, 0);
                             x < std::min<int>(part.right, 240); ++x)
                            now->RGetData()[y * kTileSize + x] =
                                Pattern(row * kTileSize + y, col * kTileSize + x, seed);
                    now->Unlock();
                    if (now != t) t->Unlock();
                }
        }
    }
    // A path across the corner shared by all four tiles.
    void CornerStroke(IPictureDatabase* undo, UInt32 seed) {
        Stroke(undo, {{200, 205}, {225, 228}, {238, 241}, {243, 236}, {262, 250}, {300, 300}},
               seed);
    }
    std::vector<UInt32> Pixels(IPictureDatabase* db) {
        std::vector<UInt32> all(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y) db->pb_get(short(y), 0, short(kW), all.data() + y * kW);
        return all;
    }
    std::vector<UInt32> Combined(IPictureDatabase* undo) {
        std::vector<UInt32> all(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            undo->pb_get_combined(layer, short(y), 0, short(kW), all.data() + y * kW);
        return all;
    }
    void Swap(IPictureDatabase* undo) {
        Rect changed = {32767, 32767, -32767, -32767};
        layer->SwapTileArrays(undo, false, changed);
    }
    static int Saved(IPictureDatabase* undo, int col, int row) {
        return Entry(undo, col, row)->GetSavedBlocks().Count();
    }
    IPictureDatabase* layer = nullptr;
};

TEST_F(PartialUndo, BlocksOfAStrokeAcrossTileCornersUndoAndRedoExactly) {
    const std::vector<UInt32> before = Pixels(layer);
    IPictureDatabase* undo = Make(kW, kH);
    CornerStroke(undo, 2);
    const std::vector<UInt32> after = Pixels(layer);
    ASSERT_NE(after, before);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Entry(undo, i % 2, i / 2)->IsUndone()) << i;
        EXPECT_TRUE(Entry(undo, i % 2, i / 2)->IsPartial()) << i;
        EXPECT_GT(Saved(undo, i % 2, i / 2), 0) << i;
        EXPECT_LT(Saved(undo, i % 2, i / 2), 12) << i;  // a few blocks of 225, not the tile
    }
    EXPECT_EQ(Combined(undo), before);
    Swap(undo);
    EXPECT_EQ(Pixels(layer), before);
    EXPECT_EQ(Combined(undo), after);  // undone, the copy holds what redo puts back
    Swap(undo);
    EXPECT_EQ(Pixels(layer), after);
    Swap(undo);
    EXPECT_EQ(Pixels(layer), before);
}

TEST_F(PartialUndo, OnlyATileMarkedAndSavedWhereTheDabFallsNeedsNoSave) {
    OpenFile();
    IPictureDatabase* undo = Make(kW, kH);
    ITile* t = layer->load_tile(0, 0, false, false);
    const Rect dab{20, 20, 26, 26};    // inside block (1, 1)
    const Rect across{28, 28, 36, 36};  // blocks (1, 1) to (2, 2)
    EXPECT_FALSE(layer->PartSaved(undo, 0, 0, dab, t));  // nothing saved yet
    Stroke(undo, {{23, 23}}, 2);
    EXPECT_TRUE(layer->PartSaved(undo, 0, 0, dab, t));
    EXPECT_TRUE(layer->PartSaved(undo, 0, 0, Rect{16, 16, 32, 32}, t));
    EXPECT_FALSE(layer->PartSaved(undo, 0, 0, across, t));
    EXPECT_FALSE(layer->PartSaved(undo, 0, 0, Rect{20, 200, 26, 206}, t));  // same block row
    EXPECT_FALSE(layer->PartSaved(undo, 0, 0, dab, nullptr));
    EXPECT_FALSE(layer->PartSaved(undo, 1, 0, dab, t));  // another entry's tile
    EXPECT_FALSE(layer->PartSaved(undo, 2, 0, dab, t));  // outside the grid
    IPictureDatabase* other = Make(kW, kH);  // a later record has saved nothing
    EXPECT_FALSE(layer->PartSaved(other, 0, 0, dab, t));
    IPictureDatabase* smaller = Make(240, 240);
    EXPECT_FALSE(layer->PartSaved(smaller, 0, 0, dab, t));
    ASSERT_TRUE(layer->TouchTile(undo, 0, 0));  // the whole tile saved
    EXPECT_TRUE(layer->PartSaved(undo, 0, 0, across, t));
    // A tile written out is no longer marked modified when read back.
    Drop(layer, 0, 0);
    ITile* back = layer->load_tile(0, 0, false, false);
    EXPECT_FALSE(layer->PartSaved(undo, 0, 0, dab, back));
    Dispose(other);
    Dispose(smaller);
}

TEST_F(PartialUndo, AnyOtherChangeToATileSavedInPartSavesTheRestFirst) {
    const std::vector<UInt32> before = Pixels(layer);
    IPictureDatabase* undo = Make(kW, kH);
    CornerStroke(undo, 2);
    Put(layer, 20, 20, 0xDEADBEEF);  // far from the stroke, in tile (0, 0)
    EXPECT_FALSE(Entry(undo, 0, 0)->IsPartial());
    EXPECT_FALSE(Entry(layer, 0, 0)->GetFlag(ITileControl::kPending));
    EXPECT_TRUE(Entry(undo, 1, 1)->IsPartial());
    FillPattern(layer, kW, 240, 7);  // the top row of tiles rewritten
    EXPECT_FALSE(Entry(undo, 1, 0)->IsPartial());
    CornerStroke(undo, 3);  // saved tiles are not saved again
    EXPECT_EQ(Combined(undo), before);
    const std::vector<UInt32> after = Pixels(layer);
    Swap(undo);
    EXPECT_EQ(Pixels(layer), before);
    Swap(undo);
    EXPECT_EQ(Pixels(layer), after);
}

TEST_F(PartialUndo, TilesPagedOutAndBackInStayExact) {
    OpenFile();
    const std::vector<UInt32> before = Pixels(layer);
    IPictureDatabase* undo = Make(kW, kH);
    Stroke(undo, {{100, 100}, {230, 120}, {250, 130}}, 2);
    for (int i = 0; i < 4; ++i) {
        Drop(undo, i % 2, i / 2);
        Drop(layer, i % 2, i / 2);
    }
    ASSERT_EQ(Entry(undo, 0, 0)->GetTile(), nullptr);
    CornerStroke(undo, 3);  // partial tiles read back, and more of their blocks saved
    for (int i = 0; i < 4; ++i) {
        Drop(undo, i % 2, i / 2);
        Drop(layer, i % 2, i / 2);
    }
    EXPECT_TRUE(Entry(undo, 0, 0)->IsPartial());
    EXPECT_EQ(Combined(undo), before);
    const std::vector<UInt32> after = Pixels(layer);
    Swap(undo);
    for (int i = 0; i < 4; ++i) {
        Drop(undo, i % 2, i / 2);
        Drop(layer, i % 2, i / 2);
    }
    EXPECT_EQ(Pixels(layer), before);
    Swap(undo);
    EXPECT_EQ(Pixels(layer), after);
}

TEST_F(PartialUndo, ASecondRecordOverTheSameTilesUndoesAndRedoesInTurn) {
    const std::vector<UInt32> s0 = Pixels(layer);
    IPictureDatabase* first = Make(kW, kH);
    CornerStroke(first, 2);
    const std::vector<UInt32> s1 = Pixels(layer);
    IPictureDatabase* second = Make(kW, kH);
    // Over some of the first stroke's blocks and into new ones.
    Stroke(second, {{226, 229}, {260, 251}, {120, 300}, {400, 60}}, 3);
    const std::vector<UInt32> s2 = Pixels(layer);
    EXPECT_TRUE(Entry(first, 0, 0)->IsPartial());  // the older record keeps its part tiles
    EXPECT_EQ(Combined(second), s1);
    Put(layer, 470, 470, 0x0BADF00D);  // a change within the second record
    const std::vector<UInt32> s3 = Pixels(layer);
    Swap(second);
    EXPECT_EQ(Pixels(layer), s1);
    Swap(first);
    EXPECT_EQ(Pixels(layer), s0);
    Swap(first);
    EXPECT_EQ(Pixels(layer), s1);
    Swap(second);
    EXPECT_EQ(Pixels(layer), s3);
    EXPECT_NE(s3, s2);
}

TEST_F(PartialUndo, WholeTileSavesAndWholeReadersCompleteThePartTiles) {
    const std::vector<UInt32> before = Pixels(layer);
    IPictureDatabase* undo = Make(kW, kH);
    CornerStroke(undo, 2);
    ASSERT_TRUE(layer->TouchTile(undo, 1, 1));  // a whole-tile save of a part-saved tile
    EXPECT_FALSE(Entry(undo, 1, 1)->IsPartial());
    ASSERT_TRUE(layer->alias_db(false, undo, 0, 0, 0, 1));  // and a save of a rectangle
    EXPECT_FALSE(Entry(undo, 0, 0)->IsPartial());
    EXPECT_FALSE(Entry(undo, 1, 0)->IsPartial());
    EXPECT_TRUE(Entry(undo, 0, 1)->IsPartial());
    undo->complete_partial_tiles();  // before the copy is read as a picture of its own
    EXPECT_FALSE(Entry(undo, 0, 1)->IsPartial());
    EXPECT_EQ(Pixels(undo), before);
    EXPECT_EQ(Combined(undo), before);
    Swap(undo);
    EXPECT_EQ(Pixels(layer), before);
}

// A copy on a team saves each tile of the rectangle once, the tiles saved in part completed,
// as one worker does.
TEST_F(PartialUndo, ACopyOnAnyTeamSavesEveryTileAndCompletesThePartTiles) {
    const std::vector<UInt32> before = Pixels(layer);
    for (int workers : {1, 2, 3, 5}) {
        IPictureDatabase* undo = Make(kW, kH);
        CornerStroke(undo, UInt32(2 + workers));
        ASSERT_TRUE(Entry(undo, 0, 0)->IsPartial()) << workers;
        ASSERT_TRUE(layer->alias_db(false, undo, 0, 0, 1, 1, workers)) << workers;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                EXPECT_TRUE(Entry(undo, col, row)->IsUndone()) << workers;
                EXPECT_FALSE(Entry(undo, col, row)->IsPartial()) << workers;
            }
        EXPECT_EQ(Pixels(undo), before) << workers;
        EXPECT_EQ(Combined(undo), before) << workers;
        Swap(undo);
        EXPECT_EQ(Pixels(layer), before) << workers;
        Dispose(undo);
    }
    // Five tiles across, three down, of which the middle row and four columns are saved.
    IPictureDatabase* wide = Make(1200, 720);
    FillPattern(wide, 1200, 720, 9);
    for (int workers : {2, 3, 5}) {
        IPictureDatabase* undo = Make(1200, 720);
        ASSERT_TRUE(wide->alias_db(false, undo, 1, 1, 1, 4, workers)) << workers;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(Entry(undo, col, row)->IsUndone(), row == 1 && col >= 1) << workers;
        FillPattern(wide, 1200, 720, 10);
        std::vector<UInt32> line(1200);
        int bad = 0;
        for (int y = 240; y < 480; ++y) {
            undo->pb_get_combined(wide, short(y), 240, 960, line.data());
            for (int x = 0; x < 960; ++x) bad += line[size_t(x)] != Pattern(y, 240 + x, 9);
        }
        EXPECT_EQ(bad, 0) << workers;
        FillPattern(wide, 1200, 720, 9);
        Dispose(undo);
    }
}

TEST_F(PartialUndo, ClearingOrDisposingEitherSideLeavesNothingHanging) {
    const std::vector<UInt32> before = Pixels(layer);
    IPictureDatabase* undo = Make(kW, kH);
    CornerStroke(undo, 2);
    layer->ClearTiles();  // the undo copy takes the rest of its tiles first
    EXPECT_FALSE(Entry(undo, 0, 0)->IsPartial());
    Swap(undo);
    EXPECT_EQ(Pixels(layer), before);

    IPictureDatabase* gone = Make(kW, kH);
    CornerStroke(gone, 3);
    Dispose(gone);
    EXPECT_FALSE(Entry(layer, 0, 0)->GetFlag(ITileControl::kPending));
    Put(layer, 230, 230, 1);  // nothing to complete any more
    IPictureDatabase* kept = Make(kW, kH);
    CornerStroke(kept, 4);
    Dispose(layer);
    layer = nullptr;
    kept->complete_partial_tiles();  // its layer is gone: nothing to take
    EXPECT_TRUE(Entry(kept, 0, 0)->IsPartial());
}

}  // namespace
