#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "platform/core/MacErrors.h"
#include "platform/files/FileReplacement.h"
#include "tests/support/platform/DiskWaits.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class FileReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        folder = tmp.path();
        path = folder + "/Data";
        std::ofstream(path) << "old";
    }
    std::string Contents() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t Entries() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
        return n;
    }
    TestTempFolder tmp;
    std::string folder, path;
};

TEST_F(FileReplacement, TheNewContentsTakeThePlaceOfTheOld) {
    ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
    EXPECT_EQ(Contents(), "new");
    EXPECT_EQ(Entries(), 1u);
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// A private file stays private and a shared one shared; a new one is made as any other file.
TEST_F(FileReplacement, TheNewFileKeepsTheOldOnesPermissions) {
    for (mode_t mode : {0644, 0600, 0640, 0444}) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr) << std::oct << mode;
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
    const std::string fresh = folder + "/Fresh";
    ASSERT_EQ(FSReplaceFileContents(fresh, "new", 3), noErr);
    EXPECT_EQ(ModeOf(fresh), 0666 & ~CurrentUmask());
    const mode_t saved = umask(027);
    EXPECT_EQ(CurrentUmask(), 027);
    const std::string masked = folder + "/Masked";
    ASSERT_EQ(FSReplaceFileContents(masked, "new", 3), noErr);
    umask(saved);
    EXPECT_EQ(ModeOf(masked), 0640);
}

// What kind of file it is (its stored type and creator) stays with the file.
TEST_F(FileReplacement, TheNewFileKeepsTheOldOnesAttributes) {
    const char kind[] = "RSRCDED1";
    if (setxattr(path.c_str(), "user.test-kind", kind, 8, 0) != 0)
        SKIP_OR_FAIL_UNDER_CI("no user attributes here");
    ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
    char back[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.test-kind", back, sizeof back), 8);
    EXPECT_STREQ(back, kind);
    EXPECT_EQ(Contents(), "new");
}

TEST_F(FileReplacement, AWriterThatFailsOrGivesUpLeavesTheOldFileAndNothingBeside) {
    {
        FSFileReplacement replacement(path);
        ASSERT_EQ(replacement.Begin(), noErr);
        ASSERT_EQ(replacement.Write("partial", 7), noErr);
        EXPECT_EQ(Entries(), 2u);
    }  // never committed
    EXPECT_EQ(Contents(), "old");
    EXPECT_EQ(Entries(), 1u);

    // A destination that cannot be renamed over: the temporary file goes too.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path + "/inside");
    EXPECT_NE(FSReplaceFileContents(path, "new", 3), noErr);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_NE(FSReplaceFileContents(folder + "/missing/Data", "new", 3), noErr);
}

// A save killed midway leaves its temporary file: the next replacement of the same path removes
// it, but not one another writer still holds, nor files named otherwise, whether it is removed
// before the new file is made or while it is written.
TEST_F(FileReplacement, TemporaryFilesLeftByAKilledWriterGoAtTheNextReplacement) {
    const std::string stale = path + ".tmp-a1B2c3", held = path + ".tmp-zzzzzz";
    const std::string others[] = {path + ".tmp-short", folder + "/Other.tmp-a1B2c3", path + ".tmp-a1B2c3d"};
    for (const bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "while writing" : "first");
        for (const std::string& f : {stale, held}) std::ofstream(f) << "partial";
        for (const std::string& f : others) std::ofstream(f) << "keep";
        const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(writer, LOCK_EX), 0);
        if (meanwhile) {
            FSFileReplacement replacement(path);
            ASSERT_EQ(replacement.Begin(true), noErr);
            ASSERT_EQ(replacement.Write("new", 3), noErr);
            ASSERT_EQ(replacement.Commit(), noErr);
        } else {
            ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
        }
        EXPECT_EQ(Contents(), "new");
        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_TRUE(std::filesystem::exists(held));
        for (const std::string& f : others) EXPECT_TRUE(std::filesystem::exists(f)) << f;
        close(writer);
    }
}

// A file whose name is near the file system's limit is replaced, and backed up, as any other:
// its temporary name is cut short (on a character's first byte), never the file's own name;
// a temporary such a writer left behind goes at the next replacement.
TEST_F(FileReplacement, AFileWithANameNearTheLimitIsReplaced) {
    const std::string accent = "\xC3\xA9";
    for (const std::string& name :
         {std::string(245, 'n'), std::string(250, 'n'), std::string(255, 'n'),
          std::string(241, 'n') + accent + accent + accent + accent + accent + accent + accent}) {
        const std::string file = folder + "/" + name;
        ASSERT_LE(name.size(), 255u);
        std::ofstream(file) << "old";
        ASSERT_TRUE(std::filesystem::exists(file)) << name.size();
        const std::string stale = folder + "/" + name.substr(0, 244) + ".tmp-a1B2c3";
        std::ofstream(stale) << "partial";
        const bool stale_made = std::filesystem::exists(stale);
        EXPECT_EQ(FSReplaceFileContents(file, "new", 3), noErr) << name.size();
        std::ifstream in(file);
        std::string contents;
        in >> contents;
        EXPECT_EQ(contents, "new") << name.size();
        if (stale_made && name.find_first_not_of('n') == std::string::npos) {
            EXPECT_FALSE(std::filesystem::exists(stale)) << name.size();
        }
        EXPECT_EQ(FSKeepBackup(file, folder + "/" + name.substr(0, name.size() - 3) + "bak"), noErr)
            << name.size();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
    }
}

// Saving over a symbolic link writes through to the file it points to, with that file's mode;
// the link stays a link.
TEST_F(FileReplacement, ALinkIsWrittenThroughAndStaysALink) {
    std::filesystem::create_directory(folder + "/real");
    const std::string target = folder + "/real/Data";
    std::ofstream(target) << "old";
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("real/Data", path);
    const std::string chained = folder + "/Chained";
    std::filesystem::create_symlink(path, chained);
    ASSERT_EQ(FSReplaceFileContents(chained, "new", 3), noErr);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_symlink(chained));
    EXPECT_EQ(Contents(), "new");
    EXPECT_EQ(ModeOf(target), mode_t(0640));
    // A link to a file not there yet makes that file.
    std::filesystem::remove(target);
    ASSERT_EQ(FSReplaceFileContents(path, "made", 4), noErr);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Contents(), "made");
}

}  // namespace

namespace {

// The backup is the old file as it was, in place of an older backup, and outlives the
// replacement after it; a path that is not a regular file gets none.
TEST_F(FileReplacement, ABackupKeepsTheOldFileThroughTheReplacement) {
    const std::string backup = folder + "/Data backup";
    std::ofstream(backup) << "older";
    ASSERT_EQ(FSKeepBackup(path, backup), noErr);
    ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
    EXPECT_EQ(Contents(), "new");
    std::ifstream in(backup);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "old");
    EXPECT_EQ(Entries(), 2u);
    EXPECT_NE(FSKeepBackup(folder, folder + "/Folder backup"), noErr);
    EXPECT_NE(FSKeepBackup(folder + "/Missing", folder + "/Missing backup"), noErr);
    EXPECT_EQ(Entries(), 2u);
}

// Backing a file up again before it was replaced (the backup already is the file under another
// name) keeps it so and leaves nothing else beside them.
TEST_F(FileReplacement, ASecondBackupOfTheSameFileLeavesNothingBeside) {
    const std::string backup = folder + "/Data backup";
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(FSKeepBackup(path, backup), noErr) << round;
        EXPECT_EQ(Entries(), 2u) << round;
    }
    ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
    std::ifstream in(backup);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "old");
    EXPECT_EQ(Entries(), 2u);
}

}  // namespace

namespace {

// The files of the folder the process holds open that have no name any more.
std::vector<std::string> HeldWithoutName(const std::string& folder) {
    std::vector<std::string> held;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(e.path(), error).string();
        if (!error && target.rfind(folder + "/", 0) == 0 &&
            target.find(" (deleted)") != std::string::npos)
            held.push_back(target);
    }
    return held;
}

// Whatever the old file's size and however many names it has, each way of replacing it puts the
// new contents at the path; another name of the old file keeps the old contents; once the
// replaced files are let go, the process holds none of them.
TEST_F(FileReplacement, OldFilesSmallLargeAndLinkedAreReplacedAndTheirOtherNamesKept) {
    struct Case {
        size_t old_size;
        bool linked;
    };
    const std::string other = folder + "/Other name";
    for (const Case c :
         {Case{3, false}, Case{size_t(9) << 20, false}, Case{size_t(9) << 20, true}}) {
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(testing::Message()
                         << c.old_size << (c.linked ? " linked" : "") << " way " << way);
            const std::string old(c.old_size, 'o');
            std::ofstream(path) << old;
            if (c.linked) {
                ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
            }
            if (way == 0) {
                ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
            } else {
                const std::string made = folder + "/Made";
                std::ofstream(made) << "new";
                ASSERT_EQ(FSRenameOver(made, path), noErr);
            }
            EXPECT_EQ(Contents(), "new");
            if (c.linked) {
                std::ifstream in(other);
                std::stringstream kept;
                kept << in.rdbuf();
                EXPECT_EQ(kept.str(), old);
                std::filesystem::remove(other);
            }
            EXPECT_EQ(Entries(), 1u);
            FSWaitForReplacedFiles();
            EXPECT_EQ(HeldWithoutName(folder), std::vector<std::string>{});
        }
    }
}

// A file and its folder are flushed on their own; a path that is not there says so.
TEST_F(FileReplacement, AFileAndItsFolderReachTheDiskOrTheMissingOneIsSaid) {
    EXPECT_EQ(FSFlushFileAndFolder(path), noErr);
    EXPECT_EQ(FSFlushFolderOf(path), noErr);
    EXPECT_EQ(FSFlushFolderOf(folder + "/not-yet-made"), noErr);
    EXPECT_EQ(FSFlushFileAndFolder(folder + "/missing"), fnfErr);
    EXPECT_EQ(FSFlushFolderOf(folder + "/no-folder/Data"), fnfErr);
    EXPECT_EQ(Contents(), "old");
}

// A file start-up makes where none was waits for no disk, its replacements neither, until the
// fresh installs are flushed together (the file, then its folder); a file that was there before
// (the user's) is replaced durably all the while, and once flushed no file is taken any more.
TEST_F(FileReplacement, AFreshInstallWaitsForTheDiskOnlyWhenFlushedAndAnOldFileAlways) {
    const std::string real = std::filesystem::canonical(folder).string();
    const std::string fresh = folder + "/Installed", later = folder + "/Later";
    DiskWaitRecorder waits;
    EXPECT_FALSE(FSBeginFreshInstall(fresh)) << "taken before start-up opened them";
    FSOpenFreshInstalls();
    ASSERT_TRUE(FSBeginFreshInstall(fresh));
    EXPECT_TRUE(FSBeginFreshInstall(fresh));
    EXPECT_FALSE(FSBeginFreshInstall(path)) << "a file that was there";
    for (const char* contents : {"one", "two"})
        ASSERT_EQ(FSReplaceFileContents(fresh, contents, 3), noErr);
    EXPECT_EQ(FSFlushFileAndFolder(fresh), noErr);
    EXPECT_EQ(waits.Paths(), std::vector<std::string>{});
    ASSERT_EQ(FSReplaceFileContents(path, "new", 3), noErr);
    ASSERT_EQ(waits.Paths().size(), 2u);
    EXPECT_EQ(waits.Paths()[0].rfind(real + "/Data.tmp-", 0), 0u) << waits.Paths()[0];
    EXPECT_EQ(waits.Paths()[1], real);
    waits.Clear();
    FSFlushFreshInstalls();
    EXPECT_EQ(waits.Paths(), (std::vector<std::string>{real + "/Installed", real}));
    EXPECT_FALSE(FSIsFreshInstall(fresh));
    EXPECT_FALSE(FSBeginFreshInstall(later)) << "taken after the flush";
    waits.Clear();
    ASSERT_EQ(FSReplaceFileContents(fresh, "six", 3), noErr);
    EXPECT_EQ(waits.Paths().size(), 2u);
    std::ifstream in(fresh);
    std::string got;
    in >> got;
    EXPECT_EQ(got, "six");
}

// Only an empty file is what a lost install leaves: a file with anything in it, a link and a
// folder stay.
TEST_F(FileReplacement, OnlyAnEmptyFileIsTakenForALostInstall) {
    const std::string empty = folder + "/Empty", link = folder + "/Link", sub = folder + "/Folder";
    std::ofstream{empty};
    std::filesystem::create_directory(sub);
    ASSERT_EQ(symlink(empty.c_str(), link.c_str()), 0);
    for (const std::string& p : {path, link, sub, empty}) FSForgetLostInstall(p);
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_EQ(Contents(), "old");
}

// What a killed writer left beside a fresh install (a first start that did not finish) goes when
// the fresh installs are flushed, not on the first frame's road, whether they are flushed
// meanwhile or at the end; one another writer still holds stays.
TEST_F(FileReplacement, WhatAKilledWriterLeftBesideAFreshInstallGoesAtTheFlush) {
    const std::string fresh = folder + "/Installed";
    const std::string stale = fresh + ".tmp-a1B2c3", held = fresh + ".tmp-zzzzzz";
    for (const bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "flushed meanwhile" : "flushed at the end");
        for (const std::string& f : {stale, held}) std::ofstream(f) << "partial";
        const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(writer, LOCK_EX), 0);
        FSOpenFreshInstalls();
        ASSERT_TRUE(FSBeginFreshInstall(fresh));
        ASSERT_EQ(FSReplaceFileContents(fresh, "one", 3), noErr);
        FSFileReplacement again(fresh);
        ASSERT_EQ(again.Begin(true), noErr);
        ASSERT_EQ(again.Write("two", 3), noErr);
        ASSERT_EQ(again.Commit(), noErr);
        EXPECT_TRUE(std::filesystem::exists(stale)) << "tidied before the flush";
        if (meanwhile) FSFlushFreshInstallsMeanwhile();
        FSFlushFreshInstalls();
        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_TRUE(std::filesystem::exists(held));
        std::ifstream in(fresh);
        std::string got;
        in >> got;
        EXPECT_EQ(got, "two");
        close(writer);
        std::filesystem::remove(fresh);
        std::filesystem::remove(held);
    }
}

// Flushed meanwhile, on a thread of their own, the fresh installs reach the disk all the same.
TEST_F(FileReplacement, FreshInstallsFlushedMeanwhileReachTheDisk) {
    const std::string real = std::filesystem::canonical(folder).string();
    const std::string fresh = folder + "/Installed";
    DiskWaitRecorder waits;
    FSOpenFreshInstalls();
    ASSERT_TRUE(FSBeginFreshInstall(fresh));
    ASSERT_EQ(FSReplaceFileContents(fresh, "one", 3), noErr);
    FSFlushFreshInstallsMeanwhile();
    FSFlushFreshInstalls();  // waits for that thread
    EXPECT_EQ(waits.Paths(), (std::vector<std::string>{real + "/Installed", real}));
    EXPECT_FALSE(FSIsFreshInstall(fresh));
}

}  // namespace
