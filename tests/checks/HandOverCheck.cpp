/*
 * Plays a second start of the program against the running one, to show that a slow sender does not
 * hold up the main loop. A thread runs trickle, which sends half a message and then sleeps, while
 * at_wait moves through the stages on the main loop, types a key and looks for its effect. The two
 * sides meet in Check: the atomics tell the main loop how far the sender has come, and the typed
 * flag, under its lock, lets the sender go on. Whatever the outcome, finish has to release and
 * join the thread before the check ends.
 */
#include "tests/checks/HandOverCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "document/canvas/Canvas.h"
#include "platform/ae/DocumentHandOver.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"

namespace {

const char* const kName = "hand-over";
constexpr short kRotatePageTool = 33;  // chosen by the key "e"
// The main loop's waits a key or the handed picture may take to be taken.
constexpr int kMostWaitsToOpen = 2000;

// A picture of one red pixel.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90,
    0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8,
    0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00,
    0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The stages follow one another in this order, and a failure goes straight to Done through finish.
// Only the main loop reads or changes the stage.
enum class Stage { Start, Trickling, Typed, Ended, Done };

// Shared by two threads. The typed flag is guarded by the lock, the atomics need none, and length
// is written before the thread starts.
struct Check {
    std::string folder, picture;
    Stage stage = Stage::Start;
    bool passed = true;
    int waits = 0;
    std::unique_ptr<DialogAnswerer> answers;
    // Between the main loop and the later start's thread.
    std::mutex lock;
    std::condition_variable turned;
    std::atomic<size_t> sent{0};
    std::atomic<bool> answered{false};
    bool typed = false;  // the key's tool was seen: the rest of the message may follow
    // Stays 0 when no reply comes, which the last stage treats like a refusal.
    std::atomic<char> answer{0};
    size_t length = 0;
    std::thread later_start;
};
Check* gCheck = nullptr;

// Only records the failure; the caller still has to call finish and return.
void fail(const std::string& why) {
    check_say(std::string(kName) + " check: " + why);
    gCheck->passed = false;
}

// The later start: the first half of its message at once, the rest only once the key typed
// meanwhile has been taken, which a loop held reading the socket never does.
void trickle(const std::string& socket_path, const std::string& message) {
    Check& c = *gCheck;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte less than its size is copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const size_t half = message.size() / 2;
        // A short send counts as a failure. MSG_NOSIGNAL turns a closed connection into an error
        // here, where the signal would otherwise end the whole program.
        bool whole = send(fd, message.data(), half, MSG_NOSIGNAL) == ssize_t(half);
        if (whole) {
            c.sent = half;
            std::unique_lock<std::mutex> hold(c.lock);
            // Testing the flag in the wait covers both a wake-up without cause and a key that was
            // seen before this thread got here.
            c.turned.wait(hold, [&] { return c.typed; });
        }
        whole = whole && send(fd, message.data() + half, message.size() - half, MSG_NOSIGNAL) ==
                             ssize_t(message.size() - half);
        if (whole) c.sent = message.size();
        // Closes the sending side alone: the reader sees the message end, and the reply can still
        // come back on the same socket.
        shutdown(fd, SHUT_WR);
        pollfd p{fd, POLLIN, 0};
        char got = 0;
        if (poll(&p, 1, 10000) == 1 && read(fd, &got, 1) == 1) c.answer = got;
    }
    if (fd >= 0) close(fd);
    // Set last, also when connecting failed, so a main loop that sees it true finds the final
    // answer already stored.
    c.answered = true;
}

void finish() {
    Check& c = *gCheck;
    {
        // After a failure the sender may still be asleep waiting for the key. Without this release
        // the join below would never return.
        std::lock_guard<std::mutex> hold(c.lock);
        c.typed = true;
    }
    c.turned.notify_all();
    if (c.later_start.joinable()) c.later_start.join();
    c.stage = Stage::Done;
    check_finish(kName, c.passed, c.answers);
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    if (c.stage == Stage::Done) return;
    switch (c.stage) {
        case Stage::Start: {
            // The stream is a temporary, closed at the end of this statement, so the picture is
            // written out before its name is sent.
            std::ofstream(c.picture, std::ios::binary)
                .write(reinterpret_cast<const char*>(kPicture), sizeof kPicture);
            const std::string socket_path = AEHandOverListeningPath();
            if (socket_path.empty()) {
                fail("the program listens at no hand-over socket");
                finish();
                return;
            }
            // The zero byte ends the name and counts in the length: for the folder /tmp/a the name
            // has 17 characters, the message 18 bytes and its first half 9.
            const std::string message = c.picture + '\0';
            c.length = message.size();
            c.later_start = std::thread(trickle, socket_path, message);
            check_say("a later start trickles the name of " + c.picture + " into " + socket_path);
            c.stage = Stage::Trickling;
            break;
        }
        case Stage::Trickling:
            // Half way through the message, a key typed.
            if (c.sent > 0 && !c.answered) {
                InjectKey(kVK_ANSI_E, 'e', 0, true);
                InjectKey(kVK_ANSI_E, 'e', 0, false);
                c.stage = Stage::Typed;
                c.waits = 0;
            } else if (c.answered) {
                fail("the later start could not send its message");
                finish();
                return;
            }
            break;
        case Stage::Typed:
            // Seeing the tool while the reply is still outstanding is the proof sought: the key
            // was handled with the message half in.
            if (Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kRotatePageTool &&
                !c.answered) {
                check_say("while the message was " + std::to_string(size_t(c.sent)) + " of " +
                          std::to_string(c.length) + " bytes in, the key chose the rotate page tool");
                {
                    // Changing the flag under the lock keeps the sender from missing it between
                    // its test and its sleep.
                    std::lock_guard<std::mutex> hold(c.lock);
                    c.typed = true;
                }
                c.turned.notify_all();
                c.stage = Stage::Ended;
                // The count starts afresh, so the opening of the picture gets its full number of
                // waits.
                c.waits = 0;
            } else if (c.answered || ++c.waits > kMostWaitsToOpen) {
                fail("the key was not taken before the message ended (" +
                     std::to_string(size_t(c.sent)) + " of " + std::to_string(c.length) +
                     " bytes sent)");
                finish();
                return;
            }
            break;
        case Stage::Ended: {
            if (!c.answered) break;
            if (c.answer != 'k') {
                fail("the program dropped the later start after " + std::to_string(size_t(c.sent)) +
                     " of " + std::to_string(c.length) + " bytes");
                finish();
                return;
            }
            canvas* doc = check_document();
            // A document without a name gives an empty string, which simply means waiting on.
            const std::string name = doc && doc->getFileName().StrGet() ? doc->getFileName().StrGet() : "";
            if (name.find("handed") != std::string::npos) {
                check_say("the program took the message and opened the handed picture " + name);
                finish();
                return;
            }
            if (++c.waits > kMostWaitsToOpen) {
                fail("the handed picture did not open");
                finish();
                return;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void start_hand_over_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check.folder = folder;
    check.picture = folder + "/handed.png";
    check.answers = std::make_unique<DialogAnswerer>();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Comes last, since the first wait already uses the paths and the folder.
    SetMainLoopWaitObserver(at_wait);
}

bool hand_over_check_passed() { return gCheck && gCheck->passed && gCheck->stage == Stage::Done; }
