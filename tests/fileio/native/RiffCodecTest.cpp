/*
 * Drives the RIFF block writer (the ro_ calls) and reader (the ri_ calls) against string streams,
 * comparing exact bytes where the layout matters and pixels where a round trip is enough. A block
 * is written in a fixed order: open, header, value table, dictionary, extended table, chunks,
 * close. Every line of the dictionary's statistics must be counted before the first line is coded.
 * The Huffman tree and dictionary are globals shared by writer and reader, so building or loading
 * one replaces the last. The later tests damage good blocks and expect a refusal, and compare
 * batched coding with coding line by line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

using Bytes = std::vector<UInt8>;

// Takes the stream's whole buffer, wherever its read and write positions stand.
Bytes bytes_of(const std::stringstream& s) {
    const std::string t = s.str();
    return Bytes(t.begin(), t.end());
}

std::stringstream stream_of(const Bytes& b) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    s.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    s.seekg(0);
    return s;
}

std::stringstream empty_stream() {
    return std::stringstream(std::ios::in | std::ios::out | std::ios::binary);
}

// Swapping is its own inverse, so one flipper serves both directions and can ignore the flag that
// tells them apart. An odd last byte is left as it is.
OSStatus swap_words(OSType, OSType, SInt16, void* data, UInt32 size, Boolean, void*) {
    UInt16* w = static_cast<UInt16*>(data);
    for (UInt32 i = 0; i < size / 2; ++i) w[i] = EndianU16_Swap(w[i]);
    return noErr;
}

// The built-in dictionary comes from the program's resources, with its words in memory order
// as the program's start-up flippers leave them; 'TEST' stands for one of the program's own
// record types.
class RiffCodec : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(riff_init());
        resources_ = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(resources_, kResFileNotOpened);
        // Without this flipper the dictionary's 16-bit words would stay in the resource file's
        // big-endian order.
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, kRiffDefaultDictionaryType,
                                 swap_words, nullptr);
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, 'TEST', swap_words, nullptr);
    }
    void TearDown() override {
        CoreEndianRemoveAllFlippers();
        // A test may close the file itself and set resources_ back to kResFileNotOpened; the check
        // prevents a second close.
        if (resources_ != kResFileNotOpened) CloseResFile(resources_);
    }
    ResFileRefNum resources_ = kResFileNotOpened;
};

// Writes one block of `rows` lines of every chunk given (chunk index, format, lines), with the
// dictionary made from the first chunk's lines.
struct Chunk {
    short index;
    short format;
    std::vector<std::vector<UInt32>> words;  // formats 5, 7, 9
    std::vector<Bytes> bytes;                // formats 0, 8
};

// `raw` asks for an uncoded block, but ro_open may choose one by itself, and `was_raw` reports the
// outcome. `stats_rows` limits how many lines are counted for the dictionary (-1 counts them all),
// so later lines can hold values that have no code. More than three entries selects the extended
// version.
Bytes write_block(short rows, short width, short format, const std::vector<Chunk>& chunks,
                  short entries, bool raw = false, bool* was_raw = nullptr,
                  short stats_rows = -1) {
    auto out = empty_stream();
    RIFF_IO_Block* b = ro_open(out, rows, width, format, entries, raw, -1);
    EXPECT_NE(b, nullptr);
    if (!b) return {};
    if (was_raw) *was_raw = b->raw;
    // ro_open receives the sizes but the caller still fills in the header, and must do so before
    // ro_write_header.
    b->header.version = entries > 3 ? kRiffVersionExtended : kRiffVersion;
    b->header.rows = rows;
    b->header.width = width;
    b->header.format = format;
    ro_write_header(b);
    ro_write_value_table(b);
    auto line = [](const Chunk& c, size_t i) -> const void* {
        return c.words.empty() ? static_cast<const void*>(c.bytes[i].data()) : c.words[i].data();
    };
    // A raw block has no dictionary, so there is nothing to count for it.
    if (!b->raw) {
        long counts[256] = {};
        const short counted = stats_rows < 0 ? rows : stats_rows;
        // The statistics come from the first chunk alone; the other chunks are coded with the same
        // dictionary.
        for (size_t i = 0; i < size_t(counted); ++i) ro_compute(b, line(chunks[0], i), counts);
        ro_write_dictionary(b, counts);
    }
    if (entries > 0) ro_write_extended_table(b);
    for (const Chunk& c : chunks) {
        ro_chunk(b, c.format, c.index);
        for (size_t i = 0; i < size_t(rows); ++i) EXPECT_EQ(ro_scan(b, line(c, i)), 0);
    }
    ro_close(b, true);
    EXPECT_TRUE(out.good());
    return bytes_of(out);
}

// The first line of chunk 0 as `width` pixels (four bytes each), and that it was the last.
std::vector<UInt32> only_line(const Bytes& file, size_t width) {
    auto in = stream_of(file);
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    EXPECT_NE(b, nullptr);
    std::vector<UInt32> px(width);
    if (!b) return px;
    EXPECT_TRUE(ri_chunk(b, 0));
    EXPECT_EQ(ri_scan(b, px.data()), kRiffScanDone);
    // The same buffer is passed again and then returned, so this call must also leave the pixels
    // untouched.
    EXPECT_EQ(ri_scan(b, px.data()), kRiffScanAllRowsRead);
    ri_close(b);
    return px;
}

TEST_F(RiffCodec, AOneLineBlockIsTheFormatByteForByte) {
    // Two pixels: planes 01 05 | 02 06 | 03 07 | 04 08, then the horizontal delta
    // 01 04 FD 04 FD 04 FD 04. Its statistics give the tree 04 "0", FD "11", 00 "100",
    // 01 "101"; the line codes to 0 11 0 11 0 11 0, two bytes, beating run-length and stored.
    const Bytes file = write_block(1, 2, 7, {{0, 7, {{0x01020304u, 0x05060708u}}, {}}}, 0);
    // The header takes 64 bytes. The first chunk's offset, at 14, is 64 + 256 + 12 = 332: header,
    // value table and three dictionary entries of four bytes. The block length, at 56, adds the
    // one six-byte line and gives 338.
    Bytes want(64, 0);
    WriteBigEndian32(&want[0], 0x20000);
    WriteBigEndian16(&want[4], 1);
    WriteBigEndian16(&want[6], 2);
    WriteBigEndian16(&want[10], 7);
    WriteBigEndian16(&want[12], 256);
    WriteBigEndian32(&want[14], 64 + 256 + 12);
    WriteBigEndian16(&want[34], 3);
    WriteBigEndian32(&want[56], 338);
    for (int i = 0; i < 256; ++i) want.push_back(UInt8(i));
    // Each entry is a pair of 16-bit words, for a 0 bit and a 1 bit. A word with its high bit set
    // is a value; otherwise it is the byte offset of the next entry. So 11 goes from the first
    // entry to offset 4 and ends at FD, and 100 goes on to offset 8 and ends at 00.
    for (UInt8 v : {0x80, 0x04, 0x00, 0x04, 0x00, 0x08, 0x80, 0xFD, 0x80, 0x00, 0x80, 0x01})
        want.push_back(v);
    // Form 0, the line's first byte 01 uncoded, the line length 6, then the bits 0110 1101 10
    // padded with zeros to 6D 80.
    for (UInt8 v : {0x00, 0x01, 0x00, 0x06, 0x6D, 0x80}) want.push_back(v);
    EXPECT_EQ(file, want);
    EXPECT_EQ(only_line(file, 2), (std::vector<UInt32>{0x01020304u, 0x05060708u}));
}

TEST_F(RiffCodec, TheTreeTakesTheFirstOfEqualWeightsAndTheDictionaryFollowsIt) {
    long counts[256] = {};
    counts[2] = 2;  // 0 and 1 are raised to 1
    const short root = h_build(counts);
    // Leaves take nodes 0 to 255. Node 256 joins 0 and 1 with weight 2, which ties with value 2;
    // the lower node is taken first and gets the code "0", and 257 becomes the root.
    EXPECT_EQ(root, 257);
    // The weighted code length: 2 x 1 bit for value 2, and 1 x 2 bits each for values 0 and 1.
    EXPECT_EQ(h_bitassign(root), 6);
    ASSERT_EQ(huff_dict(root), 2);
    EXPECT_EQ(UInt16(dictionary[0].zero), 0x8002);
    EXPECT_EQ(dictionary[0].one, 4);
    EXPECT_EQ(UInt16(dictionary[1].zero), 0x8000);
    EXPECT_EQ(UInt16(dictionary[1].one), 0x8001);
    EXPECT_TRUE(h_tree[3].flags & kNodeAbsent);

    // 2 "0", 0 "10", 1 "11": the line 7 | 2 0 1 2 packs into 0101 1000, padded to even.
    const UInt8 line[] = {7, 2, 0, 1, 2};
    UInt8 out[32] = {};
    ASSERT_EQ(huffscan(line, 5, out), 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 7, 0, 6, 0x58, 0}));
    // Value 3 was not counted and has no code, so the line cannot take this form at all.
    const UInt8 absent[] = {7, 2, 3};
    EXPECT_EQ(huffscan(absent, 3, out), -1);
}

TEST_F(RiffCodec, RunLengthPacketsSplitAtTwoHundredFiftySixAndEndInLiterals) {
    UInt8 out[1024];
    Bytes line = {9};
    line.insert(line.end(), 257, 0xAA);
    line.insert(line.end(), {1, 2, 3});
    // The head is form 2, the first byte 9 and the length 16. A packet is 1, count - 1, value for
    // a run, or 0, count - 1, bytes for a literal. The 257 equal bytes become runs of 256 and 1,
    // and a zero pads 15 bytes to 16.
    ASSERT_EQ(rlescan(line.data(), long(line.size()), out), 16);
    EXPECT_EQ(Bytes(out, out + 16),
              (Bytes{2, 9, 0, 16, 1, 255, 0xAA, 1, 0, 0xAA, 0, 2, 1, 2, 3, 0}));

    // A literal runs until four equal bytes start; the rest of the line joins it.
    const Bytes mixed = {0, 1, 2, 3, 4, 5, 5, 5, 5, 6, 7};
    ASSERT_EQ(rlescan(mixed.data(), long(mixed.size()), out), 18);
    EXPECT_EQ(Bytes(out, out + 18),
              (Bytes{2, 0, 0, 18, 0, 3, 1, 2, 3, 4, 1, 3, 5, 0, 1, 6, 7, 0}));
    UInt8 back[16] = {};
    ASSERT_TRUE(unrlescan(out, back, long(mixed.size()), 18));
    // The line's first byte travels in the head, not in the packets, so the comparison starts at
    // index 1.
    EXPECT_EQ(Bytes(back + 1, back + 11), Bytes(mixed.begin() + 1, mixed.end()));
    EXPECT_FALSE(unrlescan(out, back, 12, 18));  // the packets hold one byte too few

    Bytes literal(600);
    // Steps of 7 keep neighbouring bytes different, so no run can start. After the first byte, 599
    // remain and split into literals of 256, 256 and 87.
    for (size_t i = 0; i < literal.size(); ++i) literal[i] = UInt8(i * 7);
    const long n = rlescan(literal.data(), long(literal.size()), out);
    EXPECT_EQ(n, 4 + 2 + 256 + 2 + 256 + 2 + 87 + 1);
    EXPECT_EQ(out[4 + 258], 0);
    EXPECT_EQ(out[4 + 258 + 1], 255);
    EXPECT_EQ(out[4 + 516 + 1], 86);
}

TEST_F(RiffCodec, EveryFormChosenReadsBack) {
    // Statistics of the first three lines: two of small varied values (Huffman), one repeated
    // (all zero after the vertical delta: run-length); then noise with values never counted
    // (stored).
    const short width = 40, rows = 6;
    Chunk colour{0, 7, {}, {}};
    for (short r = 0; r < rows; ++r) {
        std::vector<UInt32> l(width);
        for (short x = 0; x < width; ++x) {
            const UInt32 v = r == 0 ? UInt32(x * x % 7) : UInt32((x * 3 + 1) % 5);
            // The factor 0x01010101 makes the four planes equal. Rows 1 and 2 are the same, so row
            // 2 has a vertical delta of zero; rows 3 to 5 are the noise.
            l[size_t(x)] = r < 3 ? v * 0x01010101u : UInt32(x + 1) * 2654435761u * UInt32(r);
        }
        colour.words.push_back(l);
    }
    // Chunks 0 to 2 share the header's format.
    Chunk second{1, 7, {}, {}};
    for (short r = 0; r < rows; ++r) second.words.push_back(std::vector<UInt32>(width, UInt32(r) << 28));
    const Bytes file = write_block(rows, width, 7, {colour, second}, 0, false, nullptr, 3);

    std::vector<int> forms(3);
    auto in = stream_of(file);
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(ri_chunk(b, 0));
    for (short r = 0; r < rows; ++r) {
        // The form is the line's first byte. It is peeked at and the position restored, because
        // ri_scan has to start at the head of the line.
        const std::streampos at = in.tellg();
        UInt8 form = 0;
        in.read(reinterpret_cast<char*>(&form), 1);
        in.seekg(at);
        // at() throws on a form above 2, so an unknown one cannot pass unnoticed.
        ++forms.at(form);
        std::vector<UInt32> px(width);
        ASSERT_EQ(ri_scan(b, px.data()), kRiffScanDone) << r;
        EXPECT_EQ(px, colour.words[size_t(r)]) << r;
    }
    EXPECT_GT(forms[kRiffLineHuffman], 0);
    EXPECT_GT(forms[kRiffLineStored], 0);
    EXPECT_GT(forms[kRiffLineRunLength], 0);
    ASSERT_TRUE(ri_chunk(b, 1));
    for (short r = 0; r < rows; ++r) {
        std::vector<UInt32> px(width);
        ASSERT_EQ(ri_scan(b, px.data()), kRiffScanDone);
        EXPECT_EQ(px, second.words[size_t(r)]);
    }
    // Index 2 is within the header's range but no such chunk was written.
    EXPECT_FALSE(ri_chunk(b, 2));
    ri_close(b);
}

TEST_F(RiffCodec, ChannelsAndTheDepthPlaneGoInTheExtendedTable) {
    const short width = 5, rows = 3;
    Chunk colour{0, 7, {}, {}}, channel{3, 8, {}, {}}, depth{5, 9, {}, {}};
    for (short r = 0; r < rows; ++r) {
        colour.words.push_back(std::vector<UInt32>(width, 0x11223344u * UInt32(r + 1)));
        channel.bytes.push_back(Bytes{1, 2, 3, 4, UInt8(r)});
        depth.words.push_back(std::vector<UInt32>(width, 0x01000000u * UInt32(r)));
    }
    // One channel: entries 0-2, the channel, the empty end of the list, the depth plane.
    const Bytes file = write_block(rows, width, 7, {colour, channel, depth}, 7);
    auto in = stream_of(file);
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(ri_chunk(b, 3));
    // Choosing a chunk also switches the block's format. Format 8 gives one byte per pixel where 7
    // and 9 give four, so the line buffer has to fit the chunk chosen.
    EXPECT_EQ(b->format, 8);
    for (short r = 0; r < rows; ++r) {
        Bytes m(width);
        ASSERT_EQ(ri_scan(b, m.data()), kRiffScanDone);
        EXPECT_EQ(m, channel.bytes[size_t(r)]);
    }
    // A missing chunk is an ordinary answer: the block stays usable, and chunk 5 can still be
    // chosen afterwards.
    EXPECT_FALSE(ri_chunk(b, 4));
    EXPECT_FALSE(ri_chunk(b, 6));
    ASSERT_TRUE(ri_chunk(b, 5));
    EXPECT_EQ(b->format, 9);
    std::vector<UInt32> px(width);
    for (short r = 0; r < rows; ++r) {
        ASSERT_EQ(ri_scan(b, px.data()), kRiffScanDone);
        EXPECT_EQ(px, depth.words[size_t(r)]);
    }
    // The same table means nothing to a block of the first version.
    b->header.version = kRiffVersion;
    EXPECT_FALSE(ri_chunk(b, 3));
    ri_close(b);
}

TEST_F(RiffCodec, LinesNoCodedFormCarriesGoRaw) {
    // A one-pixel channel codes below the reader's least line; a plane of 16,383 four-byte
    // pixels passes the 16-bit line length. Both blocks are written raw and read back.
    struct Case {
        short width;
        short format;
    };
    // 16,383 x 4 is 65,532 bytes; the four-byte head and even padding bring a stored line to
    // 65,536, one more than 16 bits hold. A mask line of three puts one byte in the head and
    // leaves two to code, which reaches the least length of 6, so it is the one case here that is
    // coded.
    for (const Case c : {Case{1, 8}, Case{1, 7}, Case{16383, 7}, Case{3, 8}}) {
        const short rows = 2;
        Chunk chunk{0, c.format, {}, {}};
        for (short r = 0; r < rows; ++r) {
            if (c.format == 8) {
                Bytes l(size_t(c.width));
                for (size_t x = 0; x < l.size(); ++x) l[x] = UInt8(x * 3 + r);
                chunk.bytes.push_back(l);
            } else {
                std::vector<UInt32> l(size_t(c.width));
                for (size_t x = 0; x < l.size(); ++x) l[x] = UInt32(x * 2654435761u) ^ UInt32(r);
                chunk.words.push_back(l);
            }
        }
        bool raw = false;
        const Bytes file = write_block(rows, c.width, c.format, {chunk}, 0, false, &raw);
        EXPECT_EQ(raw, c.width != 3) << c.width;
        auto in = stream_of(file);
        RIFF_IO_Block* b = ri_open(in, 256, 0);
        ASSERT_NE(b, nullptr);
        // The choice made at writing is kept in the header's flags, which is how the reader knows
        // that the lines have no heads.
        EXPECT_EQ((b->header.flags & kRiffRaw) != 0, raw);
        ASSERT_TRUE(ri_chunk(b, 0));
        for (short r = 0; r < rows; ++r) {
            if (c.format == 8) {
                Bytes l(size_t(c.width));
                ASSERT_EQ(ri_scan(b, l.data()), kRiffScanDone);
                EXPECT_EQ(l, chunk.bytes[size_t(r)]);
            } else {
                std::vector<UInt32> l(size_t(c.width));
                ASSERT_EQ(ri_scan(b, l.data()), kRiffScanDone);
                EXPECT_EQ(l, chunk.words[size_t(r)]);
            }
        }
        ri_close(b);
    }
    // Raw four-byte pixels are stored most significant byte first.
    const Bytes file = write_block(1, 1, 7, {{0, 7, {{0xA1B2C3D4u}}, {}}}, 0);
    // With no dictionary the first line follows the value table directly, at 64 + 256 = 320.
    EXPECT_EQ(Bytes(file.begin() + 320, file.begin() + 324), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST_F(RiffCodec, ABlockThatCouldPassThe32BitOffsetsIsRefusedBeforeAnythingIsWritten) {
    auto out = empty_stream();
    // One chunk of this size already takes 32,767 x 16,382 x 4 = 2,147,155,976 bytes, just under
    // 2^31, and the block may have more of them. The block below needs 32,000,000 bytes a chunk,
    // so even eight stay far within range.
    EXPECT_EQ(ro_open(out, 32767, 16382, 7, 8, false, -1), nullptr);
    EXPECT_TRUE(out.str().empty());
    RIFF_IO_Block* fits = ro_open(out, 2000, 4000, 7, 8, false, -1);
    EXPECT_NE(fits, nullptr);
    ro_close(fits, false);
}

TEST_F(RiffCodec, HeaderOnlyAndShapeBlocksOpenWithoutADictionary) {
    for (UInt16 flags : {UInt16(kRiffLayer), UInt16(kRiffLayer | kRiffShape)}) {
        auto out = empty_stream();
        const bool shape = flags & kRiffShape;
        RIFF_IO_Block* b = ro_open(out, 0, 0, 0, 0, false, -1);
        ASSERT_NE(b, nullptr);
        b->header.flags = flags;
        b->header.rows = shape ? 10 : 0;
        b->header.width = shape ? 10 : 0;
        // More than 511 entries would make the reader refuse a block with pixels. That this one
        // opens shows that the count is not read here.
        b->header.dictionary_entries = 600;  // never looked at
        ro_write_header(b);
        if (shape) out.write("shape", 5);
        ro_close(b, true);
        const Bytes file = bytes_of(out);
        // The header and the five bytes of "shape" make 69, which closing pads to an even 70 and
        // records as the block length.
        EXPECT_EQ(file.size(), shape ? 70u : 64u);
        auto in = stream_of(file);
        RIFF_IO_Block* r = ri_open(in, 256, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->header.flags, flags);
        EXPECT_EQ(r->header.length, shape ? 70 : 64);
        // The reader must stop right behind the header, where the shape's own data begins.
        EXPECT_EQ(in.tellg(), 64);
        ri_close(r);
    }
}

TEST_F(RiffCodec, ResourcesAreTaggedNamedAndOwnTypesBigEndian) {
    auto out = empty_stream();
    RIFF_IO_Block* b = ro_open(out, 0, 0, 0, 0, false, -1);
    ASSERT_NE(b, nullptr);
    b->header.version = kRiffVersion;
    ro_write_header(b);
    const UInt16 own[2] = {0x1234, 0xABCD};
    // The literal is split because a, b and c are hex digits and would otherwise be taken into the
    // \x escape. The first byte is the name's length.
    const unsigned char name[] = "\x03" "abc";
    ro_AddResource(b, own, 4, 'TEST', 7, name);
    ro_AddResource(b, "odd", 3, 'TEXT', 1, nullptr);
    Handle h = NewHandle(2);
    std::memcpy(*h, "hi", 2);
    ro_AddResource(b, h, 'TEXT', 2, nullptr);
    // The handle stays the caller's and may go as soon as the call returns, before the block is
    // closed.
    DisposeHandle(h);
    ro_EndResources(b);
    ro_close(b, true);
    const Bytes file = bytes_of(out);
    // 18-byte header, the name padded to 4, the data of 'TEST' in file order.
    const Bytes first = {0, 0, 0, 26, 'T', 'E', 'S', 'T', 0, 7, 0, 22, 0, 0, 0, 4, 0, 4,
                         3, 'a', 'b', 'c', 0x12, 0x34, 0xAB, 0xCD};
    EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 90), first);
    // The second record starts at 64 + 26 = 90. It has no name, so its total is 18 + 4.
    EXPECT_EQ(file[90 + 3], 22);  // "odd" rounds up to 4
    // A total of zero ends the list.
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0, 0, 0, 0}));

    auto in = stream_of(file);
    RIFF_IO_Block* r = ri_open(in, 256, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->header.resources, 64);
    unsigned char got_name[256] = {};
    long position = 0;
    Handle own_back = ri_GetResource(r, 'TEST', 7, got_name, &position);
    ASSERT_NE(own_back, nullptr);
    // The file holds 'TEST' big-endian; the flipper has turned the words back, so they match the
    // array in memory.
    EXPECT_EQ(std::memcmp(*own_back, own, 4), 0);
    EXPECT_EQ(got_name[0], 3);
    // The position of the data itself, past the record's header and name. The returned handle
    // belongs to the caller.
    EXPECT_EQ(position, 64 + 22);
    DisposeHandle(own_back);
    EXPECT_EQ(ri_GetResource(r, 'TEXT', 9, nullptr, nullptr), nullptr);
    Handle second = ri_GetResource(r, 'TEXT', 2, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    // The length is stored apart from any padding, so the handle comes back with the exact two
    // bytes.
    EXPECT_EQ(GetHandleSize(second), 2);
    EXPECT_EQ(std::memcmp(*second, "hi", 2), 0);
    DisposeHandle(second);
    ri_close(r);
}

TEST_F(RiffCodec, OtherLevelsAreRescaledAndACountOfZeroTakesTheBuiltInDictionary) {
    // Raw lines carry no dictionary: the built-in one is loaded and must exist.
    const Bytes file = write_block(1, 4, 8, {{0, 8, {}, {Bytes{0, 85, 170, 255}}}}, 0, true);
    auto in = stream_of(file);
    // The block has 256 levels and the reader asks for 16, so values are scaled by 15/255: 85
    // becomes 5 and 170 becomes 10.
    RIFF_IO_Block* b = ri_open(in, 16, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->remap);
    EXPECT_EQ(dictionary_count, 255);
    ASSERT_TRUE(ri_chunk(b, 0));
    Bytes l(4);
    ASSERT_EQ(ri_scan(b, l.data()), kRiffScanDone);
    EXPECT_EQ(l, (Bytes{0, 5, 10, 15}));
    ri_close(b);

    CloseResFile(resources_);
    // Marks the file as closed for TearDown(). Without the resource file the built-in dictionary
    // cannot be loaded, and the open fails even though these raw lines would not use it.
    resources_ = kResFileNotOpened;
    auto again = stream_of(file);
    EXPECT_EQ(ri_open(again, 256, 0), nullptr);
}

TEST_F(RiffCodec, GreyIsInvertedAndDeliveredAsFourBytes) {
    const Bytes file = write_block(1, 3, 0, {{0, 0, {}, {Bytes{0, 10, 255}}}}, 0);
    // Each byte is 255 minus the stored grey, repeated in the three lower bytes under a top byte
    // of FF: 10 gives F5.
    EXPECT_EQ(only_line(file, 3), (std::vector<UInt32>{0xFFFFFFFFu, 0xFFF5F5F5u, 0xFF000000u}));
}

// A good block of two lines, damaged one way at a time.
class DamagedBlock : public RiffCodec {
protected:
    void SetUp() override {
        RiffCodec::SetUp();
        Chunk c{0, 7, {}, {}};
        c.words = {std::vector<UInt32>(6, 0x10203040u), std::vector<UInt32>(6, 0x50607080u)};
        file = write_block(2, 6, 7, {c}, 0);
        dictionary_at = 64 + 256;
        // The chunk's offset is read from the header, since the dictionary before it varies in
        // length with the statistics.
        chunk_at = ReadBigEndian32(&file[14]);
    }
    // Tells by its result how far the reader got: 100 when the block does not open, 101 when the
    // chunk is refused, otherwise the scan's own code. The second line is read only if the first
    // was good.
    short first_scan(const Bytes& f) {
        auto in = stream_of(f);
        RIFF_IO_Block* b = ri_open(in, 256, 0);
        if (!b) return 100;
        if (!ri_chunk(b, 0)) {
            ri_close(b);
            return 101;
        }
        std::vector<UInt32> px(6);
        short r = ri_scan(b, px.data());
        if (r == kRiffScanDone) r = ri_scan(b, px.data());
        ri_close(b);
        return r;
    }
    Bytes file;
    size_t dictionary_at = 0, chunk_at = 0;
};

TEST_F(DamagedBlock, IsRefusedWhereverItIsDamaged) {
    EXPECT_EQ(first_scan(file), kRiffScanDone);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        short result;
    };
    // Each damage changes one thing in a fresh copy. A line's length sits two bytes into its head.
    // Branch words are byte offsets, so 4 * 400 points to entry 400, past this small table. A
    // count of 500 is within the 511 allowed, but its 2000 bytes are not in the file.
    const std::vector<Case> cases = {
        {"a line length below 6", [&](Bytes& f) { WriteBigEndian16(&f[chunk_at + 2], 4); },
         kRiffScanBadLength},
        {"a line length above M", [&](Bytes& f) { WriteBigEndian16(&f[chunk_at + 2], 30); },
         kRiffScanBadLength},
        {"an unknown form", [&](Bytes& f) { f[chunk_at] = 7; }, kRiffScanUndecodable},
        {"the file ends inside a line", [&](Bytes& f) { f.resize(chunk_at + 5); },
         kRiffScanStreamFailed},
        {"a dictionary branch past the table",
         [&](Bytes& f) { WriteBigEndian16(&f[dictionary_at], 4 * 400); }, 100},
        {"a dictionary count above 511", [&](Bytes& f) { WriteBigEndian16(&f[34], 600); }, 100},
        {"a dictionary past the file's end",
         [&](Bytes& f) { WriteBigEndian16(&f[34], 500); }, 100},
        {"one level", [&](Bytes& f) { WriteBigEndian16(&f[12], 1); }, 100},
        {"negative rows", [&](Bytes& f) { WriteBigEndian16(&f[4], 0xFFFF); }, 100},
        {"a negative block length", [&](Bytes& f) { WriteBigEndian32(&f[56], 0xFFFFFFF0u); },
         100},
        {"a block length inside the header", [&](Bytes& f) { WriteBigEndian32(&f[56], 10); },
         100},
        {"a chunk past the file's end",
         [&](Bytes& f) { WriteBigEndian32(&f[14], UInt32(f.size() + 10)); }, 101},
        {"a chunk inside the header", [&](Bytes& f) { WriteBigEndian32(&f[14], 0x20); }, 101},
        {"a truncated header", [&](Bytes& f) { f.resize(40); }, 100},
    };
    for (const Case& c : cases) {
        Bytes f = file;
        c.damage(f);
        EXPECT_EQ(first_scan(f), c.result) << c.what;
    }
}

TEST_F(DamagedBlock, RunLengthAndHuffmanLinesNeverRunPastTheirData) {
    UInt8 out[64];
    // A run that overfills the line, a literal longer than the data, an unknown packet.
    const Bytes fills = {2, 0, 0, 8, 1, 200, 5, 0};
    const Bytes long_literal = {2, 0, 0, 8, 0, 9, 1, 2};
    const Bytes unknown = {2, 0, 0, 8, 3, 0, 0, 0};
    // These lines start with form 2, so unhuffscan takes them as run-length. Seven bytes are
    // wanted after the first: the run would give 201, the literal claims ten but has two, and 3 is
    // no packet type.
    for (const Bytes& l : {fills, long_literal, unknown})
        EXPECT_FALSE(unhuffscan(l.data(), out, 8, long(l.size())));
    // A Huffman line whose bits end before its bytes do, and a stored line too short.
    long counts[256] = {};
    // With empty statistics just 0 and 1 have codes, of one bit each, and huff_dict makes that the
    // dictionary in use. The 16 bits below then give 16 values where the line needs 39.
    huff_dict(h_build(counts));
    const Bytes few_bits = {0, 0, 0, 6, 0xFF, 0xFF};
    EXPECT_FALSE(unhuffscan(few_bits.data(), out, 40, 6));
    const Bytes short_stored = {1, 0, 0, 6, 1, 2};
    EXPECT_FALSE(unhuffscan(short_stored.data(), out, 8, 6));
}

TEST_F(DamagedBlock, ResourceTotalsThatLeadNowhereEndTheSearch) {
    auto out = empty_stream();
    RIFF_IO_Block* b = ro_open(out, 0, 0, 0, 0, false, -1);
    ro_write_header(b);
    ro_AddResource(b, "abcd", 4, 'TEXT', 1, nullptr);
    ro_AddResource(b, "efgh", 4, 'TEXT', 2, nullptr);
    ro_EndResources(b);
    ro_close(b, true);
    const Bytes good = bytes_of(out);
    struct Case {
        const char* what;
        UInt32 total;
    };
    // An intact record here totals 22 bytes: an 18-byte header and four of data. The search for id
    // 2 has to step over the damaged first record, so a total of zero would keep it on the same
    // spot if it were followed.
    for (const Case c : {Case{"zero", 0}, Case{"negative", 0xFFFFFFE0u}, Case{"backwards", 4},
                         Case{"short of its data", 20}, Case{"past the file", 0x7FFFFFF0u}}) {
        Bytes f = good;
        WriteBigEndian32(&f[64], c.total);
        auto in = stream_of(f);
        RIFF_IO_Block* r = ri_open(in, 256, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(ri_GetResource(r, 'TEXT', 2, nullptr, nullptr), nullptr) << c.what;
        ri_close(r);
    }
    Bytes huge = good;
    WriteBigEndian32(&huge[64 + 12], 0x7FFFFF00u);  // a data length the file cannot hold
    // The total is enlarged along with the length, so the two agree (18 + 0x7FFFFF00 is below
    // 0x7FFFFF20) and the file's end is what rules the record out. This time the damaged record
    // itself is asked for.
    WriteBigEndian32(&huge[64], 0x7FFFFF20u);
    auto in = stream_of(huge);
    RIFF_IO_Block* r = ri_open(in, 256, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ri_GetResource(r, 'TEXT', 1, nullptr, nullptr), nullptr);
    ri_close(r);
}

// Lines coded and decoded a batch at a time, on several threads, give the bytes and pixels of
// the calls one by one: batches that start mid-chunk and split unevenly, lines that code by
// Huffman, by runs and stored, both four-byte and mask formats, and a stream cut short, which
// the batch refuses at the line the one-by-one reading refuses.
TEST_F(RiffCodec, BatchesOfLinesAreTheLinesOneByOne) {
    constexpr short kRows = 700, kWidth = 300;
    UInt32 seed = 7;
    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<UInt32> words(size_t(kRows) * kWidth);
    Bytes masks(size_t(kRows) * kWidth);
    for (short y = 0; y < kRows; ++y)
        for (short x = 0; x < kWidth; ++x) {
            // Smooth rows, noisy rows (stored) and flat rows (runs), in bands.
            const int band = (y / 37) % 3;
            const UInt32 v = band == 0 ? UInt32(x * 3 + y) : band == 1 ? next() : 0x80402010u;
            words[size_t(y) * kWidth + size_t(x)] = v;
            masks[size_t(y) * kWidth + size_t(x)] = UInt8(band == 1 ? next() >> 24 : x / 7);
        }
    // The sizes add up to the 700 rows, and none of the first few is a multiple of the 37-row
    // bands, so batches mix kinds of lines.
    const short batches[] = {1, 63, 200, 5, 256, 175};
    auto write = [&](bool batched) {
        auto out = empty_stream();
        RIFF_IO_Block* b = ro_open(out, kRows, kWidth, 7, 4, false, -1);
        EXPECT_NE(b, nullptr);
        if (!b) return Bytes{};
        b->header.version = kRiffVersionExtended;
        b->header.rows = kRows;
        b->header.width = kWidth;
        b->header.format = 7;
        ro_write_header(b);
        ro_write_value_table(b);
        long counts[256] = {};
        // The row advances inside the body by the lines just handled; the loop header just cycles
        // through the batch sizes.
        for (short y = 0, k = 0; y < kRows; k = short((k + 1) % 6)) {
            const short n = batched ? std::min<short>(batches[k], short(kRows - y)) : 1;
            if (batched)
                ro_compute_lines(b, &words[size_t(y) * kWidth], kWidth * 4, n, counts);
            else
                ro_compute(b, &words[size_t(y) * kWidth], counts);
            y = short(y + n);
        }
        ro_write_dictionary(b, counts);
        ro_write_extended_table(b);
        for (short chunk : {short(0), short(3)}) {
            const short format = chunk == 0 ? 7 : 8;
            ro_chunk(b, format, chunk);
            const UInt8* base = chunk == 0 ? reinterpret_cast<const UInt8*>(words.data()) : masks.data();
            // Strides are in bytes: 1200 for a line of four-byte pixels, 300 for a line of masks.
            const size_t stride = chunk == 0 ? kWidth * 4 : kWidth;
            for (short y = 0, k = 0; y < kRows; k = short((k + 1) % 6)) {
                const short n = batched ? std::min<short>(batches[k], short(kRows - y)) : 1;
                if (batched)
                    EXPECT_EQ(ro_scan_lines(b, base + size_t(y) * stride, stride, n), 0);
                else
                    EXPECT_EQ(ro_scan(b, base + size_t(y) * stride), 0);
                y = short(y + n);
            }
        }
        ro_close(b, true);
        EXPECT_TRUE(out.good());
        return bytes_of(out);
    };
    const Bytes file = write(false);
    // The two files must match byte for byte, so batching may change neither the form chosen for a
    // line nor the statistics. The comparison is an ASSERT because the reading below uses this one
    // file.
    ASSERT_EQ(write(true), file);

    // Read back by batches, and one by one, whole and cut short.
    for (const size_t cut : {file.size(), file.size() / 3}) {
        SCOPED_TRACE(cut);
        const Bytes part(file.begin(), file.begin() + std::ptrdiff_t(cut));
        std::vector<UInt32> one(words.size()), many(words.size());
        short one_result = kRiffScanDone, many_result = kRiffScanDone;
        size_t one_rows = 0, many_rows = 0;
        {
            auto in = stream_of(part);
            RIFF_IO_Block* b = ri_open(in, 256, 0);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(ri_chunk(b, 0));
            for (; one_rows < size_t(kRows); ++one_rows)
                if ((one_result = ri_scan(b, &one[one_rows * kWidth])) != kRiffScanDone) break;
            ri_close(b);
        }
        {
            auto in = stream_of(part);
            RIFF_IO_Block* b = ri_open(in, 256, 0);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(ri_chunk(b, 0));
            // Two lines one by one first, so that the batches start mid-chunk.
            for (; many_rows < 2; ++many_rows) ASSERT_EQ(ri_scan(b, &many[many_rows * kWidth]), kRiffScanDone);
            for (int k = 0; many_rows < size_t(kRows); k = (k + 1) % 6) {
                short done = 0;
                // After two single lines and five batches, 527 rows are read, and the last batch
                // asks for 175 when 173 are left. The count therefore advances by `done`, not by
                // the size asked for.
                many_result = ri_scan_lines(b, &many[many_rows * kWidth], kWidth * 4, batches[k], &done);
                many_rows += size_t(done);
                if (many_result != kRiffScanDone) break;
            }
            ri_close(b);
        }
        EXPECT_EQ(many_result, one_result);
        // The row counts must agree first, because the next check compares that many rows of both
        // buffers.
        ASSERT_EQ(many_rows, one_rows);
        EXPECT_TRUE(std::equal(one.begin(), one.begin() + std::ptrdiff_t(one_rows * kWidth), many.begin()));
        if (cut == file.size()) {
            EXPECT_EQ(many, words);
        }
    }
}

}  // namespace
