/*
 * Exercises operations on a whole database: reading a tile-sized window at any position, resizing
 * the grid, filling the margin, finding changed tiles and dumping text. Entries are numbered row
 * by row, so changing the number of columns renumbers them while the tiles themselves stay put.
 * Window positions and pixels are in picture coordinates, whereas resizing and bounds count whole
 * tiles.
 */
#include <gtest/gtest.h>

#include "../TileStoreFixture.h"

using WholeDatabase = TileStoreTest;

TEST_F(WholeDatabase, UnalignedTiles) {
    IPictureDatabase* db = Make(480, 480, 5);
    Rect at0 = {0, 0, 240, 240};
    ITile* own = db->load_unaligned_tile(&at0, false);
    EXPECT_EQ(own, db->GetTileControl(0)->GetTile());

    // The window overlaps only the first entry, still constant at 5, and the area outside the
    // grid, which reads as the same constant. The result is therefore a uniform scratch tile that
    // belongs to no entry.
    Rect before = {-10, -10, 230, 230};
    ITile* blank = db->load_unaligned_tile(&before, false);
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank, own);
    EXPECT_EQ(blank->GetFlags(), ITile::kScratch | ITile::kConstant);
    EXPECT_EQ(blank->GetConstValue(), 5u);
    EXPECT_EQ(blank->GetControl(), nullptr);

    FillPattern(db, 480, 480);
    // This window takes parts of all four tiles: 140 by 140 pixels from the first, and the rest
    // from its neighbours.
    Rect mid = {100, 100, 340, 340};
    ITile* s = db->load_unaligned_tile(&mid, false);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetFlag(ITile::kConstant | ITile::kLocked));
    int bad = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            bad += s->RGetData()[y * 240 + x] != Pattern(100 + y, 100 + x);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(s->GetConstValue(), Pattern(100, 100));

    // The grid ends at 480, so 180 rows and columns of the window lie inside. Element 179 * 240 +
    // 179 is the last stored pixel, (479, 479), while row 180 or column 180 already reads as the
    // constant 5.
    Rect edge = {300, 300, 540, 540};  // three quarters outside the grid
    ITile* e = db->load_unaligned_tile(&edge, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->RGetData()[0], Pattern(300, 300));
    EXPECT_EQ(e->RGetData()[179 * 240 + 179], Pattern(479, 479));
    EXPECT_EQ(e->RGetData()[180 * 240 + 3], 5u);
    EXPECT_EQ(e->RGetData()[3 * 240 + 180], 5u);
    // The scratch tile goes back to the pool unwritten at the next request.
    EXPECT_EQ(pool->get_free_tile(kGetAnyTile, 0), e);
}

TEST_F(WholeDatabase, ResizingKeepsTilesInPlace) {
    IPictureDatabase* db = Make(480, 480, 0);
    FillPattern(db, 480, 480);
    ITile* t11 = db->GetTileControl(3)->GetTile();
    // The arguments are tiles to add at the top, left, bottom and right, negative to remove. Going
    // from two to three columns moves the tile at row 1, column 1 from entry 3 to 1 * 3 + 1 = 4,
    // and its link back to the entry must follow.
    ASSERT_TRUE(db->resize_database(0, 0, 1, 1));
    EXPECT_EQ(db->GetXTiles(), 3);
    EXPECT_EQ(db->GetYTiles(), 3);
    EXPECT_EQ(CheckPattern(db, 480, 480), 0);
    EXPECT_TRUE(db->GetTileControl(8)->IsConstant());
    EXPECT_EQ(db->GetTileControl(4)->GetTile(), t11);
    EXPECT_EQ(t11->GetControl(), db->GetTileControl(4));

    ASSERT_TRUE(db->resize_database(-1, 0, 0, 0));  // drops the first row of tiles
    EXPECT_EQ(db->GetYTiles(), 2);
    EXPECT_EQ(db->GetPixel(5, 5), Pattern(245, 5));
    // The tile keeps its pixels but moves up one row, so its rectangle must be recomputed along
    // with its entry.
    EXPECT_EQ(t11->GetRect().top, 0);
    EXPECT_EQ(t11->GetRect().left, 240);
    const int freeBefore = pool->memory_free_tiles();
    EXPECT_GE(freeBefore, 2);

    ASSERT_TRUE(db->resize_database(0, 2, 0, 0));  // grows on the left
    EXPECT_EQ(db->GetPixel(5, 480 + 5), Pattern(245, 5));
    EXPECT_EQ(db->GetPixel(5, 5), 0u);
}

TEST_F(WholeDatabase, ResizingBeyondTheLimitsChangesNothing) {
    IPictureDatabase* db = Make(480, 480, 0);
    FillPattern(db, 480, 480);
    // Removing both rows, or one column from each side, would leave an empty grid and is refused.
    EXPECT_FALSE(db->resize_database(-2, 0, 0, 0));
    EXPECT_FALSE(db->resize_database(0, -1, 0, -1));
    EXPECT_FALSE(db->resize_database(0, 0, 0, 136));  // 138 tiles across
    EXPECT_FALSE(db->resize_database(32767, 0, 32767, 0));
    // With no memory for the larger set of entries, the old set must stay in use with its tiles
    // still attached.
    TestSetMemoryLimit(TestAllocatedBytes());
    EXPECT_FALSE(db->resize_database(0, 0, 1, 1));
    TestSetMemoryLimit(-1);
    EXPECT_EQ(db->GetXTiles(), 2);
    EXPECT_EQ(db->GetYTiles(), 2);
    EXPECT_EQ(CheckPattern(db, 480, 480), 0);
    // 2 + 135 = 137 columns is accepted, one fewer than the 138 refused above.
    EXPECT_TRUE(db->resize_database(0, 0, 0, 135));
}

TEST_F(WholeDatabase, FillingTheMarginOutsideThePicture) {
    IPictureDatabase* db = Make(300, 250, 0);
    db->FillExtraData(300, 250, 9);
    EXPECT_EQ(db->GetPixel(10, 299), 0u);
    EXPECT_EQ(db->GetPixel(10, 300), 9u);
    EXPECT_EQ(db->GetPixel(249, 10), 0u);
    EXPECT_EQ(db->GetPixel(250, 10), 9u);
    EXPECT_EQ(db->GetPixel(479, 479), 9u);
    // A picture that ends exactly on tile edges has no margin, so no tile may be opened for
    // writing.
    IPictureDatabase* exact = Make(480, 240, 0);
    exact->FillExtraData(480, 240, 9);
    EXPECT_TRUE(exact->GetTileControl(0)->IsConstant());
    EXPECT_TRUE(exact->GetTileControl(1)->IsConstant());
}

TEST_F(WholeDatabase, BoundsOfWhatDiffersFromTheBackground) {
    IPictureDatabase* db = Make(240 * 5, 240 * 4, 0xFF000000);
    int top = -1, left = -1, bottom = -1, right = -1;
    EXPECT_FALSE(db->FindDatabaseTileBounds(top, left, bottom, right, 0xFFFFFFFF));
    // When nothing differs, the results are not usable bounds: top ends at the number of tile
    // rows, here 4, and left at -1.
    EXPECT_EQ(top, 4);
    EXPECT_EQ(left, -1);
    // Column 3, row 2 counts as different merely because it was opened for writing. Its pixels
    // still equal the background.
    db->load_tile(3, 2, true, false);
    ASSERT_TRUE(db->FindDatabaseTileBounds(top, left, bottom, right, 0xFFFFFFFF));
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 2);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 3);
    ITileControl* corner = db->GetTileControl(0);
    corner->SetConstantValue(0xFE000000);  // differs only in the mask byte
    ASSERT_TRUE(db->FindDatabaseTileBounds(top, left, bottom, right, 0xFFFFFFFF));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 3);
    // The last argument selects the bits compared. 0xFE000000 and 0xFF000000 differ only in bit
    // 24, which this mask leaves out, so the corner no longer counts and top returns to 2.
    ASSERT_TRUE(db->FindDatabaseTileBounds(top, left, bottom, right, 0x00FFFFFF));
    EXPECT_EQ(top, 2);
    IPictureDatabase* clean = Make(480, 480, 3);
    clean->GetTileControl(2)->SetConstantValue(4);
    EXPECT_FALSE(clean->FindDatabaseTileBounds(top, left, bottom, right, 0));
}

TEST_F(WholeDatabase, TextDump) {
    IPictureDatabase* db = Make(240, 240, 0);
    db->load_tile(0, 0, true, false)->RGetData()[1] = 2;
    const std::string sum = db->GetDataAsText(240, 240, true);
    // (0 ^ 0) + (1 ^ 2) over the rest of zero elements: sum of the indices but 1, plus 3.
    UInt32 expected = 0;
    for (UInt32 i = 0; i < 57600; ++i) expected += i == 1 ? (1u ^ 2u) : i;
    char line[32];
    std::snprintf(line, sizeof line, "%x\n", unsigned(expected));
    EXPECT_EQ(sum, std::string("Tile: 0, 0\n") + line);

    // Asking for 242 columns reaches two into the second tile. Values are printed in hexadecimal,
    // each followed by a space, with one line for each row.
    IPictureDatabase* small = Make(300, 2, 0xA);
    const std::string text = small->GetDataAsText(242, 2, false);
    EXPECT_EQ(text.find("Tile: 0, 0\n"), 0u);
    EXPECT_NE(text.find("Tile: 1, 0\n"), std::string::npos);
    EXPECT_NE(text.find("\na a \na a \n"), std::string::npos);  // 2 x 2 of the second tile
}
