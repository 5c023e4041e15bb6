/*
 * Drives file streams through a small memory window and checks the files afterwards through plain
 * standard streams. The window sizes are chosen smaller than the data, or zero, so that reads and
 * writes have to cross window edges or do without a window. Written bytes reach the file at the
 * latest when the stream is destroyed, which is why the writing blocks have scopes of their own
 * and the contents are checked after them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/files/FileTestSupport.h"
#include "core/files/KVfstream.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr int kRead = IKVFile::kFilePermRead;
constexpr int kWrite = IKVFile::kFilePermWrite;
constexpr int kReadWrite = IKVFile::kFilePermReadWrite;

class KVfstreamTest : public ::testing::Test {
protected:
    TestTempFolder tmp;
};

TEST_F(KVfstreamTest, OpeningCreatesOnlyWhenAllowed) {
    const std::string p = tmp / "made";
    bool created = false;
    {
        TKVfstream s(p.c_str(), kWrite, 64, &created);
        EXPECT_TRUE(s.good());
        EXPECT_TRUE(created);
    }
    const std::string q = tmp / "absent";
    // Read access, or write access with the must-exist mode, does not create the file. The flag
    // still holds true from the block above, so this also shows that Init resets it.
    for (int perm : {kRead, kWrite | TKVfstream::kModeMustExist}) {
        TKVfstream s;
        EXPECT_EQ(s.Init(q.c_str(), perm, 64, &created), KVErr(0x8001002Bu)) << perm;
        EXPECT_FALSE(created);
        EXPECT_TRUE(s.fail());
    }
    // Opening for writing alone empties an existing file even when nothing is written.
    WriteWholeFile(p, "old contents");
    { TKVfstream s(p.c_str(), kWrite, 64); }
    EXPECT_EQ(ReadWholeFile(p), "");
}

TEST_F(KVfstreamTest, AWindowReadsAFileLongerThanItself) {
    const std::string p = tmp / "ten";
    WriteWholeFile(p, "0123456789");
    // Ten bytes through a window of four take three fills: 4, 4 and 2. Reading exactly up to the
    // end leaves the stream good; the end is flagged by the next read, which gets nothing.
    TKVfstream s(p.c_str(), kRead, 4);
    char buf[11] = {0};
    s.read(buf, 10);
    EXPECT_EQ(s.gcount(), 10ul);
    EXPECT_TRUE(s.good());
    EXPECT_STREQ(buf, "0123456789");
    s.read(buf, 1);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.gcount(), 0ul);
    // Seeking to the end sets the end flag at once, and seeking back inside the file clears it, or
    // the read of "34" would fail.
    s.seek(10, TKViostream::beg);
    EXPECT_TRUE(s.eof());
    s.seek(3, TKViostream::beg);
    s.read(buf, 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    // The position is 5 after "34"; putback steps to 4 and stores X there, so the next read
    // returns X and ends at 5 again. The stream is open for reading only, so the change stays in
    // memory.
    s.putback('X');
    s.read(buf, 1);
    EXPECT_EQ(buf[0], 'X');
    EXPECT_EQ(s.tell(), 5);
    TKVfstream unbuffered(p.c_str(), kRead, 0);
    unbuffered.read(buf, 12);
    EXPECT_EQ(unbuffered.gcount(), 10ul);
    EXPECT_TRUE(unbuffered.eof());
}

TEST_F(KVfstreamTest, FlushWritesBackOnlyWhatWasWritten) {
    const std::string p = tmp / "data";
    WriteWholeFile(p, "0123456789");
    {
        // The window was never read: its first bytes are not the file's and must stay off it.
        TKVfstream s(p.c_str(), kReadWrite, 8);
        s.seek(4, TKViostream::beg);
        s.write("XY", 2);
    }
    EXPECT_EQ(ReadWholeFile(p), "0123XY6789");
    {
        // Bytes written past a later position still reach the file.
        TKVfstream s(p.c_str(), kReadWrite, 8);
        s.write("ABCDEF", 6);
        s.seek(2, TKViostream::beg);
        s.flush();
    }
    EXPECT_EQ(ReadWholeFile(p), "ABCDEF6789");
    {
        // Across windows, with the file growing.
        TKVfstream s(p.c_str(), kReadWrite, 4);
        // Six bytes from position 8 fill the window 8 to 11 and spill two into the next. The size
        // is asked before the stream is destroyed and must already count them: 8 + 6 = 14.
        s.seek(8, TKViostream::beg);
        s.write("abcdef", 6);
        EXPECT_EQ(s.GetFileSize(), 14ul);
    }
    EXPECT_EQ(ReadWholeFile(p), "ABCDEF67abcdef");
}

TEST_F(KVfstreamTest, FileReferencesAreRelativeToTheStreamsFile) {
    const std::string p = tmp / "doc/stream";
    TKVfstream s((tmp.path() + "/stream").c_str(), kReadWrite, 256);
    ASSERT_TRUE(s.good());
    // A reference below the stream's folder is stored in quotes as a colon path, ":pic.tif", ten
    // characters with the quotes. Reading joins it to the folder again. A path that shares no
    // folder with the stream, such as /elsewhere, comes back as it was given.
    s.writeFileRef((tmp / "pic.tif").c_str());
    s.writeFileRef((tmp.path() + "/../far.tif").c_str());
    s.writeFileRef("/elsewhere");
    s.seek(0, TKViostream::beg);
    char text[64] = {0};
    s.read(text, 10);
    EXPECT_EQ(std::string(text, 10), "\":pic.tif\"");
    s.seek(0, TKViostream::beg);
    char ref[1024];
    s.readFileRef(ref, sizeof ref);
    EXPECT_EQ(std::string(ref), tmp / "pic.tif");
    s.readFileRef(ref, sizeof ref);
    EXPECT_EQ(std::string(ref), tmp.path() + "/../far.tif");
    s.readFileRef(ref, sizeof ref);
    EXPECT_STREQ(ref, "/elsewhere");
}

TEST_F(KVfstreamTest, MalformedOrOversizedReferencesAreRefused) {
    const std::string p = tmp / "refs";
    {
        TKVfstream s(p.c_str(), kWrite, 0);
        s.writeQuotedString("::::::::::::::::::::x");  // climbs above the root
        s.writeQuotedString(":ok");
        s.writeQuotedString(std::string(300, 'a').c_str());  // longer than can be kept
    }
    TKVfstream s(p.c_str(), kRead, 0);
    char ref[1024] = "unchanged";
    s.readFileRef(ref, sizeof ref);
    EXPECT_TRUE(s.fail());
    EXPECT_STREQ(ref, "");
    // The failure stays set until cleared. Without this the next fail() check would pass whatever
    // the read did.
    s.clear();
    char small[8];
    s.readFileRef(small, sizeof small);  // the full path does not fit
    EXPECT_TRUE(s.fail());
    EXPECT_STREQ(small, "");
    s.clear();
    s.readFileRef(ref, sizeof ref);
    EXPECT_TRUE(s.fail());

    TKVfstream w((tmp / "out").c_str(), kWrite, 0);
    w.writeFileRef(("/" + std::string(300, 'b')).c_str());
    EXPECT_TRUE(w.fail());
}

TEST_F(KVfstreamTest, AContextReopensTheSameStreamAtTheSamePlace) {
    const std::string p = tmp / "ctx";
    WriteWholeFile(p, "abcdefgh");
    TKVfstream s(p.c_str(), kRead, 16);
    s.seek(5, TKViostream::beg);
    std::unique_ptr<TKViostreamContext> ctx(s.GetContext());
    std::unique_ptr<TKViostream> again(ctx->CreateStream());
    char c = 0;
    again->read(&c, 1);
    EXPECT_EQ(c, 'f');
    const std::string q = tmp / "other";
    WriteWholeFile(q, "XYZ");
    // The context's path changes from the first file to the second. The saved position 5 lies
    // beyond the three bytes of that file, so the new stream may report its end or be good, but
    // must not have failed to open.
    ctx->Change(p.c_str(), q.c_str(), 1);
    std::unique_ptr<TKViostream> moved(ctx->CreateStream());
    EXPECT_TRUE(moved->eof() || moved->good());
}

}  // namespace
