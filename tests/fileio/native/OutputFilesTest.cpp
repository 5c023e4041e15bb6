/*
 * Checks, inside a temporary folder, that a save through hsave_open replaces the file at the
 * document's path on a successful commit() and otherwise leaves the earlier file whole. The
 * fixture installs its own document services and free-space probe, so refusals land in g_alerts
 * and g_messages and the free room is whatever g_free says. A test opens a stream for doc_, writes
 * to it, commits or drops it, then compares the file's bytes and counts the visible entries in the
 * folder. FileSizeLimit makes real writes fail by lowering the process's own file-size limit.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/KVFile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "fileio/native/OutputFiles.h"
#include "platform/files/FileReplacement.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// The service lambdas capture nothing, so what they report and record has to live in globals.
// SetUp() resets all three, which keeps one test's alerts out of the next.
UInt64 g_free = 0;
std::vector<short> g_alerts;
std::vector<std::string> g_messages;

class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        g_alerts.clear();
        g_messages.clear();
        DocumentServices s{};
        s.stop_message_alert = [](short n) -> short {
            g_alerts.push_back(n);
            return 1;
        };
        s.show_message = [](const std::wstring&, const TKVStringUTF8& parameter) -> short {
            g_messages.push_back(std::string(parameter));
            return 1;
        };
        install_document_services(&s);
        set_free_space_probe([](const std::string&, UInt64& free_bytes) {
            free_bytes = g_free;
            return true;
        });
        // 2^40 bytes, so that room is no reason for refusal unless a test lowers it. The probe
        // reads g_free when it is called, so a change made after SetUp() takes effect.
        g_free = UInt64(1) << 40;
        doc_.setFullPathPOSIX(TKVStringUTF8(path_));
    }
    void TearDown() override {
        set_free_space_probe(nullptr);
        install_document_services(nullptr);
    }
    // A file that cannot be opened yields an empty string, so a missing file and an empty one look
    // the same here.
    std::string contents(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    APIFileInfo info_of(const std::string& path) {
        TKVFile* f = nullptr;
        TKVFile::Create(&f);
        f->SetWithFullPathName(TKVStringUTF8(path), false);
        APIFileInfo info;
        EXPECT_EQ(f->GetFileInfo(info), 0);
        f->Release();
        return info;
    }
    void set_info(const std::string& path, OSType type, OSType creator, bool invisible) {
        TKVFile* f = nullptr;
        TKVFile::Create(&f);
        f->SetWithFullPathName(TKVStringUTF8(path), false);
        APIFileInfo info;
        // The present information is read first, so that fields not assigned below go back as they
        // were.
        f->GetFileInfo(info);
        info.fType = type;
        info.fCreator = creator;
        info.fInvisible = invisible;
        info.fModificationTime = TKVSystemTime{};
        EXPECT_EQ(f->SetFileInfo(info), 0);
        f->Release();
    }
    // Names that begin with a dot are skipped, which covers "." and "..". A folder holding just
    // the saved picture counts as 1, and one that cannot be opened as 0.
    size_t entries() {
        size_t n = 0;
        if (DIR* d = opendir(tmp.path().c_str())) {
            while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    TestTempFolder tmp;
    // Built from tmp, so tmp must stay declared above it: members are initialised in the order of
    // their declaration.
    std::string path_ = tmp / "picture.rif";
    canvas doc_;
};

TEST_F(OutputFiles, TheNewFileNeedsAllItsRoomBecauseTheOldOneStaysUntilItIsReplaced) {
    std::ofstream(path_) << std::string(1000, 'o');
    struct Case {
        long expected;
        UInt64 free;
        bool accepted;
    };
    // The old file's 1000 bytes earn no credit: 1200 bytes do not fit in 1199 free, though
    // overwriting in place would need just 200 more. A negative size counts by its magnitude, so
    // -1200 behaves as 1200, and the bound is inclusive.
    for (const Case c : {Case{1200, 1200, true}, Case{1200, 1199, false}, Case{-1200, 1199, false},
                         Case{-1200, 1200, true}, Case{0, 0, true}}) {
        g_free = c.free;
        g_alerts.clear();
        // An accepted stream is destroyed uncommitted at the end of each turn, which is why the
        // old contents must still be there after the loop.
        std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, c.expected, 'RIFF', 'DED1'));
        EXPECT_EQ(out != nullptr, c.accepted) << c.expected << " in " << c.free;
        EXPECT_EQ(g_alerts, c.accepted ? std::vector<short>{} : std::vector<short>{20});
    }
    EXPECT_EQ(contents(path_), std::string(1000, 'o'));
    EXPECT_EQ(entries(), 1u);  // nothing left beside the old file
}

TEST_F(OutputFiles, ACommittedStreamReplacesTheFileAndAnAbandonedOneLeavesItAlone) {
    std::ofstream(path_) << "old";
    {
        // The inner scope matters: the stream's destructor has to run before the checks below,
        // because that is what abandons the save.
        std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, 3, 'RIFF', 'DED1'));
        ASSERT_NE(out, nullptr);
        *out << "half";
    }
    EXPECT_EQ(contents(path_), "old");
    EXPECT_EQ(entries(), 1u);
    std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, 3, 'RIFF', 'DED1'));
    ASSERT_NE(out, nullptr);
    *out << "new";
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(contents(path_), "new");
    EXPECT_EQ(entries(), 1u);
    // A stream commits once; a second call reports failure even though the first one succeeded.
    EXPECT_FALSE(out->commit());
}

// Writers put rows of any length, single bytes, and patch earlier bytes through seeks; the file
// must hold exactly what a plain string written the same way holds, across the stream's blocks
// (a megabyte each), their disk-block bounds and an unaligned end.
TEST_F(OutputFiles, TheFileHoldsExactlyWhatWasWrittenAcrossBlocksSeeksAndAnUnevenEnd) {
    struct Case {
        size_t piece, total;
        std::vector<size_t> patches;  // offsets rewritten after everything was written
    };
    // Four megabytes, a whole number of the stream's blocks, so offsets around it fall on a block
    // bound.
    const size_t block = size_t(4) << 20;
    // The patch at 4999 of 5000 bytes runs over the end and lengthens the file to 5004. The
    // patches at block - 1 and block overlap across the bound and leave "PPATCH" there. The last
    // case writes pieces that are each larger than a block.
    for (const Case& c :
         {Case{1, 5000, {0, 4095, 4999}}, Case{12000, 3 * block + 123, {10, 2 * block + 5}},
          Case{4096, 2 * block, {block - 1, block}}, Case{block + 7, 2 * block + 14, {}}}) {
        std::string expected;
        std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, 0, 'RIFF', 'DED1'));
        ASSERT_NE(out, nullptr);
        for (size_t at = 0; at < c.total; at += c.piece) {
            const size_t n = std::min(c.piece, c.total - at);
            std::string piece(n, '\0');
            // The pattern repeats every 251 bytes (0, 131, 11, ...), which does not divide a power
            // of two, so a block written at the wrong place shows up as a difference.
            for (size_t i = 0; i < n; ++i) piece[i] = char((at + i) * 131 % 251);
            EXPECT_EQ(size_t(out->tellp()), at);
            if (n == 1)
                out->put(piece[0]);
            else
                out->write(piece.data(), std::streamsize(n));
            expected += piece;
        }
        for (const size_t at : c.patches) {
            out->seekp(std::streamoff(at));
            out->write("PATCH", 5);
            expected.replace(at, std::min<size_t>(5, expected.size() - at), "PATCH");
            if (at + 5 > c.total) expected.resize(at + 5);
        }
        // After the patches the write position is somewhere in the middle; the end must still be
        // the furthest byte written.
        out->seekp(0, std::ios::end);
        EXPECT_EQ(size_t(out->tellp()), expected.size());
        ASSERT_TRUE(out->commit());
        EXPECT_EQ(contents(path_), expected) << "pieces of " << c.piece;
        EXPECT_EQ(entries(), 1u);
    }
}

// The process may not make a file longer than a limit while it stands (its writes past it fail).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
        // error that the stream can report.
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Just the soft limit is lowered; the hard one stays, so the destructor can raise the soft
        // limit again.
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        // The limit goes first: were the signal's old handling back while the limit still stood, a
        // long write could end the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

// A write that fails anywhere (in the only block, in a block the stream's thread writes while
// later ones are made, in the last block, which only the commit waits for, or in a patch after
// everything was written) makes the commit fail: the old file stays whole and nothing is left
// beside it.
TEST_F(OutputFiles, AWriteThatFailsAnywhereFailsTheCommitAndLeavesTheOldFile) {
    const std::string old(6000, 'o');
    struct Case {
        size_t total, limit;
        size_t patch_at;  // 0: no patch
    };
    const size_t block = size_t(1) << 20;
    // In order: the single block fails at 4000 of 5000 bytes; the fourth of nine blocks fails; the
    // last, 77-byte block passes the limit after 10 bytes; and everything fits but the patch,
    // which starts 10 bytes past the limit.
    for (const Case& c : {Case{5000, 4000, 0}, Case{9 * block, 3 * block + 10, 0},
                          Case{6 * block + 77, 6 * block + 10, 0},
                          Case{2 * block, 2 * block + 10, 2 * block + 20}}) {
        std::ofstream(path_) << old;
        {
            std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, 0, 'RIFF', 'DED1'));
            ASSERT_NE(out, nullptr);
            // Set after the open, so that it is the writes that fail, and declared after the
            // stream, so that the limit is lifted before the stream is destroyed.
            const FileSizeLimit limit(c.limit);
            const std::string piece(12000, 'n');
            for (size_t at = 0; at < c.total && *out; at += piece.size())
                out->write(piece.data(), std::streamsize(std::min(piece.size(), c.total - at)));
            if (c.patch_at) {
                out->seekp(std::streamoff(c.patch_at));
                out->write("PATCH", 5);
            }
            EXPECT_FALSE(out->commit()) << c.total << " bytes past a limit of " << c.limit;
        }
        EXPECT_EQ(contents(path_), old) << c.total;
        EXPECT_EQ(entries(), 1u) << c.total;
    }
}

TEST_F(OutputFiles, TypeAndCreatorAreSetAndTheOldFinderInformationKeptForTheSameKind) {
    struct Case {
        OSType old_type;
        bool kept;
    };
    // The invisible flag marks the old file's information: it survives when a RIFF replaces a RIFF
    // and is dropped when a RIFF replaces a TIFF.
    for (const Case c : {Case{'RIFF', true}, Case{'TIFF', false}}) {
        std::ofstream(path_) << "old";
        set_info(path_, c.old_type, 'DED1', true);
        std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, 3, 'RIFF', 'DED1'));
        ASSERT_NE(out, nullptr);
        // hsave_open decides this from the old file, so it can be read before the commit.
        EXPECT_EQ(save_finder_info, c.kept);
        *out << "new";
        ASSERT_TRUE(out->commit());
        const APIFileInfo info = info_of(path_);
        EXPECT_EQ(info.fType, OSType('RIFF'));
        EXPECT_EQ(info.fCreator, OSType('DED1'));
        EXPECT_EQ(info.fInvisible, c.kept);
    }
    // A new path gets the type and creator as well.
    doc_.setFullPathPOSIX(TKVStringUTF8(tmp / "fresh.tif"));
    std::unique_ptr<OutputFileStream> out(hsave_open(&doc_, 3, 'TIFF', 'DED1'));
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(save_finder_info);
    // Nothing was written, yet the commit succeeds and the empty file still gets its type.
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(info_of(tmp / "fresh.tif").fType, OSType('TIFF'));
}

TEST_F(OutputFiles, AFileThatCannotBeMadeIsReportedWithItsName) {
    // The folder "missing" does not exist, so the file cannot be created; the message carries the
    // file's name without its folders.
    doc_.setFullPathPOSIX(TKVStringUTF8(tmp / "missing/picture.rif"));
    EXPECT_EQ(hsave_open(&doc_, 10, 'RIFF', 'DED1'), nullptr);
    EXPECT_EQ(g_messages, std::vector<std::string>{"picture.rif"});
    EXPECT_EQ(hsave_open(nullptr, 10, 'RIFF', 'DED1'), nullptr);
    EXPECT_EQ(create_resfile(&doc_), -1);
}

}  // namespace
