#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ae/AppleEvents.h"
#include "platform/ae/DocumentHandOver.h"
#include "platform/ae/DocumentHandOverListener.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"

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

// The documents a later start hands over, gathered until its message has come.
Paths take_from(std::future<bool>& sent, bool* was_sent) {
    Paths paths;
    for (int i = 0; i < 1000; ++i) {
        const std::vector<Paths> taken = GatherHandedDocuments(HandOverClock());
        if (!taken.empty()) {
            paths = taken.front();
            break;
        }
        poll(nullptr, 0, 10);
    }
    *was_sent = sent.get();
    return paths;
}

// A later start's own end of the socket, sending by hand.
int connect_to(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The answer the running program gave once the message was ended: 'k' when it took it, 0 when
// it dropped the start.
char answer_of(int fd) {
    shutdown(fd, SHUT_WR);
    pollfd p{fd, POLLIN, 0};
    char answer = 0;
    if (poll(&p, 1, 10000) == 1 && read(fd, &answer, 1) != 1) answer = 0;
    close(fd);
    return answer;
}

// Where a test's folder leaves room for a socket's path: the temporary folder, unless that
// lies too deep for a socket address once it holds the test's folder ("/lumivar-test-held-"
// and six letters), the program's private folder ("/lumivar-" and the user's number) and the
// socket's name ("/lumivar-", sixteen digits, ".socket").
std::string room_for_a_socket() {
    const std::string base = TestTempFolder::TemporaryBase();
    constexpr size_t kTestFolder = 25, kPrivateFolder = 9 + 10, kSocketName = 32;
    return base.size() + kTestFolder + kPrivateFolder + kSocketName < sizeof(sockaddr_un{}.sun_path)
               ? base
               : "/tmp";
}

class HandOver : public ::testing::Test {
protected:
    TestTempFolder runtime{room_for_a_socket()};
    TestTempFolder work;
    TestEnvironmentSetting runtime_dir{"XDG_RUNTIME_DIR", runtime.path()};
    std::string settings = work / "config/Lumivar";
    void SetUp() override { ASSERT_TRUE(StartTestApplication()); }
    void TearDown() override {
        AEStopListeningForHandedDocuments();
        PlatformEndApplication();
        // The documents handed over wait as queued Apple events: they go with the test.
        AEFlushQueuedEvents();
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

// Gathering never waits for a start that sends slowly: each call takes what has come, and the
// message is taken once it has ended. One that sends nothing is dropped at its deadline.
TEST_F(HandOver, AStartSendingSlowlyIsGatheredWithoutWaitingAndDroppedAtItsDeadline) {
    ASSERT_TRUE(AEListenForHandedDocuments(settings));
    const std::string path = HandOverSocketPath(settings);
    const std::int64_t start = HandOverClock();
    const int slow = connect_to(path);
    ASSERT_GE(slow, 0);
    const std::string message("/a/b.png\0/c.rif\0", 16);
    for (size_t i = 0; i < message.size(); ++i) {
        ASSERT_EQ(send(slow, message.data() + i, 1, MSG_NOSIGNAL), 1);
        // The byte is there to read (the socket is local); nothing more is.
        EXPECT_TRUE(GatherHandedDocuments(start).empty());
        EXPECT_EQ(HandOverPeerSockets().size(), 1u);
    }
    shutdown(slow, SHUT_WR);
    EXPECT_EQ(GatherHandedDocuments(start), (std::vector<Paths>{{"/a/b.png", "/c.rif"}}));
    EXPECT_TRUE(HandOverPeerSockets().empty());
    char answer = 0;
    EXPECT_EQ(read(slow, &answer, 1), 1);
    EXPECT_EQ(answer, 'k');
    close(slow);
    // Silent, and half a message: both waited for until the deadline, then dropped.
    const int silent = connect_to(path), half = connect_to(path);
    ASSERT_GE(silent, 0);
    ASSERT_GE(half, 0);
    ASSERT_EQ(send(half, "/d.png", 6, MSG_NOSIGNAL), 6);
    const std::int64_t now = HandOverClock();
    EXPECT_TRUE(GatherHandedDocuments(now).empty());
    EXPECT_EQ(HandOverPeerSockets().size(), 2u);
    EXPECT_EQ(HandOverNextDeadline(), now + kHandOverDeadlineMilliseconds);
    EXPECT_TRUE(GatherHandedDocuments(now + kHandOverDeadlineMilliseconds - 1).empty());
    EXPECT_EQ(HandOverPeerSockets().size(), 2u);
    ASSERT_EQ(send(half, "\0", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(GatherHandedDocuments(now + kHandOverDeadlineMilliseconds).empty());
    EXPECT_TRUE(HandOverPeerSockets().empty());
    EXPECT_EQ(HandOverNextDeadline(), -1);
    EXPECT_EQ(answer_of(silent), 0);
    EXPECT_EQ(answer_of(half), 0);
}

// The program's loop goes on answering while a later start trickles its message: here the start
// sends each next byte only once the loop has come round again, which a loop held reading the
// socket never does.
TEST_F(HandOver, TheLoopKeepsAnsweringWhileAStartTricklesItsMessage) {
    ASSERT_TRUE(AEListenForHandedDocuments(settings));
    const std::string path = HandOverSocketPath(settings);
    std::mutex m;
    std::condition_variable turned;
    long rounds = 0;
    std::future<char> sent = std::async(std::launch::async, [&] {
        const int fd = connect_to(path);
        if (fd < 0) return char(0);
        const std::string message("/trickled.png\0", 14);
        for (char c : message) {
            {
                std::unique_lock<std::mutex> lock(m);
                const long seen = rounds;
                turned.wait(lock, [&] { return rounds > seen + 1; });
            }
            if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        }
        return answer_of(fd);
    });
    while (sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        {
            std::lock_guard<std::mutex> lock(m);
            ++rounds;
        }
        turned.notify_all();
    }
    EXPECT_EQ(sent.get(), 'k');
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
    TestTempFolder shallow{room_for_a_socket()};
    TestEnvironmentSetting no_runtime{"XDG_RUNTIME_DIR", ""};
    TestEnvironmentSetting tmp{"TMPDIR", shallow.path()};
    const std::string path = HandOverSocketPath(settings);
    ASSERT_EQ(path.rfind(shallow.path() + "/lumivar-", 0), 0u) << path;
    // The folder is made by the program that listens there, and goes with its socket.
    const std::string folder = path.substr(0, path.rfind('/'));
    EXPECT_NE(access(folder.c_str(), F_OK), 0) << "made before it is used";
    ASSERT_TRUE(AEListenForHandedDocuments(settings));
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    AEStopListeningForHandedDocuments();
    EXPECT_EQ(NamesInFolder(shallow.path()), std::vector<std::string>{});
    // A runtime folder too deep for a socket's address leaves it there too.
    const std::string deep = runtime / std::string(120, 'r');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    {
        TestEnvironmentSetting deep_runtime{"XDG_RUNTIME_DIR", deep};
        EXPECT_EQ(HandOverSocketPath(settings), path);
    }
    // A folder of that name that others can reach is not used.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(HandOverSocketPath(settings).rfind(shallow.path(), 0), std::string::npos);
}

// A temporary folder too deep for the socket's path gets no folder of the program's: the socket
// goes to the system's temporary folder, and nothing is made, or left, in the deep one.
TEST_F(HandOver, ATemporaryFolderTooDeepForTheSocketIsLeftAsItWas) {
    const std::string deep = work / std::string(104, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    TestEnvironmentSetting no_runtime{"XDG_RUNTIME_DIR", ""};
    TestEnvironmentSetting tmp{"TMPDIR", deep};
    const std::string path = HandOverSocketPath(settings);
    EXPECT_EQ(path.rfind("/tmp/lumivar-", 0), 0u) << path;
    EXPECT_EQ(NamesInFolder(deep), std::vector<std::string>{});
    ASSERT_TRUE(AEListenForHandedDocuments(settings));
    EXPECT_EQ(AEHandOverListeningPath(), path);
    EXPECT_EQ(NamesInFolder(deep), std::vector<std::string>{});
    AEStopListeningForHandedDocuments();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(NamesInFolder(deep), std::vector<std::string>{});
}

}  // namespace
