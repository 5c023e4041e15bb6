#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace
