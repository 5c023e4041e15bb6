/*
 * Checks how the mosaic's tiles and attribute settings are packed into a big-endian handle, read
 * back, resized, copied and carried through undo and redo. Most tests lay the same two tiles in
 * the fixture's picture; the packing tests read records into a second picture, from handles that
 * are either packed by the code or built byte by byte here. Looking up settings takes an index but
 * no picture, so a test that needs a particular one first points canvas::main_buffer at it.
 * Coordinates and sizes are 16.16 fixed point, so 10 << 16 is 10.0 and 0x8000 is 0.5.
 */
#include "effects/mosaic/MosaicRecords.h"

#include <cstring>
#include <string>

#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "editing/transform/ResizeImage.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/VlrTable.h"
#include "platform/core/MacMemory.h"

namespace {

using Bytes = std::vector<UInt8>;

// Takes over the handle: the bytes are copied out and the handle is disposed, so a packed result
// can be passed straight in but must not be used afterwards.
Bytes bytes_of(Handle h) {
    Bytes out(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return out;
}

// The caller owns the handle and disposes it. An empty vector may have a null data pointer, so the
// copy is skipped for it.
Handle handle_of(const Bytes& b) {
    Handle h = NewHandle(Size(b.size()));
    if (!b.empty()) std::memcpy(*h, b.data(), b.size());
    return h;
}

// Big-endian builders of hand-made records.
void be(Bytes& b, UInt32 v, int n) {
    // The highest of the n bytes goes first: v = 0xFFFE with n = 2 appends FF, then FE. n must lie
    // between 1 and 4.
    for (int k = n - 1; k >= 0; --k) b.push_back(UInt8(v >> (8 * k)));
}
// Appends one tile: colour, settings, the two point counts p and q, then p + q points. The older
// layout holds the settings themselves, as the longs value, value + 1 and so on, where the newer
// one has a two-byte index.
void tile_record(Bytes& b, UInt32 colour, short index, short p, short q, bool layout1 = false,
                 SInt32 value = 0) {
    be(b, colour, 4);
    if (layout1)
        for (int k = 0; k < kMosaicValueCount; ++k) be(b, UInt32(value + k), 4);
    else
        be(b, UInt16(index), 2);
    be(b, UInt16(p), 2);
    be(b, UInt16(q), 2);
    // Point k is the pair 3k and 0 or 5, in 16.16. A negative sum of counts writes no points.
    for (int k = 0; k < p + q; ++k) {
        be(b, UInt32((k * 3) << 16), 4);
        be(b, UInt32((k % 2 * 5) << 16), 4);
    }
}

class MosaicRecords : public MosaicTest {
protected:
    void TearDown() override {
        if (other) dispose_picture(other);
        MosaicTest::TearDown();
    }
    // The second picture is made at the first call and the same one is returned from then on;
    // TearDown disposes it if a test asked for it.
    canvas* Other() {
        if (!other) other = make_picture(60, 80, "/tmp/mosaic-2.lmv", 0, false);
        return other;
    }
    // Lays a triangle with settings 1 and a square with settings 2. The two sets differ in values
    // 0 and 3, and assigning the first set again must give back index 1 instead of a third record.
    void TwoTiles() {
        const SInt32 a[kMosaicValueCount] = {10 << 16, 8 << 16, 0x8000, 2 << 16, 1, 2, 3, 4};
        const SInt32 b[kMosaicValueCount] = {12 << 16, 8 << 16, 0x8000, 3 << 16, 1, 2, 3, 4};
        ASSERT_EQ(assign_mosaic_attributes_index(doc, a), 1);
        ASSERT_EQ(assign_mosaic_attributes_index(doc, b), 2);
        ASSERT_EQ(assign_mosaic_attributes_index(doc, a), 1);
        AddTile(doc, {{2, 2}, {12, 2}, {12, 10}}, 0x00FF0000, 1);
        AddTile(doc, {{20, 20}, {30, 20}, {30, 30}, {20, 30}}, 0xAA00FF00, 2);
    }
    canvas* other = nullptr;
};

TEST_F(MosaicRecords, ADocumentWithoutTilesPacksToTheBareHeader) {
    // With null links the queue is not even an empty ring, so packing has to take this as no
    // records and not follow the links.
    doc->mosaic_attributes = {nullptr, nullptr};  // a document that never had a mosaic
    EXPECT_EQ(bytes_of(pack_mosaic_tiles(doc)), (Bytes{0xFF, 0xFE, 0, 0, 0, 0, 0, 0}));
    Handle h = handle_of({0xFF, 0xFE, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(unpack_mosaic_tiles(Other(), h, 0));
    DisposeHandle(h);
    EXPECT_EQ(get_tile_count(Other()), 0);
    // Reading zero tiles must not make the coverage plane.
    EXPECT_FALSE(Other()->xd.valid());
}

TEST_F(MosaicRecords, TilesAreWrittenFieldByFieldAndReadBackByteForByte) {
    TwoTiles();
    const Bytes packed = bytes_of(pack_mosaic_tiles(doc));
    // Header, two 34-byte attribute records, then the tiles.
    ASSERT_EQ(packed.size(), size_t(8 + 2 * 34 + (10 + 8 * (3 + 4)) + (10 + 8 * (4 + 5))));
    // The header is a two-byte layout mark, a two-byte count of attribute records and a four-byte
    // count of tiles.
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 8), (Bytes{0xFF, 0xFE, 0, 2, 0, 0, 0, 2}));
    // An attribute record is a two-byte index and eight longs, 34 bytes. The first has index 1 and
    // value 0 of 10.0, stored as 00 0A 00 00.
    EXPECT_EQ(Bytes(packed.begin() + 8, packed.begin() + 14), (Bytes{0, 1, 0, 10, 0, 0}));
    const size_t tile0 = 8 + 68;
    // The triangle's record starts at byte 76: colour, index 1, 3 outline points, 4 outset points,
    // then the first point (2.0, 2.0).
    EXPECT_EQ(Bytes(packed.begin() + long(tile0), packed.begin() + long(tile0) + 18),
              (Bytes{0, 0xFF, 0, 0, 0, 1, 0, 3, 0, 4, 0, 2, 0, 0, 0, 2, 0, 0}));
    Handle h = handle_of(packed);
    ASSERT_TRUE(unpack_mosaic_tiles(Other(), h, 0));
    DisposeHandle(h);
    ASSERT_EQ(get_tile_count(Other()), 2);
    mosaic_tile* back = Tiles(Other())[1];
    EXPECT_EQ(back->colour, 0xAA00FF00u);
    EXPECT_EQ(back->outline->count, 4);
    // The count of 4 leaves out the closing point, which is not stored for the outline; reading
    // has to put the first point again at index 4.
    EXPECT_EQ(tb_points(back->outline)[4].x, 20 << 16);  // closed again
    EXPECT_EQ(back->outline->right, 30 << 16);           // bounds computed
    EXPECT_TRUE(Other()->xd.valid());                    // the coverage plane made
    // Packing the second picture must give identical bytes, so the order of tiles and the
    // attribute indices survive the round trip too.
    EXPECT_EQ(bytes_of(pack_mosaic_tiles(Other())), packed);
    EXPECT_EQ(pick_tile(Other(), 25 << 16, 25 << 16), back);
    EXPECT_EQ(pick_tile(Other(), 40 << 16, 25 << 16), nullptr);
}

// The older layout is marked FFFF, has no count of attribute records and repeats the settings in
// each tile. Reading must gather them: the two tiles with values from 7 share record 1, and the
// one with values from 9 gets record 2, whose last value is 9 + 7 = 16.
TEST_F(MosaicRecords, TheOlderLayoutSharesOneRecordAmongEqualSettings) {
    Bytes b;
    be(b, 0xFFFF, 2);
    be(b, 3, 4);
    tile_record(b, 1, 0, 3, 1, true, 7);
    tile_record(b, 2, 0, 3, 1, true, 7);
    tile_record(b, 3, 0, 4, 2, true, 9);
    Handle h = handle_of(b);
    // Starting from null links, reading has to set up the queue before it can add the gathered
    // records.
    Other()->mosaic_attributes = {nullptr, nullptr};
    ASSERT_TRUE(unpack_mosaic_tiles(Other(), h, 0));
    DisposeHandle(h);
    const auto tiles = Tiles(Other());
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->attributes, 1);
    EXPECT_EQ(tiles[1]->attributes, 1);
    EXPECT_EQ(tiles[2]->attributes, 2);
    EXPECT_EQ(countqueue(&Other()->mosaic_attributes), 2);
    canvas::main_buffer = Other();
    ASSERT_NE(get_mosaic_attributes(2), nullptr);
    EXPECT_EQ(get_mosaic_attributes(2)->values[7], 16);
    EXPECT_EQ(get_mosaic_attributes(3), nullptr);
}

// Each case announces three tiles but writes a good one and a bad one. Reading must stop at the
// bad one, keep the first, raise a single alert and still return true, since a partial read counts
// as success.
TEST_F(MosaicRecords, HostileCountsAreRefusedKeepingTheTilesBefore) {
    struct Case {
        const char* name;
        short p, q;
        bool truncate;
    };
    const Case cases[] = {
        {"one outline point", 1, 1, false}, {"no outset point", 3, 0, false},
        {"too many outline points", 1001, 1, false}, {"too many outset points", 3, 1001, false},
        {"negative count", -5, 1, false}, {"a record past the end of the data", 3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.alerts.clear();
        Bytes b;
        be(b, 0xFFFE, 2);
        // No attribute records are announced although the tiles name index 1; the first tile is
        // kept all the same.
        be(b, 0, 2);
        be(b, 3, 4);
        tile_record(b, 0x111111, 1, 3, 2);
        // A count of 1001 is written with its points present, so that record is refused for the
        // count itself and not for missing data. The count of -5 is built as 3 here and patched in
        // below.
        tile_record(b, 0x222222, 1, c.p < 0 || c.p > 1001 ? 3 : c.p, c.q > 1001 ? 1 : c.q);
        if (c.p < 0 || c.p > 1000 || c.q > 1000) {
            // The counts as stored, beyond what the builder writes points for.
            const size_t at = 8 + 10 + 8 * 5 + 6;
            // The offset is 64: 8 for the header, 10 + 8 * 5 for the first tile, then 6 for the
            // second tile's colour and index. A count of -5 is stored as FF FB.
            b[at] = UInt8(UInt16(c.p) >> 8);
            b[at + 1] = UInt8(c.p);
            b[at + 2] = UInt8(UInt16(c.q) >> 8);
            b[at + 3] = UInt8(c.q);
        }
        // Losing 3 bytes leaves the last point's second coordinate with one byte of its four.
        if (c.truncate) b.resize(b.size() - 3);
        canvas* target = make_picture(20, 20, "/tmp/hostile.lmv", 0, false);
        Handle h = handle_of(b);
        EXPECT_TRUE(unpack_mosaic_tiles(target, h, 0));
        DisposeHandle(h);
        ASSERT_EQ(get_tile_count(target), 1);
        EXPECT_EQ(Tiles(target)[0]->colour, 0x111111u);
        EXPECT_EQ(calls.alerts, (std::vector<short>{kDamagedMosaicAlert}));
        dispose_picture(target);
    }
    // An unknown layout reads nothing and fails; so do attribute records the data cannot hold.
    calls.alerts.clear();
    Handle h = handle_of({0x12, 0x34, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(unpack_mosaic_tiles(Other(), h, 0));
    DisposeHandle(h);
    // This announces 32767 attribute records with no bytes behind them. Unlike the unknown mark it
    // returns true, but it also raises the alert and leaves no records.
    h = handle_of({0xFF, 0xFE, 0x7F, 0xFF, 0, 0, 0, 0});
    EXPECT_TRUE(unpack_mosaic_tiles(Other(), h, 0));
    DisposeHandle(h);
    EXPECT_EQ(calls.alerts, (std::vector<short>{kDamagedMosaicAlert, kDamagedMosaicAlert}));
    EXPECT_EQ(get_tile_count(Other()), 0);
    EXPECT_EQ(countqueue(&Other()->mosaic_attributes), 0);
}

TEST_F(MosaicRecords, ResizingScalesSizesAcrossAndOutlinesByEachAxis) {
    TwoTiles();
    // Height stays 60 and width goes from 80 to 160. Values 0, 1 and 3 double with the width,
    // while values 2 and 4 stay; the square's corner (30, 20) moves to (60, 20).
    resize_mosaic_tiles(doc, 60, 80, 60, 160);
    canvas::main_buffer = doc;
    const mosaic_attributes* a = get_mosaic_attributes(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->values[0], 20 << 16);
    EXPECT_EQ(a->values[1], 16 << 16);
    EXPECT_EQ(a->values[2], 0x8000);
    EXPECT_EQ(a->values[3], 4 << 16);
    EXPECT_EQ(a->values[4], 1);
    const mosaic_tile* t = Tiles(doc)[1];
    EXPECT_EQ(tb_points(t->outline)[1].x, 60 << 16);
    EXPECT_EQ(tb_points(t->outline)[1].y, 20 << 16);
    EXPECT_EQ(t->outline->right, 60 << 16);
    EXPECT_EQ(t->outline->bottom, 30 << 16);
    // The outset lies one pixel outside the outline at the new size: 39.0 beside the corner at
    // 40.0.
    EXPECT_EQ(tb_points(t->outset)[0].x, (40 << 16) - 0x10000);
}

TEST_F(MosaicRecords, CopiesOfTheListsAreTheDocumentsOwn) {
    TwoTiles();
    queue tiles{nullptr, nullptr}, attributes{nullptr, nullptr};
    ASSERT_TRUE(copy_mosaic_lists(doc, &tiles, &attributes));
    EXPECT_EQ(countqueue(&tiles), 2);
    EXPECT_EQ(countqueue(&attributes), 2);
    // The ring's previous link leads to the last tile, here the copied square. Its outline must be
    // a separate record, or freeing the copy would take the document's points with it.
    auto* copy = reinterpret_cast<mosaic_tile*>(tiles.previous);
    EXPECT_NE(copy->outline, Tiles(doc)[1]->outline);
    EXPECT_EQ(tb_points(copy->outline)[2].y, 30 << 16);
    // The copies belong to the caller. Each is unlinked before it is freed, because unlinking
    // needs the links inside the record.
    while (!emptyqueue(&tiles)) {
        queue* q = tiles.next;
        remqueue(q);
        free_mosaic_record(q);
    }
    while (!emptyqueue(&attributes)) {
        queue* q = attributes.next;
        remqueue(q);
        free_mosaic_record(q);
    }
}

// The blocks build on each other, each starting from the tiles the one before left. Comparing
// pointers shows that undo and redo relink the same records instead of making new ones.
TEST_F(MosaicRecords, EachUndoKindGoesBackAndForth) {
    TwoTiles();
    mosaic_tile* first = Tiles(doc)[0];
    mosaic_tile* second = Tiles(doc)[1];
    // 24: a stroke laid a third tile.
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicLaid, kMosaicLaidToken, false));
    mosaic_tile* laid = AddTile(doc, {{40, 40}, {50, 40}, {50, 50}}, 0x0000FF);
    ASSERT_TRUE(note_mosaic_tile(doc, laid));
    done_with_undo();
    undo(false);
    EXPECT_EQ(Tiles(doc), (std::vector<mosaic_tile*>{first, second}));
    ASSERT_FALSE(repaints.empty());
    EXPECT_EQ(repaints.back().left, 40);
    EXPECT_EQ(repaints.back().bottom, 51);
    redo();
    EXPECT_EQ(Tiles(doc), (std::vector<mosaic_tile*>{first, second, laid}));
    // 25: the first two erased go back where they were.
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicRemoved, kMosaicRemovedToken, false));
    ASSERT_TRUE(remove_mosaic_tile_for_undo(doc, first));
    // The second tile is taken out when the first is already gone, yet undo must put both back
    // ahead of the third in their old order.
    ASSERT_TRUE(remove_mosaic_tile_for_undo(doc, second));
    done_with_undo();
    EXPECT_EQ(Tiles(doc), (std::vector<mosaic_tile*>{laid}));
    undo(false);
    EXPECT_EQ(Tiles(doc), (std::vector<mosaic_tile*>{first, second, laid}));
    redo();
    EXPECT_EQ(Tiles(doc), (std::vector<mosaic_tile*>{laid}));
    undo(false);
    // 26: a tile recoloured twice comes back to its first colour, and forward to its last.
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicRecoloured, kMosaicRecolouredToken, false));
    // The colour is noted before each change. The third tile is noted twice, with 0x0000FF and
    // then 0x111111, so undo has to end on the earlier note and redo on 0x222222.
    ASSERT_TRUE(note_mosaic_colour(doc, laid, laid->colour));
    laid->colour = 0x111111;
    ASSERT_TRUE(note_mosaic_colour(doc, laid, laid->colour));
    laid->colour = 0x222222;
    ASSERT_TRUE(note_mosaic_colour(doc, first, first->colour));
    first->colour = 0x333333;
    done_with_undo();
    undo(false);
    EXPECT_EQ(laid->colour, 0x0000FFu);
    EXPECT_EQ(first->colour, 0x00FF0000u);
    redo();
    EXPECT_EQ(laid->colour, 0x222222u);
    EXPECT_EQ(first->colour, 0x333333u);
    // 28: the grout colour, and the whole picture painted again.
    repaints.clear();
    doc->paper_color = 0x00ABCDEF;
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicGrout, kMosaicGroutToken, false));
    // The record is given the old colour by hand, since the new one is already set. Undo must keep
    // 0xABCDEF for redo when it brings 0xFFFFFF back.
    newest_entry(&doc->undo_queue)->saved_long = 0x00FFFFFF;
    done_with_undo();
    undo(false);
    EXPECT_EQ(doc->paper_color, 0x00FFFFFFu);
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].left, -1);
    redo();
    EXPECT_EQ(doc->paper_color, 0x00ABCDEFu);
    // 27: the start of a mosaic keeps the picture as it was.
    ASSERT_TRUE(open_mosaic_start_undo(doc));
    Put(doc->pd, 5, 5, 0xFF102030u);
    done_with_undo();
    undo(false);
    // The mask drops the pixel's top byte, so the colour bytes alone are compared.
    EXPECT_EQ(Get(doc->pd, 5, 5) & 0x00FFFFFFu, 0x00FFFFFFu);
    redo();
    EXPECT_EQ(Get(doc->pd, 5, 5) & 0x00FFFFFFu, 0x00102030u);
}

// An erased tile is held by its undo record, so disposing the queue must free it while the tile
// still in the document stays. The gain is read from the sizes of the table's holes.
TEST_F(MosaicRecords, ARecordDisposedWhileItHoldsErasedTilesFreesThem) {
    TwoTiles();
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicRemoved, kMosaicRemovedToken, false));
    ASSERT_TRUE(remove_mosaic_tile_for_undo(doc, Tiles(doc)[0]));
    done_with_undo();
    auto free_bytes = [] {
        long n = 0;
        for (const auto& chunk : vlr_layout(mostab))
            for (const vlr_hole_view& h : chunk) n += h.size;
        return n;
    };
    const long before = free_bytes();
    dispose_undo_queue(&doc->undo_queue);
    EXPECT_EQ(get_tile_count(doc), 1);
    // The tile and its two outlines go back to the table.
    EXPECT_GE(free_bytes() - before, 56 + 2 * (16 + 40 + 8 * 4));
}

}  // namespace

namespace {

// Factor 2.0 scales both axes, so the square's corner (30, 30) goes to (60, 60) and its value 3
// from 3.0 to 6.0. Undo must restore settings as well as outlines. Tiles are fetched anew after
// each step, so no pointer is held across a resize.
TEST_F(MosaicRecords, ResizeImageScalesTheTilesAndUndoBringsThemBack) {
    TwoTiles();
    ASSERT_TRUE(resize_the_image(2.0));
    ASSERT_EQ(doc->width, 160);
    EXPECT_EQ(tb_points(Tiles(doc)[1]->outline)[2].x, 60 << 16);
    EXPECT_EQ(tb_points(Tiles(doc)[1]->outline)[2].y, 60 << 16);
    EXPECT_EQ(get_mosaic_attributes(2)->values[3], 6 << 16);
    undo(false);
    ASSERT_EQ(doc->width, 80);
    ASSERT_EQ(get_tile_count(doc), 2);
    EXPECT_EQ(tb_points(Tiles(doc)[1]->outline)[2].x, 30 << 16);
    EXPECT_EQ(get_mosaic_attributes(2)->values[3], 3 << 16);
    redo();
    EXPECT_EQ(tb_points(Tiles(doc)[1]->outline)[2].y, 60 << 16);
    EXPECT_EQ(get_mosaic_attributes(1)->values[0], 20 << 16);
}

}  // namespace
