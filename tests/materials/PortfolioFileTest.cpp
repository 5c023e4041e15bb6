/*
 * Drives library containers through creating, adding, deleting, tile allocation, lookup and
 * reopening, and checks both the counters of the open port and the bytes in the file. Good layouts
 * are compared with images laid out by hand. The damage tests work the other way round: they close
 * a good file, overwrite one part of it, reopen it and require that the bytes stay as they were.
 * The numbers rest on a tile of 57856 bytes, where records start at 164 in tile 0 and at 24 in a
 * later attribute tile, and where a record's length counts its own 16-byte header.
 */
#include "materials/PortfolioFile.h"

#include <gtest/gtest.h>

#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "tests/materials/PortfolioFixture.h"

namespace {

constexpr OSType kTest = FOUR_CHAR_CODE("TEST");

// The bytes climb by 7 from the seed and wrap at 256, so bodies of different seeds differ at each
// position and data that lands a few bytes off does not compare equal.
Bytes Body(size_t n, UInt8 seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = UInt8(seed + i * 7);
    return b;
}

// The body is taken by value, so the caller's bytes keep their host form for later comparison
// whatever is done to the buffer passed on. Success is read from the pointer returned: a refused
// record leaves it null.
attr_pointer Add(portfolio_port* port, Bytes body, OSType type = kTest) {
    attr_pointer at;
    add_attr_record(port, body.data(), UInt32(body.size()), &at, type);
    return at;
}

// A minimal listed item record of the given name, no pixels.
Bytes Item(const std::string& name, UInt32 flags) {
    Bytes b(kItemRecordSize, 0);
    set_item_u32(b.data(), kItemFlags, flags);
    // The three pointers are set to kNullAttr explicitly instead of being left to the zero fill,
    // since tile 0 is a real tile that holds records.
    set_item_pointer(b.data(), kItemPaths, kNullAttr);
    set_item_pointer(b.data(), kItemPreview, kNullAttr);
    set_item_pointer(b.data(), kItemReserved, kNullAttr);
    // The name is a Pascal string: a length byte, then the characters without an end mark. Neither
    // the length nor the room in the slot is checked, so names here must be short.
    b[kItemName] = UInt8(name.size());
    std::memcpy(b.data() + kItemName + 1, name.data(), name.size());
    return b;
}

using PortfolioFile = PortfolioTest;

TEST_F(PortfolioFile, ANewContainerIsOneTileWithItsHeaderAndOneFreeRecord) {
    const std::string path = Path("new.pat");
    ASSERT_TRUE(create_port_file(path, kPortPatterns));
    HandLaidFile want(1);
    // There is no free tile and no separate attribute tile yet, hence -1 for both. The free list
    // starts at offset 164 of tile 0 and has one record, there are no items, and the file is one
    // tile long.
    want.Header(kPortPatterns, -1, 0, -1, attr_pointer{0, 164}, 1, 0, 1);
    // The free record covers the rest of the tile: 164 + 57692 = 57856.
    want.Free(0, 164, 57692, kNullAttr);
    EXPECT_EQ(Read(path), want.bytes);
    // Type and creator ride in the file's own attributes.
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(info.finderInfo.fileType, kPortPatterns);
    EXPECT_EQ(info.finderInfo.fileCreator, kPortCreator);
    portfolio_port* port = Open(path);
    ASSERT_TRUE(port);
    EXPECT_FALSE(port->read_only);
    EXPECT_FALSE(port->damaged);
    EXPECT_TRUE(alerts().empty());
}

// Split, taken whole, a fresh attribute tile, a deletion: the file is compared byte for byte with
// one laid out by hand.
TEST_F(PortfolioFile, RecordOperationsLayTheFileOutAsItsTablesSay) {
    portfolio_port* port = Fresh("ops.pic", kPortImagePortfolio);
    ASSERT_TRUE(port);
    // With their headers the records take 116, 57576 and 56 bytes. The first two add up to 57692,
    // exactly the free space of a new file, so the third finds no room in tile 0.
    const Bytes a = Body(100, 1), b = Body(57576 - 16, 2), c = Body(40, 3);
    // Splits the free record: the new one takes its tail, the free record keeps its place.
    EXPECT_EQ(Add(port, a), (attr_pointer{0, 57740}));
    // Exactly the rest: taken whole and unlinked.
    EXPECT_EQ(Add(port, b), (attr_pointer{0, 164}));
    EXPECT_EQ(port->header.free_records, 0);
    // No free record: a new attribute tile, its free record split in turn.
    EXPECT_EQ(Add(port, c), (attr_pointer{1, 57800}));
    // A deleted record goes to the front of the free list and links to the earlier head, the
    // remainder at offset 24 of tile 1.
    delete_attr_record(port, attr_pointer{0, 57740});

    HandLaidFile want(2);
    want.Header(kPortImagePortfolio, -1, 0, 1, attr_pointer{0, 57740}, 2, 0, 2);
    want.Record(0, 164, 57576, kTest);
    // The body starts 16 bytes into the record: 164 + 16 = 180.
    std::memcpy(want.bytes.data() + want.At(0, 180), b.data(), b.size());
    want.Free(0, 57740, 116, attr_pointer{1, 24});
    // Only the first 8 body bytes of a deleted record are overwritten, by the link to the next
    // free one. The other 92 bytes stay in the file, so the hand-laid image has to carry them too.
    std::memcpy(want.bytes.data() + want.At(0, 57740 + 24), a.data() + 8, a.size() - 8);
    want.AttrTile(1, -1, 1);
    want.Free(1, 24, 57832 - 56, kNullAttr);
    want.Record(1, 57800, 56, kTest);
    std::memcpy(want.bytes.data() + want.At(1, 57816), c.data(), c.size());
    // The file is compared after the port is closed, when its changes have been written out.
    Close(port);
    EXPECT_EQ(Read(Path("ops.pic")), want.bytes);

    port = Open(Path("ops.pic"));
    ASSERT_TRUE(port);
    EXPECT_FALSE(port->damaged);
    // The walk skips free space, so the deleted record and the remainder in tile 1 do not show up;
    // two live records are left.
    const auto records = Records(port);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].second, (attr_pointer{0, 164}));
    EXPECT_EQ(records[1].second, (attr_pointer{1, 57800}));
    OSType type = 0;
    Handle back = read_attr(port, attr_pointer{1, 57800}, &type);
    ASSERT_TRUE(back);
    EXPECT_EQ(type, kTest);
    // A Handle is a pointer to a pointer, so it is dereferenced once to reach the bytes. The
    // caller owns the one read_attr returns and disposes of it.
    EXPECT_EQ(Bytes(reinterpret_cast<UInt8*>(*back), reinterpret_cast<UInt8*>(*back) + 40), c);
    DisposeHandle(back);
}

// A body that leaves 24 bytes or fewer over in a free record passes it by.
TEST_F(PortfolioFile, AFreeRecordTooSmallToSplitIsPassedBy) {
    portfolio_port* port = Fresh("skip.pat", kPortPatterns);
    ASSERT_TRUE(port);
    // The record would be 57668 bytes and leave 57692 - 57668 = 24, too few to stand as a free
    // record, so it goes to a new tile. That tile has 164 bytes over, which makes two free records
    // in the file.
    EXPECT_EQ(Add(port, Body(57692 - 16 - 24, 1)).tile, 1);
    EXPECT_EQ(port->header.free_records, 2);
}

// A fresh attribute tile takes a record of 57,832 bytes whole, or splits when 24 bytes are left
// over; any other large body is refused before the file grows.
TEST_F(PortfolioFile, ABodyNoFreshAttributeTileHoldsIsRefusedWithoutGrowing) {
    struct Case {
        UInt32 body;
        bool stored;
    };
    // A fresh attribute tile has 57832 bytes for records. A body of 57791 needs 57807 and leaves
    // 25, enough to split; 57792 leaves 24 and 57815 leaves 1, which cannot stand alone; 57816
    // fits exactly; 57817 is one byte too long. None of these bodies fits the 57692 bytes free in
    // tile 0, so a fresh tile decides each case.
    for (const Case& k : {Case{57791, true}, Case{57792, false}, Case{57815, false}, Case{57816, true},
                          Case{57817, false}, Case{200000, false}}) {
        SCOPED_TRACE(k.body);
        portfolio_port* port = Fresh("big.pat", kPortPatterns);
        ASSERT_TRUE(port);
        const attr_pointer at = Add(port, Body(k.body, 5));
        EXPECT_EQ(!at.null(), k.stored);
        if (!k.stored) {
            // The size is judged before a tile is appended, so a refusal leaves the file at its
            // single first tile.
            EXPECT_EQ(port->header.tiles, 1);
        }
        Close(port);
    }
}

TEST_F(PortfolioFile, TilesComeFromTheFreeListOrAsAContiguousRun) {
    portfolio_port* port = Fresh("tiles.noz", kPortNozzles);
    ASSERT_TRUE(port);
    // Tile 0 holds the header, so the two new tiles are 1 and 2.
    ASSERT_TRUE(extend_portfolio(port, 2));
    // New tiles go on the list in increasing order: the last is first.
    EXPECT_EQ(port->header.first_free_tile, 2);
    EXPECT_EQ(port->header.free_tiles, 2);
    // Five wanted with two free appends exactly three.
    ASSERT_TRUE(extend_portfolio(port, 5));
    // The argument is the number of free tiles wanted in the end, not the number to add: tiles 3,
    // 4 and 5 join 1 and 2, and tile 0 makes six.
    EXPECT_EQ(port->header.tiles, 6);
    EXPECT_EQ(port->header.free_tiles, 5);
    // A run is appended even with free tiles there.
    EXPECT_EQ(alloc_port_tile(port, 3), 6);
    // The run takes tiles 6, 7 and 8, because tiles on the free list are not promised to be
    // neighbours. A single tile is taken from the head of the list instead, here tile 5.
    EXPECT_EQ(port->header.tiles, 9);
    EXPECT_EQ(alloc_port_tile(port, 1), 5);
    EXPECT_EQ(port->header.free_tiles, 4);
    // One tile out of the middle of a run can be freed by itself, and it becomes the new head of
    // the list.
    free_tile(port, 7);
    EXPECT_EQ(port->header.first_free_tile, 7);
    Close(port);
    port = Open(Path("tiles.noz"));
    ASSERT_TRUE(port);
    EXPECT_FALSE(port->damaged);
    EXPECT_EQ(Read(Path("tiles.noz")).size(), size_t(9) * kPortTileSize);
}

TEST_F(PortfolioFile, ItemsAreFoundByExactNameAmongTheListedOnes) {
    portfolio_port* port = Fresh("names.pic", kPortImagePortfolio);
    ASSERT_TRUE(port);
    // This item lacks kItemTopLevel, the flag that lists an item, so a lookup by its exact name
    // must still miss it.
    const attr_pointer child = Add(port, Item("Hidden", 0), kRecordItem);
    const attr_pointer rose = Add(port, Item("Rose", kItemTopLevel), kRecordItem);
    const attr_pointer pict = Add(port, Bytes(4096, 0x11), kRecordPreview);
    Bytes with_preview = Item("Tulip", kItemTopLevel);
    set_item_pointer(with_preview.data(), kItemPreview, pict);
    Add(port, with_preview, kRecordItem);
    struct Case {
        const char* name;
        bool found;
    };
    // The near misses cover case, a shorter name and a trailing space. The comparison has to use
    // the full length and the exact bytes.
    for (const Case& k : {Case{"Rose", true}, Case{"rose", false}, Case{"Ros", false}, Case{"Rose ", false},
                          Case{"Hidden", false}, Case{"Tulip", true}}) {
        SCOPED_TRACE(k.name);
        Str255 name;
        name[0] = UInt8(std::strlen(k.name));
        std::memcpy(name + 1, k.name, name[0]);
        attr_pointer at;
        EXPECT_EQ(lookup_FLOT_resource(port, name, &at), k.found);
        if (!k.found) {
            EXPECT_TRUE(at.null());
        }
    }
    attr_pointer at;
    ASSERT_TRUE(lookup_FLOT_resource(port, reinterpret_cast<const UInt8*>("\x04Rose"), &at));
    EXPECT_EQ(at, rose);
    // The item is found, but its preview pointer is null, so there is no picture to return.
    EXPECT_FALSE(pf_get_pict_resource(port, reinterpret_cast<const UInt8*>("\x04Rose")));
    Handle p = pf_get_pict_resource(port, reinterpret_cast<const UInt8*>("\x05Tulip"));
    ASSERT_TRUE(p);
    EXPECT_EQ(GetHandleSize(p), 4096);
    DisposeHandle(p);
    // A record that is not an item is left alone.
    const SInt32 free_before = port->header.free_records;
    // The address is that of a preview record. The type is checked before anything is freed, so
    // the free record count must not move.
    delete_dp_item_by_addr(port, pict, true);
    EXPECT_EQ(port->header.free_records, free_before);
    (void)child;
}

// Each damaged file opens read only after the alert, and nothing written to it reaches the disk.
TEST_F(PortfolioFile, ADamagedFileOpensReadOnlyAndIsNeverWritten) {
    // Each case overwrites one four-byte field at an absolute place in the file. Offsets up to 32
    // lie in the header of tile 0, 164 is the length of its first record, and t1 is the start of
    // tile 1, where the link to the next attribute tile is kept.
    struct Case {
        const char* what;
        size_t at;
        UInt32 value;
        bool truncate;
    };
    const size_t t1 = kPortTileSize;
    const Case cases[] = {
        {"tile count beyond the file", 32, 9, false},
        {"no tiles", 32, 0, false},
        {"free tile count without a list", 8, 1, false},
        {"free tile outside the file", 4, 77, false},
        {"attribute tile outside the file", 12, 400, false},
        {"attribute chain that loops", t1 + 0, 1, false},
        {"record length below a header", 164, 8, false},
        {"record running past its tile", 164, 60000, false},
        {"records not filling the tile", 164, 57000, false},
        {"free record count wrong", 24, 5, false},
        {"free record pointer to no record", 16, 0x7FFFFFFF, false},
        {"file cut short", 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = Path("damaged.pic");
        portfolio_port* port = Fresh("damaged.pic", kPortImagePortfolio);
        ASSERT_TRUE(port);
        // A second attribute tile, so that its chain can be broken.
        ASSERT_EQ(Add(port, Body(57000, 1)).tile, 0);
        ASSERT_EQ(Add(port, Body(1000, 2)).tile, 1);
        Close(port);
        Bytes bytes = Read(path);
        if (k.truncate)
            bytes.resize(bytes.size() - 100);
        else
            PutBE(bytes, k.at, k.value);
        Write(path, bytes);
        // Making the good file must not count, so the list is emptied just before the damaged one
        // is opened; exactly one alert may follow.
        alerts().clear();
        port = Open(path);
        ASSERT_TRUE(port);
        EXPECT_TRUE(port->damaged);
        EXPECT_TRUE(port->read_only);
        EXPECT_EQ(alerts(), std::vector<short>{kDamagedLibraryAlert});
        // Each way of changing the port is tried in turn. The calls that return something report
        // refusal by a null pointer, -1 or false, and the two deletions have to do nothing.
        EXPECT_TRUE(Add(port, Body(10, 3)).null());
        EXPECT_EQ(alloc_port_tile(port, 1), -1);
        EXPECT_FALSE(extend_portfolio(port, 3));
        delete_attr_record(port, attr_pointer{0, 164});
        delete_data_portfolio_item(port, reinterpret_cast<const UInt8*>("\x01x"));
        // The walk itself must end: over a chain that loops, a traversal without a limit would
        // keep this test running for ever.
        Records(port);
        Close(port);
        // Comparing after the close also covers what closing might write, such as the header.
        EXPECT_EQ(Read(path), bytes);
    }
}

// Damage inside an item is found when the item is reached: it is refused and the port stops
// writing.
TEST_F(PortfolioFile, AnItemThatDoesNotHoldTogetherIsRefused) {
    // The offset counts from the start of the item's body and size is the width of the field in
    // bytes. A size of 0 marks the case that changes the free list instead of the item.
    struct Case {
        const char* what;
        UInt32 offset;
        UInt32 value;
        int size;
    };
    const Case cases[] = {
        {"tile rows that its height does not give", kItemRows, 5, 2},
        {"array larger than its body", kItemColumns, 300, 2},
        {"tile index outside the file", kItemArray, 50, 4},
        {"tile 0 as data", kItemArray, 0, 4},
        {"preview pointing nowhere", kItemPreview, 3, 4},
        {"group child that is itself", kItemArray + 4, 0, 4},
        {"tile also on the free list", 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        portfolio_port* port = Fresh("item.pic", kPortImagePortfolio);
        ASSERT_TRUE(port);
        // The item needs a data tile of its own. In a new file the first one allocated is tile 1,
        // the index put in the array below.
        ASSERT_EQ(alloc_port_tile(port, 1), 1);
        Bytes item = Item("One", kItemTopLevel);
        set_item_u16(item.data(), kItemHeight, 10);
        set_item_u16(item.data(), kItemWidth, 10);
        set_item_u16(item.data(), kItemRows, 1);
        set_item_u16(item.data(), kItemColumns, 1);
        // Eight extra bytes hold the array: a single tile index uses four of them, a group's child
        // pointer uses the tile and the offset, four each.
        item.resize(kItemRecordSize + 8, 0);
        set_item_u32(item.data(), kItemArray, 1);
        // The case is picked by a word in its label, so rewording the label would change what is
        // tested.
        const bool group = std::string(k.what).find("group") != std::string::npos;
        if (group) {
            set_item_u32(item.data(), kItemFlags, kItemTopLevel | kItemGroup);
            set_item_u16(item.data(), kItemRows, 1);
            set_item_u16(item.data(), kItemColumns, 0);
        }
        const attr_pointer at = Add(port, item, kRecordItem);
        ASSERT_FALSE(at.null());
        // The plain item must pass before it is damaged, or the later refusal would prove nothing.
        // The group is excused because its array still holds a tile index where a child pointer
        // belongs.
        ASSERT_TRUE(check_item(port, at) || group);
        Close(port);
        const std::string path = Path("item.pic");
        Bytes bytes = Read(path);
        // Place of the item's body in the file: whole tiles before it, its offset within the tile,
        // then the record header.
        const size_t body = size_t(at.tile) * kPortTileSize + at.offset + kAttrHeaderSize;
        if (group) {
            // The child pointer is given the item's own address, so a check that followed children
            // without noticing would not come to an end.
            PutBE(bytes, body + kItemArray, UInt32(at.tile));
            PutBE(bytes, body + kItemArray + 4, at.offset);
        } else if (k.size == 0) {
            // The item's tile pushed on the free list as well: freeing it again would loop the list.
            PutBE(bytes, 4, 1);
            // Head 1, count 1 and an end mark in tile 1 make a free list that is consistent by
            // itself. The conflict shows only when the item's array is compared with the list.
            PutBE(bytes, 8, 1);
            PutBE(bytes, kPortTileSize, UInt32(-1));
        } else {
            PutBE(bytes, body + k.offset, k.value, k.size);
        }
        Write(path, bytes);
        port = Open(path);
        ASSERT_TRUE(port);
        EXPECT_FALSE(check_item(port, at));
        EXPECT_TRUE(port->damaged);
        // Deleting would free the item's tiles and record, so after the failed check it must
        // change nothing, as the byte comparison below confirms.
        delete_dp_item_by_addr(port, at, true);
        Close(port);
        EXPECT_EQ(Read(path), bytes);
    }
}

TEST_F(PortfolioFile, ItemFieldsTravelBigEndianFieldByField) {
    Bytes item = Item("Ab", kItemTopLevel | kItemGroup);
    item.resize(kItemRecordSize + 8);
    set_item_u16(item.data(), kItemHeight, 0x0102);
    set_item_u16(item.data(), kItemRows, 1);
    set_item_u32(item.data(), kItemResolution, 0x00480000);
    set_item_pointer(item.data(), kItemArray, attr_pointer{3, 0x44});
    // A copy in host order, so that converting out and back can be shown to restore each byte.
    const Bytes host = item;
    // The conversion works in place, and the last argument gives the direction: true to the file's
    // byte order, false back to the host's. The group flag makes the array a list of pointers.
    ASSERT_TRUE(swap_attr_body(item.data(), UInt32(item.size()), kRecordItem, true));
    EXPECT_EQ(item[3], 0x11);  // flags
    // The high byte comes first: 0x0102 is stored as 01 02, and the resolution 0x00480000 as 00 48
    // 00 00, which puts 0x48 at index 1.
    EXPECT_EQ(item[kItemHeight], 0x01);
    EXPECT_EQ(item[kItemRows + 1], 0x01);
    EXPECT_EQ(item[kItemResolution + 1], 0x48);
    EXPECT_EQ(item[kItemArray + 3], 3);
    EXPECT_EQ(item[kItemArray + 7], 0x44);
    EXPECT_EQ(item[kItemName], 2);  // names are not converted
    ASSERT_TRUE(swap_attr_body(item.data(), UInt32(item.size()), kRecordItem, false));
    EXPECT_EQ(item, host);
}

}  // namespace
