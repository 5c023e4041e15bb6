#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whatever a test writes through the home and XDG folders stays in a folder of its own process.
TEST(TestHome, EveryTestProcessHasAHomeAndXdgFoldersOfItsOwn) {
    const std::string home = env("HOME");
    const char* tmp = std::getenv("TMPDIR");
    const std::string prefix = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivar-home-";
    ASSERT_EQ(home.compare(0, prefix.size(), prefix), 0) << home;
    if (const passwd* user = getpwuid(getuid())) {
        EXPECT_NE(home, user->pw_dir);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        SCOPED_TRACE(name);
        const std::string folder = env(name);
        EXPECT_EQ(folder.compare(0, home.size() + 1, home + "/"), 0) << folder;
        struct stat st;
        EXPECT_TRUE(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
}

// Whether a process other than the one asking holds the folder: an exclusive hold of one's own
// cannot be had beside it.
bool held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return busy;
}

TEST(TestHome, TheHomeIsHeldWhileTheProcessRuns) { EXPECT_TRUE(held(env("HOME"))); }

// What a test process killed or ended early leaves under the temporary folder is removed as the
// next starts: only the held kinds of folder, once no process holds them and they are not just made.
TEST(LeftTestFolders, OnlyFoldersNoProcessHoldsAndNotJustMadeAreRemoved) {
    TestTempFolder base;
    ASSERT_FALSE(base.path().empty());
    const time_t now = std::time(nullptr);
    struct Case {
        const char* name;
        time_t age;     // seconds since it last changed
        bool removed;
    };
    // Each made as its maker would leave it when it went: the hold went with it.
    const Case cases[] = {
        {"lumivar-test-held-left01", 600, true},
        {"lumivar-home-held-left02", 600, true},
        {"lumivar-test-held-fresh3", 5, false},      // its maker may not hold it yet
        {"lumivar-test-unheld", 600, false},         // an earlier kind, which nothing holds
        {"lumivar-home-abcdef", 600, false},
        {"other-test-held-left04", 600, false},
    };
    for (const Case& c : cases) {
        const std::string path = base / c.name;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        ASSERT_EQ(mkdir((path + "/inner").c_str(), 0700), 0);
        std::ofstream(path + "/inner/file") << "left\n";
        const timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // And one in use, a test's own temporary folder made there, however long unchanged.
    std::unique_ptr<TestTempFolder> in_use;
    {
        TestEnvironmentSetting tmpdir("TMPDIR", base.path());
        in_use = std::make_unique<TestTempFolder>();
    }
    ASSERT_EQ(in_use->path().rfind(base / kHeldTestFolderPrefixes[0], 0), 0u) << in_use->path();
    std::ofstream(*in_use / "file") << "in use\n";
    const timespec old[2] = {{now - 600, 0}, {now - 600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, in_use->path().c_str(), old, 0), 0);

    RemoveLeftTestFolders(base.path().c_str(), now);
    for (const Case& c : cases) {
        struct stat st;
        EXPECT_EQ(stat((base / c.name).c_str(), &st) != 0, c.removed) << c.name;
    }
    struct stat st;
    EXPECT_EQ(stat((*in_use / "file").c_str(), &st), 0) << "the folder in use";
}

}  // namespace
