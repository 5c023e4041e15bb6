/*
 * Tests reading a thumbnail and the picture size straight from a file's first block, without
 * opening the document. block_with builds the file's bytes in memory from a list of records, and
 * preview_of runs the preview reader over them, giving a handle the caller must free, or null when
 * no usable thumbnail is found. The size has a reader of its own, tested on files on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/native/EmbeddedPreview.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using Bytes = std::vector<UInt8>;

// A stored thumbnail as the file has it: big-endian rectangle and pixels.
Bytes stored_thumbnail(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right, long pixels) {
    // The pixel count is given apart from the rectangle, so a test can claim 100 by 100 over only
    // 4 pixels.
    Bytes b(8 + 4 * size_t(pixels));
    const SInt16 r[4] = {top, left, bottom, right};
    for (int i = 0; i < 4; ++i) WriteBigEndian16(&b[2 * i], UInt16(r[i]));
    for (long i = 0; i < pixels; ++i) WriteBigEndian32(&b[8 + 4 * i], UInt32(0x00010203 + i));
    return b;
}

struct Record {
    OSType type;
    Bytes data;
};

// A document block of the given rows and width whose resources are the records; a record of
// type 0 is written as a resource header of total 0.
std::string block_with(const std::vector<Record>& records, short rows = 0, short width = 0) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    RIFF_IO_Block* b = ro_open(s, 0, 0, 0, 0, false, -1);
    b->header.rows = rows;
    b->header.width = width;
    ro_write_header(b);
    for (const Record& r : records) {
        if (r.type == 0) {
            // The zeros go in without ro_AddResource, so the header's offset to the first record
            // is set here if none is set yet; otherwise a scan would have no place to start.
            if (b->header.resources == 0) b->header.resources = SInt32(s.tellp());
            const char zeros[18] = {};
            s.write(zeros, 18);
            continue;
        }
        ro_AddResource(b, r.data.data(), long(r.data.size()), r.type, 0,
                       reinterpret_cast<const unsigned char*>("\x03Zyx"));
    }
    ro_EndResources(b);
    ro_close(b, true);
    return s.str();
}

Handle preview_of(const std::string& file) {
    std::stringstream s(file, std::ios::in | std::ios::binary);
    FSSpec spec{};
    // Starts as a value that is neither null nor a real handle, so a null result proves that the
    // reader set it.
    Handle out = reinterpret_cast<Handle>(1);
    read_RIFF_preview(s, spec, out);
    return out;
}

TEST(EmbeddedPreview, TheStoredThumbnailIsFoundAfterOtherRecords) {
    const std::string file = block_with({{'PCOL', Bytes(4, 9)},
                                         {'NOTE', Bytes(256, 1)},
                                         {'RETP', stored_thumbnail(2, 3, 4, 6, 6)},
                                         {'WRAP', Bytes(12, 0)}});
    Handle pic = preview_of(file);
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(GetHandleSize(pic), 8 + 4 * 6);
    SInt16 r[4];
    std::memcpy(r, *pic, 8);
    // The rectangle is moved to the origin, so 2, 3, 4, 6 becomes 0, 0, 2, 3, and it is now in
    // host order.
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 2);
    EXPECT_EQ(r[3], 3);
    UInt32 p[6];
    std::memcpy(p, *pic + 8, sizeof p);
    EXPECT_EQ(p[0], 0x00010203u);
    EXPECT_EQ(p[5], 0x00010208u);
    DisposeHandle(pic);
}

TEST(EmbeddedPreview, NothingIsFoundWhereTheScanMustStop) {
    // Its data is 24 bytes, 8 of rectangle and 16 of pixels. The cut file ends 10 bytes into it,
    // after the 64-byte header, an 18-byte record head and the 4-byte name.
    const Bytes good = stored_thumbnail(0, 0, 2, 2, 4);
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"no thumbnail", block_with({{'PCOL', Bytes(4, 9)}})},
        {"no resources", block_with({})},
        {"a record of total 0 first", block_with({{0, {}}, {'RETP', good}})},
        {"a rectangle larger than its data",
         block_with({{'RETP', stored_thumbnail(0, 0, 100, 100, 4)}})},
        {"an upside-down rectangle", block_with({{'RETP', stored_thumbnail(5, 0, 2, 2, 4)}})},
        {"a data length past the file",
         [&] {
             std::string f = block_with({{'RETP', good}});
             // The data length is at byte 12 of the first record. This value is so near the signed
             // 32-bit limit that adding the data's offset to it would overflow.
             WriteBigEndian32(&f[64 + 12], 0x7FFFFFF0);
             return f;
         }()},
        {"a cut file", block_with({{'RETP', good}}).substr(0, 64 + 18 + 4 + 10)},
    };
    for (const Case& c : cases) EXPECT_EQ(preview_of(c.file), nullptr) << c.what;
}

TEST(EmbeddedPreview, TheSizeOfAFileIsReadThroughTheDataStream) {
    TestTempFolder tmp;
    const std::string path = tmp / "size.lmv";
    {
        // The inner scope closes the stream, so the bytes are in the file before it is opened
        // again.
        std::ofstream out(path, std::ios::binary);
        const std::string file = block_with({}, 77, 55);
        out.write(file.data(), std::streamsize(file.size()));
    }
    std::fstream f(path, std::ios::in | std::ios::binary);
    short height = 0, width = 0;
    read_RIFF_size(f, height, width);
    EXPECT_EQ(height, 77);
    EXPECT_EQ(width, 55);
    std::fstream empty(path + ".none",
                       std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    // An empty file has no header, so both values must stay as they were.
    height = width = 3;
    read_RIFF_size(empty, height, width);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(width, 3);
}

}  // namespace
