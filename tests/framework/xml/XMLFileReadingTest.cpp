/*
 * Checks get_XML_buffer, which reads the next block of an open file, at most the given length, and
 * moves the position on by the count it read. The block goes into the caller's buffer or, when
 * that is null, into the Expat parser's own, which XML_ParseBuffer then consumes.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <string>

#include "core/files/FileTestSupport.h"
#include "core/files/KVFile.h"
#include "framework/XMLFileReading.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Returns the file open for reading; the caller closes it.
TKVCountedPtr<TKVFile> open_file(const std::string& path, const std::string& text) {
    WriteWholeFile(path, text);
    TKVCountedPtr<TKVFile> file = FileAt(path);
    file->SetPermissions(IKVFile::kFilePermRead);
    EXPECT_EQ(file->Open(), kKVNoErr);
    return file;
}

}  // namespace

TEST(XMLFileReading, ReadsBlocksUntilTheSize) {
    const std::string text = "<root a=\"1\">" + std::string(2500, ' ') + "</root>";
    TestTempFolder tmp;
    TKVCountedPtr<TKVFile> file = open_file(tmp / "doc.xml", text);
    unsigned long size = 0;
    ASSERT_EQ(file->GetSize(size), kKVNoErr);
    ASSERT_EQ(size, text.size());
    XML_Parser parser = XML_ParserCreate(nullptr);
    unsigned long position = 0, count = 0;
    std::string seen;
    int blocks = 0;
    while (position < size) {
        get_XML_buffer(parser, file, nullptr, 1024, position, count, size);
        ASSERT_GT(count, 0u);
        // The position already stands behind this block, so reaching the size marks the block as
        // the final one for Expat.
        ASSERT_EQ(XML_ParseBuffer(parser, int(count), position >= size), XML_STATUS_OK);
        ++blocks;
    }
    // The text has 12 + 2500 + 7 = 2519 bytes, read as 1024, 1024 and 471.
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(position, size);
    // At the end nothing more is read.
    get_XML_buffer(parser, file, nullptr, 1024, position, count, size);
    EXPECT_EQ(count, 0u);
    XML_ParserFree(parser);
    file->Close();
}

TEST(XMLFileReading, ReadsIntoTheCallersBuffer) {
    TestTempFolder tmp;
    TKVCountedPtr<TKVFile> file = open_file(tmp / "letters", "abcdefghij");
    char buffer[4];
    unsigned long position = 3, count = 0;
    get_XML_buffer(nullptr, file, buffer, 4, position, count, 10);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(std::string(buffer, 4), "defg");
    // Only three bytes remain from position 7, so the count drops to 3 and the buffer's last byte
    // is not compared.
    get_XML_buffer(nullptr, file, buffer, 4, position, count, 10);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 3), "hij");
    file->Close();
}
