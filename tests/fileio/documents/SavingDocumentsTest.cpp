// Saving a document through a temporary file in its folder: the old file is replaced only by a
// complete new one, kept as a backup when asked, and never lost on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "core/files/KVFile.h"
#include "document/DocumentFixture.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SavingDocuments.h"
#include "tests/support/platform/TempFolder.h"

namespace {

std::vector<short> g_messages;

class SavingDocuments : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        g_messages.clear();
        FileKindServices k{};
        k.stop_message = [](short n) -> short {
            g_messages.push_back(n);
            return 1;
        };
        install_file_kind_services(&k);
        doc = make_picture(8, 8, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->setFullPathPOSIX(TKVStringUTF8((tmp.path() + "/study.rif").c_str()));
        doc->file_type->SetFileType(1);
    }
    void TearDown() override {
        install_file_kind_services(nullptr);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    std::string At(const std::string& name) const { return tmp.path() + "/" + name; }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static void SetType(const std::string& path, UInt32 type) {
        TKVFile* file = nullptr;
        TKVFile::Create(&file);
        file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false);
        file->SetPlatformFileType(type);
        file->Release();
    }
    static UInt32 TypeOf(const std::string& path) {
        TKVFile* file = nullptr;
        TKVFile::Create(&file);
        file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false);
        unsigned long type = 0;
        file->GetPlatformFileType(type);
        file->Release();
        return UInt32(type);
    }
    size_t Entries() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path())) ++n;
        return n;
    }
    TestTempFolder tmp;
    canvas* doc = nullptr;
};

TEST(ShortenFileName, TheMiddleGivesWayToDots) {
    const struct {
        const char* name;
        unsigned long max;
        const char* shortened;
    } cases[] = {
        {"abcdefghij", 7, "ab...ij"},
        {"abcdefghij", 8, "abc...ij"},
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghij", 3, "abcdefghij"},
        {"abcdefghij", 4, "a..."},
        // Characters, not bytes: no character is cut in two.
        {"\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage", 7, "\xC3\xA9t...ge"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE7\x94\xBB\xE5\x83\x8F", 5,
         "\xE6\x97\xA5...\xE5\x83\x8F"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 3, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    };
    for (const auto& c : cases) {
        TKVStringUTF8 name(c.name);
        shortenFileName(name, c.max);
        EXPECT_EQ(std::string(name.StrGet()), c.shortened) << c.max;
    }
}

// The temporary name is made in the document's folder, never over a file already there.
TEST_F(SavingDocuments, TheTemporaryNameIsReservedBesideTheDocument) {
    Write(At("study temp001"), "not this save's");
    ASSERT_EQ(set_tmp_filename(doc), 0);
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "study temp002");
    EXPECT_EQ(std::string(doc->original_file_name.StrGet()), "study.rif");
    EXPECT_TRUE(std::filesystem::exists(At("study temp002")));
    EXPECT_EQ(Bytes(At("study temp001")), "not this save's");
    // A folder that is not there leaves the name as it was.
    canvas* elsewhere = make_picture(4, 4, "", 0, false);
    elsewhere->setFullPathPOSIX(TKVStringUTF8((tmp.path() + "/gone/x.rif").c_str()));
    EXPECT_NE(set_tmp_filename(elsewhere), 0);
    EXPECT_EQ(std::string(elsewhere->getFileName().StrGet()), "x.rif");
    dispose_picture(elsewhere);
}

// A temporary file missing or empty is no new version: the old file stays as it was.
TEST_F(SavingDocuments, AMissingOrEmptyTemporaryFileLeavesTheOldFile) {
    Write(At("study.rif"), "old version");
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "empty" : "missing");
        const TKVStringUTF8 name = doc->getFileName();
        ASSERT_EQ(set_tmp_filename(doc), 0);
        if (!made) std::filesystem::remove(std::string(doc->getFullPathPOSIX().StrGet()));
        EXPECT_NE(backup_oldfile_rename_tmpfile(doc, name, true), 0);
        EXPECT_EQ(std::string(doc->getFileName().StrGet()), "study.rif");
        EXPECT_EQ(Bytes(At("study.rif")), "old version");
        EXPECT_EQ(Entries(), 1u);
    }
}

// A complete new version takes the old one's place and mode; with backups the old one is
// kept under the backup name, and a backup name taken by a folder gives way to a numbered one.
TEST_F(SavingDocuments, TheNewVersionReplacesTheOldAndTheBackupKeepsIt) {
    Write(At("study.rif"), "first");
    chmod(At("study.rif").c_str(), 0640);
    SetType(At("study.rif"), FOUR_CHAR_CODE("RIFF"));
    const TKVStringUTF8 name = doc->getFileName();
    ASSERT_EQ(set_tmp_filename(doc), 0);
    Write(std::string(doc->getFullPathPOSIX().StrGet()), "second");
    ASSERT_EQ(backup_oldfile_rename_tmpfile(doc, name, true), 0);
    EXPECT_EQ(Bytes(At("study.rif")), "second");
    EXPECT_EQ(Bytes(At("study backup.rif")), "first");
    EXPECT_EQ(std::filesystem::status(At("study.rif")).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(TypeOf(At("study.rif")), FOUR_CHAR_CODE("RIFF"));
    std::filesystem::remove(At("study backup.rif"));
    std::filesystem::create_directories(At("study backup.rif/in"));
    ASSERT_EQ(set_tmp_filename(doc), 0);
    Write(std::string(doc->getFullPathPOSIX().StrGet()), "third");
    ASSERT_EQ(backup_oldfile_rename_tmpfile(doc, name, true), 0);
    EXPECT_EQ(Bytes(At("study.rif")), "third");
    EXPECT_EQ(Bytes(At("study backup_001.rif")), "second");
    // Without backups nothing but the file is left.
    std::filesystem::remove_all(At("study backup.rif"));
    std::filesystem::remove(At("study backup_001.rif"));
    ASSERT_EQ(set_tmp_filename(doc), 0);
    Write(std::string(doc->getFullPathPOSIX().StrGet()), "fourth");
    ASSERT_EQ(backup_oldfile_rename_tmpfile(doc, name, false), 0);
    EXPECT_EQ(Bytes(At("study.rif")), "fourth");
    EXPECT_EQ(Entries(), 1u);
}

// Through a symbolic link to a file on another file system the new version is made beside the
// file it replaces (a rename cannot cross file systems), the link stays a link and the document
// keeps the link's name.
TEST_F(SavingDocuments, ASaveThroughALinkToAnotherFileSystemWritesBesideItsTarget) {
    SmallFileSystem volume(tmp.path(), "size=1m,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    const std::string target = volume.path() + "/real.rif";
    Write(target, "first");
    std::filesystem::create_symlink(target, At("study.rif"));
    EXPECT_EQ(write_out_file(doc, 0, true, false, false), 0);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(At("study.rif")));
    const std::string written = Bytes(target);
    EXPECT_FALSE(written.empty());
    EXPECT_NE(written, "first");
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), At("study.rif"));
    size_t beside_target = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(volume.path())) ++beside_target;
    EXPECT_EQ(beside_target, 1u);
    EXPECT_EQ(Entries(), 2u);  // the link and the other file system's folder
}

// A document whose file its owner may not write is not replaced: the save says the file is locked
// and answers -1 (Save then offers Save As), and the file, its mode and the folder stay as they
// were, backups asked or not, through a link too.
TEST_F(SavingDocuments, AReadOnlyFileIsNotReplaced) {
    const struct {
        const char* what;
        unsigned mode;
        bool link, backup;
    } cases[] = {
        {"read by all", 0444, false, false},
        {"read by its owner, with a backup", 0400, false, true},
        {"others may write", 0466, false, false},
        {"through a link", 0444, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tmp.path());
        std::filesystem::create_directories(tmp.path());
        g_messages.clear();
        const std::string file = At(c.link ? "real.rif" : "study.rif");
        Write(file, "kept as it is");
        if (c.link) std::filesystem::create_symlink(file, At("study.rif"));
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const size_t entries = Entries();
        EXPECT_EQ(write_out_file(doc, 0, true, c.backup, false), -1);
        EXPECT_EQ(g_messages, std::vector<short>{9});
        EXPECT_EQ(Bytes(file), "kept as it is");
        EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(c.mode));
        EXPECT_EQ(Entries(), entries);
        EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), At("study.rif"));
        chmod(file.c_str(), 0644);
    }
}

// A save type without a writer answers -1 and says so; nothing is written, the name stays.
TEST_F(SavingDocuments, ATypeWithoutAWriterWritesNothing) {
    doc->file_type->SetFileType(-1);
    EXPECT_EQ(write_out_file(doc, 0, true, false, true), -1);
    EXPECT_EQ(g_messages, std::vector<short>{3});
    EXPECT_EQ(Entries(), 0u);
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "study.rif");
}

// A cancelled dialog puts the document back as it was, its changed flag too.
TEST_F(SavingDocuments, ApplyInitialUndoesTheReply) {
    doc->changed = true;
    SaveDlgOptions options(doc, "SaveOpen Dialog|Save Image Title");
    options.reply.save_type = 3;
    options.reply.folder = TKVStringUTF8("/elsewhere/");
    options.setFileName(TKVStringUTF8("other.png"));
    options.applyReply(doc);
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), "/elsewhere/other.png");
    EXPECT_EQ(doc->file_type->GetFileType(), 3);
    doc->changed = false;
    options.applyInitial(doc);
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), At("study.rif"));
    EXPECT_EQ(doc->file_type->GetFileType(), 1);
    EXPECT_TRUE(bool(doc->changed));
}

TEST_F(SavingDocuments, OnlyOneChannelCanBeSavedAsAlpha) {
    EXPECT_FALSE(targa_can_save_alpha(nullptr));
    EXPECT_FALSE(targa_can_save_alpha(doc));
    ASSERT_NE(new_user_mask(doc, doc, nullptr), nullptr);
    EXPECT_TRUE(targa_can_save_alpha(doc));
    ASSERT_NE(new_user_mask(doc, doc, nullptr), nullptr);
    EXPECT_FALSE(targa_can_save_alpha(doc));
    dispose_mask_params(doc);
}

}  // namespace
