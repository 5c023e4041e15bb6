// The records of the program's own types in a native file, through the flippers the start-up
// installs, against their bytes built by hand: big-endian where the records have their fields,
// little-endian where they keep host order, and the guides' quirk.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "document/canvas/Guides.h"
#include "app/resources/ResourceFlippers.h"
#include "document/DocumentFixture.h"
#include "fileio/native/DocumentRecords.h"
#include "fileio/native/EmbeddedPreview.h"
#include "fileio/native/RiffCodec.h"
#include "fileio/native/Thumbnails.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"

namespace {

using Bytes = std::vector<UInt8>;

// InFile sends one record through the RIFF writer and cuts its bytes out of the result, so that
// tests can hold them against bytes set by hand at fixed offsets.
class NativeFileRecords : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Installed before any record is written, because the byte order under test comes from
        // these flippers. They are removed again in TearDown so that they do not act on later
        // tests.
        InstallFlippers();
    }
    void TearDown() override {
        CoreEndianRemoveAllFlippers();
        DocumentTest::TearDown();
    }
    // The file form of one record given in memory order, and that record read back.
    Bytes InFile(OSType type, const Bytes& memory, Bytes* read_back = nullptr) {
        std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
        RIFF_IO_Block* b = ro_open(s, 0, 0, 0, 0, false, -1);
        ro_write_header(b);
        ro_AddResource(b, memory.data(), long(memory.size()), type, 0, nullptr);
        ro_EndResources(b);
        ro_close(b, true);
        const std::string file = s.str();
        // read_back is filled only when the resource is found; otherwise it keeps what it held
        // before.
        if (read_back) {
            RIFF_IO_Block* r = ri_open(s, 256, 0);
            Handle h = r ? ri_GetResource(r, type, 0, nullptr, nullptr) : nullptr;
            if (h) read_back->assign(*h, *h + GetHandleSize(h));
            DisposeHandle(h);
            ri_close(r);
        }
        // The data of the single resource begins at byte 82 of the output, 64 + 18. Anything that
        // changes what the writer puts in front of it must change these numbers too. As many bytes
        // are returned as were given, so comparing with an expected record also checks the
        // record's size.
        return Bytes(file.begin() + 64 + 18, file.begin() + 64 + 18 + long(memory.size()));
    }
};

void be16(Bytes& b, size_t at, UInt16 v) { WriteBigEndian16(&b[at], v); }
void be32(Bytes& b, size_t at, UInt32 v) { WriteBigEndian32(&b[at], v); }
// Writes the low byte first whatever the host's own order: 0x00018000 becomes 00 80 01 00.
void le32(Bytes& b, size_t at, UInt32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = UInt8(v >> (8 * i));
}

TEST_F(NativeFileRecords, GuidesKeepTheirFilesQuirk) {
    // Entries of 12 bytes: the first entry's fields at 2 and 6 turn once per entry.
    Bytes two(24), three(36);
    for (size_t i = 0; i < two.size(); ++i) two[i] = UInt8(i);
    for (size_t i = 0; i < three.size(); ++i) three[i] = UInt8(i);
    // Two entries turn the fields twice, which puts them back as they were.
    EXPECT_EQ(InFile('GUID', two), two);
    Bytes expected = three;
    // Three entries leave one turn standing: bytes 2 to 5 become 5 4 3 2 and bytes 6 to 9 become 9
    // 8 7 6, while the second and third entries are untouched. Reading turns them three times
    // more, which restores the original.
    std::reverse(expected.begin() + 2, expected.begin() + 6);
    std::reverse(expected.begin() + 6, expected.begin() + 10);
    Bytes back;
    EXPECT_EQ(InFile('GUID', three, &back), expected);
    EXPECT_EQ(back, three);
}

TEST_F(NativeFileRecords, ChannelAndLayerRecordsHaveTheirTablesOrder) {
    RIFF_Channel_Settings channel;
    channel.polarity = 0;
    channel.visible = 1;
    // 0x8001 has its top bit set and two different bytes, so both a missing swap and a slip in
    // sign would show.
    channel.opacity = 0x8001;
    channel.colour = 0xFFFF0102u;
    channel.name = "Alpha 1";
    Bytes memory(kChannelRecordSize);
    pack_channel_settings(channel, memory.data());
    // Every byte not set here must be zero in the file. The name is a Pascal string: its length,
    // 7, at byte 40 and its letters from 41.
    Bytes mask(104, 0);
    mask[1] = 1;
    be16(mask, 2, 0x8001);
    be32(mask, 4, 0xFFFF0102u);
    mask[40] = 7;
    std::memcpy(&mask[41], "Alpha 1", 7);
    Bytes back;
    EXPECT_EQ(InFile('MASK', memory, &back), mask);
    RIFF_Channel_Settings channel_back;
    unpack_channel_settings(back.data(), channel_back);
    EXPECT_EQ(channel_back.opacity, 0x8001);
    EXPECT_EQ(channel_back.colour, 0xFFFF0102u);
    EXPECT_EQ(channel_back.name, "Alpha 1");
    EXPECT_EQ(channel_back.polarity, 0);

    RIFF_Layer_Properties p;
    p.feather = 0x01020304;
    p.selected = 1;
    // source_offset is stored only for a reference, as the group further down shows, so this flag
    // has to be set for the offsets to be tested.
    p.reference = 1;
    p.composite_method = 25;
    p.reference_byte = 9;
    p.reference_count = 0x0A0B;
    p.nest_level = 2;
    p.opacity = 0x7FFF;
    p.name = "Layer 3";
    p.source_offset[0] = 0x00018000;
    p.source_offset[1] = -0x10000;
    for (int i = 0; i < 8; ++i) p.transform[i] = 0x11000000 + i;
    p.further[1] = 0x22334455;
    p.flags = 0x40040;
    p.composite_depth = 3;
    memory.assign(kLayerPropertiesRecordSize, 0);
    pack_layer_properties(p, memory.data());
    Bytes ipar(544, 0);
    be32(ipar, 0, 0x01020304);
    ipar[8] = 1;
    ipar[10] = 1;
    be16(ipar, 12, 25);
    ipar[14] = 9;
    be16(ipar, 18, 0x0A0B);
    be16(ipar, 28, 2);
    be16(ipar, 30, 0x7FFF);
    ipar[32] = 7;
    std::memcpy(&ipar[33], "Layer 3", 7);
    // These two fields keep host order and so are little-endian between big-endian neighbours.
    // -0x10000 is 0xFFFF0000 and is stored as 00 00 FF FF.
    le32(ipar, 288, 0x00018000);
    le32(ipar, 292, UInt32(-0x10000));
    for (int i = 0; i < 8; ++i) be32(ipar, 296 + 4 * i, 0x11000000 + i);
    // The eight transform values fill bytes 296 to 327, so further begins at 328 and its second
    // value lies at 332.
    be32(ipar, 332, 0x22334455);
    be32(ipar, 336, 0x40040);
    be16(ipar, 346, 3);
    EXPECT_EQ(InFile('IPAR', memory, &back), ipar);
    RIFF_Layer_Properties q;
    unpack_layer_properties(back.data(), q);
    EXPECT_EQ(q.source_offset[1], -0x10000);
    EXPECT_EQ(q.transform[7], 0x11000007);
    EXPECT_EQ(q.composite_depth, 3);
    EXPECT_EQ(q.name, "Layer 3");

    // A group fills only its selected flag, level, flags and name.
    RIFF_Layer_Properties group;
    group.selected = 1;
    group.nest_level = 1;
    group.flags = 0x40;
    group.name = "G";
    group.source_offset[0] = 5;  // not a reference: left out
    // memory still holds the full layer record from above. Packing must therefore overwrite the
    // fields a group leaves out with zeros, or the old values would turn up in the comparison with
    // g.
    pack_layer_properties(group, memory.data());
    Bytes g(544, 0);
    g[8] = 1;
    be16(g, 28, 1);
    g[32] = 1;
    g[33] = 'G';
    be32(g, 336, 0x40);
    EXPECT_EQ(InFile('IPAR', memory), g);
}

TEST_F(NativeFileRecords, TheOlderLiquidInkRecordReadsTheSameValues) {
    liquid_ink_parameters ink;
    // 0.5 to 7.5 are exact in a float, so the values can be compared for equality after the trip.
    for (int i = 0; i < 8; ++i) ink.reals[i] = 0.5f + float(i);
    ink.shorts[2] = 0x0102;
    ink.bytes_38[0] = 0xAB;
    ink.word = 0x03040506;
    ink.shorts_2[0] = -2;
    ink.bytes_50[1] = 0xCD;
    ink.flag = true;
    Bytes memory(kLiquidInkRecordSize);
    pack_liquid_ink(ink, memory.data());
    Bytes current;
    const Bytes file = InFile('LIPR', memory, &current);
    EXPECT_EQ(ReadBigEndian32(&file[0]), 0x3F000000u);  // 0.5f
    // shorts follows the eight 4-byte reals, so its third element lies at 32 + 2 * 2 = 36.
    EXPECT_EQ(ReadBigEndian16(&file[36]), 0x0102);
    EXPECT_EQ(file[38], 0xAB);
    EXPECT_EQ(ReadBigEndian32(&file[40]), 0x03040506u);
    EXPECT_EQ(file[52], 1);

    // The previous version: the same fields little-endian, 53 bytes.
    Bytes old(53, 0);
    for (int i = 0; i < 8; ++i) {
        const float f = 0.5f + float(i);
        UInt32 v;
        // Copies the float's bit pattern into an integer so that le32 can lay it out byte by byte.
        std::memcpy(&v, &f, 4);
        le32(old, 4 * i, v);
    }
    old[36] = 0x02;
    old[37] = 0x01;
    old[38] = 0xAB;
    le32(old, 40, 0x03040506);
    // -2 is 0xFFFE as a 16-bit value, low byte first.
    old[44] = 0xFE;
    old[45] = 0xFF;
    old[51] = 0xCD;
    old[52] = 1;
    // Put into a file as it stands, then read through the flippers.
    Bytes turned = old;
    // Turned once here so that the writer's own turn cancels it and the file holds the bytes of
    // old unchanged.
    flip_resource(true, 'LIPR', 53, turned.data());
    Bytes previous;
    InFile('LIPR', turned, &previous);
    ASSERT_EQ(previous.size(), 53u);
    liquid_ink_parameters a, b;
    // Both forms are unpacked into the same structure, so the fields can be compared without
    // regard to the order they were stored in.
    ASSERT_TRUE(unpack_liquid_ink(current.data(), long(current.size()), a));
    ASSERT_TRUE(unpack_liquid_ink(previous.data(), long(previous.size()), b));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.reals[i], a.reals[i]);
    EXPECT_EQ(b.shorts[2], a.shorts[2]);
    EXPECT_EQ(b.bytes_38[0], 0xAB);
    EXPECT_EQ(b.word, a.word);
    EXPECT_EQ(b.shorts_2[0], -2);
    EXPECT_EQ(b.bytes_50[1], 0xCD);
    EXPECT_TRUE(b.flag);
    // The flag is byte 52, so a length of 52 ends just short of it and the record is refused.
    EXPECT_FALSE(unpack_liquid_ink(current.data(), 52, a));
}

// The document block written with previews: its paper colour and ruler big-endian, and its
// thumbnail read from the file without opening the document, equal to the one it was made from.
TEST_F(NativeFileRecords, ADocumentsThumbnailIsReadBackWithoutOpeningIt) {
    canvas* doc = make_picture(130, 90, "/tmp/records.lmv", 0x00336699, false);
    doc->paper_color = 0x00A1B2C3;
    doc->ruler_info->unit = 3;
    doc->ruler_info->values[0] = 0x00050006;
    // The position has two different non-zero bytes, 07 and 08, so the search below can tell its
    // byte order.
    ASSERT_TRUE(add_guide_direct(doc, 0x00070008, true));
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    RIFF_IO_Block* b = ro_open(s, 0, 0, 0, 0, false, -1);
    ro_write_header(b);
    write_resources(doc, b, true);
    ro_EndResources(b);
    ro_close(b, true);
    const std::string file = s.str();
    // The searched strings are given their lengths because some hold zero bytes, which would
    // otherwise end them early.
    EXPECT_NE(file.find(std::string("\xA1\xB2\xC3", 3)), std::string::npos);
    // The unit 3 takes two bytes and the first ruler value, 0x00050006, follows it directly.
    EXPECT_NE(file.find(std::string("\x00\x03\x00\x05\x00\x06", 6)), std::string::npos);
    // The guide: vertical, its position big-endian, black.
    EXPECT_NE(file.find(std::string("\x01\x00\x00\x07\x00\x08\x00\x00\x00\x00", 10)), std::string::npos);

    Handle made = createThumbnail(doc);
    ASSERT_NE(made, nullptr);
    // The reader gets a stream with nothing but the file's bytes, so the thumbnail must come from
    // what was written.
    std::stringstream in(file, std::ios::in | std::ios::binary);
    FSSpec spec{};
    Handle read = nullptr;
    read_RIFF_preview(in, spec, read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetHandleSize(read), GetHandleSize(made));
    EXPECT_EQ(std::memcmp(*read, *made, size_t(GetHandleSize(made))), 0);
    // Both thumbnails are handles of their own and are disposed of separately from the document.
    DisposeHandle(made);
    DisposeHandle(read);
    dispose_picture(doc);
}

}  // namespace
