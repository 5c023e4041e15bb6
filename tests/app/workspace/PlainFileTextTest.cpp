#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/workspace/PlainFileText.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// A file's text up to the most asked for, whatever its size, and no more room held than the
// text needs (a settings file of a few lines is read with a most of a megabyte); a system file
// whose size reads as 0 is read whole.
TEST(PlainFileText, IsReadUpToTheMostInRoomForItsText) {
    TestTempFolder folder;
    const struct {
        size_t bytes;
        size_t most;
    } cases[] = {{0, 1 << 20}, {1, 1 << 20}, {200, 1 << 20}, {5000, 1 << 20}, {70000, 1 << 20},
                 {4096, 4096}, {4097, 4096}, {100000, 1000}, {200, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, at most " + std::to_string(c.most));
        std::string text(c.bytes, 0);
        for (size_t i = 0; i < c.bytes; ++i) text[i] = char('a' + i % 26);
        const std::string path = folder / "text";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const std::string read = ReadPlainFileText(path, c.most);
        EXPECT_EQ(read, text.substr(0, c.most));
        EXPECT_LE(read.capacity(), std::max<size_t>(2 * read.size(), 4096));
    }
    const std::string status = ReadPlainFileText("/proc/self/status", 1 << 20);
    EXPECT_NE(status.find("\nPid:"), std::string::npos) << status;
    EXPECT_EQ(ReadPlainFileText(folder / "missing", 100), "");
    EXPECT_EQ(ReadPlainFileText(folder.path(), 100), "");
}

}  // namespace
