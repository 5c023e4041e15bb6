#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/MacErrors.h"
#include "platform/files/FileReplacement.h"

namespace {

class FileReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/lumivar-file-replacement-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        path = folder + "/Data";
        std::ofstream(path) << "old";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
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
    umask(saved);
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

}  // namespace
