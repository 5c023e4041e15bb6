#include "platform/ae/DocumentHandOver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "platform/ae/DocumentHandOverListener.h"
#include "platform/testing/EnvironmentSetting.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/TestApplication.h"

namespace {

using Paths = std::vector<std::string>;

TEST(DocumentHandOver, AMessageIsAbsolutePathsEachEndedByNul) {
    const struct {
        const char* name;
        std::string message;
        bool ok;
        Paths paths;
    } cases[] = {
        {"none", std::string(), true, {}},
        {"two", std::string("/a/b.png\0/c d.rif\0", 18), true, {"/a/b.png", "/c d.rif"}},
        {"unended", std::string("/a/b.png"), false, {}},
        {"relative", std::string("a.png\0", 6), false, {}},
        {"empty path", std::string("/a\0\0", 4), false, {}},
        {"too large", std::string(kHandOverMessageLimit, '/') + '\0', false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Paths paths{"left over"};
        EXPECT_EQ(ParseHandOverMessage(c.message, &paths), c.ok);
        EXPECT_EQ(paths, c.paths);
    }
}

// The documents a later start hands over, taken as the program's loop would take them.
Paths take_from(std::future<bool>& sent, bool* was_sent) {
    Paths paths;
    for (int i = 0; i < 1000 && !TakeHandedDocuments(&paths); ++i) poll(nullptr, 0, 10);
    *was_sent = sent.get();
    return paths;
}

class HandOver : public ::testing::Test {
protected:
    TestTempFolder runtime;
    TestTempFolder work;
    TestEnvironmentSetting runtime_dir{"XDG_RUNTIME_DIR", runtime.path()};
    std::string settings = work / "config/Lumivar";
    void SetUp() override { ASSERT_TRUE(StartTestApplication()); }
    void TearDown() override {
        AEStopListeningForHandedDocuments();
        PlatformEndApplication();
    }
};

TEST_F(HandOver, ALaterStartHandsItsFilesToTheRunningProgramAsAbsolutePaths) {
    EXPECT_FALSE(AEHandDocumentsToRunningProgram(settings, {"a.png"})) << "no program runs yet";
    ASSERT_TRUE(AEListenForHandedDocuments(settings));
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    std::future<bool> sent = std::async(std::launch::async, [&] {
        return AEHandDocumentsToRunningProgram(settings, {"relative name.png", "/no/such/file.rif"});
    });
    bool was_sent = false;
    const Paths taken = take_from(sent, &was_sent);
    EXPECT_TRUE(was_sent);
    EXPECT_EQ(taken, (Paths{std::string(cwd) + "/relative name.png", "/no/such/file.rif"}));
    // Another settings folder is another program's.
    EXPECT_FALSE(AEHandDocumentsToRunningProgram(work / "other/Lumivar", {"a.png"}));
}

TEST_F(HandOver, ASocketLeftByAProgramThatEndedIsTakenOverAndALiveOneIsNot) {
    const std::string path = HandOverSocketPath(settings);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(runtime.path() + "/", 0), 0u) << path;
    // A program that was killed leaves its socket bound but not listened to.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    ASSERT_TRUE(AEListenForHandedDocuments(settings));
    // A second program with the same settings finds the first alive and keeps out of its way.
    AEStopListeningForHandedDocuments();
    const int live = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(live, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(live, 1), 0);
    EXPECT_FALSE(AEListenForHandedDocuments(settings));
    close(live);
}

TEST_F(HandOver, TheSocketLiesInAPrivateFolderEvenWithoutARuntimeFolder) {
    TestEnvironmentSetting no_runtime{"XDG_RUNTIME_DIR", ""};
    TestEnvironmentSetting tmp{"TMPDIR", work.path()};
    const std::string path = HandOverSocketPath(settings);
    ASSERT_EQ(path.rfind(work.path() + "/lumivar-", 0), 0u) << path;
    // A runtime folder too deep for a socket's address leaves it there too.
    const std::string deep = runtime / std::string(120, 'r');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    {
        TestEnvironmentSetting deep_runtime{"XDG_RUNTIME_DIR", deep};
        EXPECT_EQ(HandOverSocketPath(settings), path);
    }
    // A folder of that name that others can reach is not used.
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(HandOverSocketPath(settings).rfind(work.path(), 0), std::string::npos);
}

}  // namespace
