#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/files/TemporaryItems.h"
#include "tests/support/platform/DiskWaits.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Points the temporary folder at a fresh directory for the test's life.
class TempBase {
public:
    TempBase() : tmpdir_("TMPDIR", base_.path()) {}
    std::string userFolder() const { return base_.path() + "/lumivar-" + std::to_string(geteuid()); }

private:
    TestTempFolder base_;
    TestEnvironmentSetting tmpdir_;
};

}  // namespace

TEST(TemporaryItems, FolderIsMadePrivateToTheUser) {
    TempBase base;
    std::string folder;
    ASSERT_EQ(FindTemporaryItemsFolder(folder), noErr);
    EXPECT_EQ(folder, base.userFolder());
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(FindTemporaryItemsFolder(folder), noErr);  // found again as it is
}

// Another user who makes the predictable folder first (open to others, a link, or simply
// theirs) does not stop private files: a folder of our own making serves instead.
TEST(TemporaryItems, AFolderThatIsNotOursGivesWayToAPrivateOne) {
    TempBase base;
    const std::string taken = base.userFolder();
    auto check = [&](const char* how) {
        std::string folder;
        ASSERT_EQ(FindTemporaryItemsFolder(folder), noErr) << how;
        EXPECT_NE(folder, taken) << how;
        EXPECT_EQ(folder.compare(0, taken.size() + 1, taken + "-"), 0) << folder;
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << how;
        EXPECT_EQ(st.st_uid, geteuid());
        std::string again;
        ASSERT_EQ(FindTemporaryItemsFolder(again), noErr);
        EXPECT_EQ(again, folder) << "one fallback for the process";
        std::string path;
        int fd = -1;
        ASSERT_EQ(CreateUniqueTemporaryFile(folder, "Temp", path, fd), noErr) << how;
        close(fd);
        unlink(path.c_str());
    };
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    chmod(taken.c_str(), 0755);
    check("open to others");
    rmdir(taken.c_str());
    ASSERT_EQ(symlink("/tmp", taken.c_str()), 0);
    check("a link");
    unlink(taken.c_str());
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
        ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
        check("another user's");
    }
}

// The user's folder leaves nothing in the temporary folder: a process that used it removes it as
// it exits when it is empty, and keeps it while another's file is in it. One removed by another
// program while this one still runs is made again for its next file.
TEST(TemporaryItems, TheFolderGoesAtExitWhenEmptyAndIsMadeAgainWhenGone) {
    TempBase base;
    const std::string folder = base.userFolder();
    // A process that finds the folder, leaves a file in it or not, and exits.
    const auto use_and_exit = [](bool filled) {
        std::string found, path;
        int fd = -1;
        if (FindTemporaryItemsFolder(found) != noErr) std::_Exit(2);
        if (filled && CreateUniqueTemporaryFile(found, "Kept", path, fd) != noErr) std::_Exit(3);
        std::exit(0);
    };
    for (const bool filled : {false, true}) {
        EXPECT_EXIT(use_and_exit(filled), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(access(folder.c_str(), F_OK) == 0, filled) << (filled ? "filled" : "empty");
    }
    std::string found, path;
    int fd = -1;
    ASSERT_EQ(FindTemporaryItemsFolder(found), noErr);
    std::string kept = found + "/";
    RemoveFolderTree(found.c_str());
    ASSERT_NE(access(found.c_str(), F_OK), 0);
    ASSERT_EQ(CreateUniqueTemporaryFile(found, "Again", path, fd), noErr);
    close(fd);
    EXPECT_EQ(path.rfind(kept, 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(lstat(found.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TemporaryItems, FilesAreNewPrivateUnpredictableAndWaitForNoDisk) {
    TempBase base;
    std::string folder;
    ASSERT_EQ(FindTemporaryItemsFolder(folder), noErr);
    std::string a, b;
    int fa = -1, fb = -1;
    DiskWaitRecorder waits;
    ASSERT_EQ(CreateUniqueTemporaryFile(folder, "Temp", a, fa), noErr);
    ASSERT_EQ(CreateUniqueTemporaryFile(folder, "a/b\n", b, fb), noErr);
    EXPECT_EQ(waits.Paths(), std::vector<std::string>{});
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, folder.size() + 6), folder + "/Temp-");
    EXPECT_EQ(b.substr(0, folder.size() + 6), folder + "/a_b_-");
    struct stat st;
    ASSERT_EQ(fstat(fa, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(write(fa, "x", 1), 1);
    close(fa);
    close(fb);
}
