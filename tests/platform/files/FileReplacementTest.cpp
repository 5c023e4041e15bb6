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
