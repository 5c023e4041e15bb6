// A later start's message arriving at the document hand-over socket in pieces: the first byte is
// how far the clock moves between pieces (in 16 ms steps), then each piece is its length byte and
// its bytes (a length of 0 sends 64 KiB of one letter, to reach the message's limit). The socket
// is gathered after each piece at a clock the target keeps, then the peer ends its message. A
// message taken is exactly its paths, each absolute and ended by a NUL; a message refused, too
// large or still arriving at its deadline is dropped and answered nothing; no peer is left.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ae/DocumentHandOver.h"
#include "platform/ae/DocumentHandOverListener.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

using Paths = std::vector<std::string>;

int connect_to(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Run {
    std::int64_t now = 0;
    std::vector<Paths> taken;
    void gather() {
        for (Paths& p : GatherHandedDocuments(now)) taken.push_back(std::move(p));
    }
};

// Sends all of `bytes`, gathering whenever the socket is full; false once the program dropped it.
bool send_all(int fd, const char* bytes, size_t size, Run& run) {
    for (int tries = 0; size > 0 && tries < 1000; ++tries) {
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        run.gather();
    }
    return size == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool listening = [] {
        // A runtime folder of its own (or, too deep for a socket's address, its temporary one).
        const std::string runtime = FuzzFolder() + "/run";
        if (mkdir(runtime.c_str(), 0700) != 0 || setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) != 0)
            return false;
        if (!AEListenForHandedDocuments(FuzzFolder() + "/settings")) return false;
        std::atexit(AEStopListeningForHandedDocuments);  // its socket goes before the folder
        return true;
    }();
    if (!listening || size == 0) return 0;
    const int peer = connect_to(AEHandOverListeningPath());
    if (peer < 0) std::abort();
    Run run;
    run.gather();  // takes the peer: its deadline runs from now
    const std::int64_t step = std::int64_t(data[0]) * 16;
    std::string message;
    bool sent = true, late = false;
    for (size_t at = 1; at < size && sent;) {
        const size_t length = data[at++];
        std::string piece;
        if (length == 0) {
            piece.assign(size_t(1) << 16, 'a');
        } else {
            piece.assign(reinterpret_cast<const char*>(data + at), std::min(length, size - at));
            at += piece.size();
        }
        message += piece;
        sent = send_all(peer, piece.data(), piece.size(), run);
        run.now += step;
        late = late || run.now >= kHandOverDeadlineMilliseconds;
        run.gather();
    }
    shutdown(peer, SHUT_WR);
    for (int i = 0; i < 8 && !HandOverPeerSockets().empty(); ++i) run.gather();
    if (!HandOverPeerSockets().empty()) std::abort();  // an ended peer is never kept
    char answer = 0;
    const bool answered = recv(peer, &answer, 1, MSG_DONTWAIT) == 1;
    close(peer);
    Paths expected;
    const bool sound = ParseHandOverMessage(message, &expected);
    if (run.taken.size() > 1 || answered != !run.taken.empty() || (answered && answer != 'k'))
        std::abort();
    if (run.taken.empty()) {
        // Dropped only when refused, too large or cut off by its deadline.
        if (sound && sent && !late) std::abort();
        return 0;
    }
    if (!sound || run.taken.front() != expected) std::abort();
    std::string again;
    for (const std::string& path : expected) {
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
        again += path + '\0';
    }
    if (again != message) std::abort();
    return 0;
}
