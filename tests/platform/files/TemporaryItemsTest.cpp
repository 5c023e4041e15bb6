#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/MacErrors.h"
#include "platform/files/TemporaryItems.h"

namespace {

// Points the temporary folder at a fresh directory for the test's life.
class TempBase {
public:
    TempBase() {
        const char* saved = std::getenv("TMPDIR");
        had_ = saved != nullptr;
        if (had_) saved_ = saved;
        char dir[] = "/tmp/lumivar-temp-items-test-XXXXXX";
        base_ = mkdtemp(dir) ? dir : "";
        setenv("TMPDIR", base_.c_str(), 1);
    }
    ~TempBase() {
        if (had_)
            setenv("TMPDIR", saved_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string cmd = "rm -rf '" + base_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    std::string userFolder() const { return base_ + "/lumivar-" + std::to_string(geteuid()); }

private:
    std::string base_, saved_;
    bool had_ = false;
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

TEST(TemporaryItems, FolderOpenToOthersOrALinkIsRefused) {
    TempBase base;
    ASSERT_EQ(mkdir(base.userFolder().c_str(), 0755), 0);
    chmod(base.userFolder().c_str(), 0755);
    std::string folder;
    EXPECT_EQ(FindTemporaryItemsFolder(folder), permErr);
    rmdir(base.userFolder().c_str());
    ASSERT_EQ(symlink("/tmp", base.userFolder().c_str()), 0);
    EXPECT_EQ(FindTemporaryItemsFolder(folder), permErr);
}

TEST(TemporaryItems, FilesAreNewPrivateAndUnpredictable) {
    TempBase base;
    std::string folder;
    ASSERT_EQ(FindTemporaryItemsFolder(folder), noErr);
    std::string a, b;
    int fa = -1, fb = -1;
    ASSERT_EQ(CreateUniqueTemporaryFile(folder, "Temp", a, fa), noErr);
    ASSERT_EQ(CreateUniqueTemporaryFile(folder, "a/b\n", b, fb), noErr);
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
