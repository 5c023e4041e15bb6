#include "platform/ae/DocumentHandOver.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ae/DocumentHandOverListener.h"

namespace {

// A folder only this user can reach: the socket in it cannot be reached, or replaced, by others.
bool private_folder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// The runtime folder when it is the user's own, else empty.
std::string runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' && private_folder(runtime) ? runtime : std::string();
}

// The user's own folder under base ("lumivar-" and the user's number); not made here.
std::string temporary_folder(const char* base) {
    return std::string(base) + "/lumivar-" + std::to_string(getuid());
}

// A folder the socket can go in: one of the user's own, or one a listener can make (its base a
// folder the user may write in). A name taken by anything else is passed over.
bool usable_folder(const std::string& folder) {
    if (private_folder(folder)) return true;
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0 || errno != ENOENT) return false;
    const std::string base = folder.substr(0, folder.rfind('/'));
    return stat(base.empty() ? "/" : base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(base.empty() ? "/" : base.c_str(), W_OK | X_OK) == 0;
}

// The socket's path as a socket address; false when it does not fit one.
bool socket_address(const std::string& path, sockaddr_un* address) {
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Waits at most the time given for the socket to be ready for the events.
bool wait_for(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    int n;
    do n = poll(&p, 1, milliseconds);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        if (!wait_for(fd, POLLOUT, 10000)) return false;
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string absolute(const std::string& document) {
    char resolved[PATH_MAX];
    if (realpath(document.c_str(), resolved)) return resolved;
    if (!document.empty() && document[0] == '/') return document;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return document;
    return std::string(cwd) + "/" + document;
}

int g_listener = -1;
std::string g_listening_path;
std::string g_listening_folder;

// A later start whose message is still arriving.
struct Peer {
    int fd;
    std::string message;
    std::int64_t deadline;
};
std::vector<Peer> g_peers;

enum class Gathered { More, Ended, Refused };

// What the peer has sent so far, read without waiting.
Gathered gather(Peer& p) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? Gathered::More : Gathered::Refused;
        if (n == 0) return Gathered::Ended;
        p.message.append(buffer, size_t(n));
        if (p.message.size() > kHandOverMessageLimit) return Gathered::Refused;
    }
}

void drop_peers() {
    for (const Peer& p : g_peers) close(p.fd);
    g_peers.clear();
}

}  // namespace

std::string HandOverSocketPath(const std::string& settings_folder) {
    // FNV-1a of the settings folder's path: a short name, the same for every start with it.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : settings_folder) hash = (hash ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "/lumivar-%016llx.socket", static_cast<unsigned long long>(hash));
    // The runtime folder, else (a deep one leaves no room in a socket address) one of the user's
    // own under the temporary folder, else under /tmp. Which one is settled before anything is
    // made, so that a folder is made only where the socket goes, and by its listener.
    const auto fits = [&](const std::string& folder) {
        return !folder.empty() && folder.size() + std::strlen(name) < sizeof(sockaddr_un{}.sun_path);
    };
    if (const std::string folder = runtime_folder(); fits(folder)) return folder + name;
    const char* tmp = std::getenv("TMPDIR");
    for (const char* base : {tmp && tmp[0] == '/' ? tmp : "/tmp", "/tmp"})
        if (const std::string folder = temporary_folder(base); fits(folder) && usable_folder(folder))
            return folder + name;
    return std::string();
}

bool ParseHandOverMessage(const std::string& message, std::vector<std::string>* paths) {
    paths->clear();
    if (message.size() > kHandOverMessageLimit) return false;
    if (!message.empty() && message.back() != '\0') return false;
    size_t start = 0;
    while (start < message.size()) {
        const size_t end = message.find('\0', start);
        const std::string path = message.substr(start, end - start);
        if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX) {
            paths->clear();
            return false;
        }
        paths->push_back(path);
        start = end + 1;
    }
    return true;
}

bool AEHandDocumentsToRunningProgram(const std::string& settings_folder,
                                     const std::vector<std::string>& documents) {
    sockaddr_un address;
    if (!socket_address(HandOverSocketPath(settings_folder), &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool taken = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        peer_is_this_user(fd)) {
        std::string message;
        for (const std::string& d : documents) message += absolute(d) + '\0';
        char answer = 0;
        taken = message.size() <= kHandOverMessageLimit &&
                write_all(fd, message.data(), message.size()) && shutdown(fd, SHUT_WR) == 0 &&
                wait_for(fd, POLLIN, 10000) && read(fd, &answer, 1) == 1 && answer == 'k';
    }
    close(fd);
    return taken;
}

bool AEListenForHandedDocuments(const std::string& settings_folder) {
    if (g_listener >= 0) return true;
    const std::string path = HandOverSocketPath(settings_folder);
    sockaddr_un address;
    if (!socket_address(path, &address)) return false;
    // The folder under the temporary folder is made here, where it is used; every program that
    // used it removes it at the end when nothing else is left in it (the last one out does).
    const std::string folder = path.substr(0, path.rfind('/'));
    const bool in_runtime = folder == runtime_folder();
    const auto fail = [&] {
        if (!in_runtime) rmdir(folder.c_str());
        return false;
    };
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const sockaddr* a = reinterpret_cast<const sockaddr*>(&address);
    // Twice: another program ending may remove the empty folder between its making and the bind.
    bool bound = false, in_use = false;
    for (int attempt = 0; attempt < 2 && !bound && !in_use; ++attempt) {
        if (!in_runtime && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) break;
        if (!in_runtime && !private_folder(folder)) break;
        bound = bind(fd, a, sizeof address) == 0;
        in_use = !bound && errno == EADDRINUSE;
        if (!bound && errno != ENOENT) break;
    }
    if (in_use) {
        // A socket left by a program that ended is removed; one that answers belongs to a
        // program still running, which keeps it.
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool alive = probe >= 0 && connect(probe, a, sizeof address) == 0;
        const bool refused = !alive && errno == ECONNREFUSED;
        if (probe >= 0) close(probe);
        bound = refused && unlink(path.c_str()) == 0 && bind(fd, a, sizeof address) == 0;
    }
    if (!bound) {
        close(fd);
        return fail();
    }
    if (listen(fd, 8) != 0) {
        close(fd);
        unlink(path.c_str());
        return fail();
    }
    g_listener = fd;
    g_listening_path = path;
    g_listening_folder = in_runtime ? std::string() : folder;
    WatchHandOverSocket(fd);
    return true;
}

void AEStopListeningForHandedDocuments() {
    if (g_listener < 0) return;
    UnwatchHandOverSocket();
    drop_peers();
    close(g_listener);
    unlink(g_listening_path.c_str());
    if (!g_listening_folder.empty()) rmdir(g_listening_folder.c_str());
    g_listener = -1;
    g_listening_path.clear();
    g_listening_folder.clear();
}

std::string AEHandOverListeningPath() { return g_listener >= 0 ? g_listening_path : std::string(); }

std::int64_t HandOverClock() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::vector<std::vector<std::string>> GatherHandedDocuments(std::int64_t now) {
    std::vector<std::vector<std::string>> taken;
    if (g_listener < 0) return taken;
    for (;;) {
        const int fd = accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) break;
        if (!peer_is_this_user(fd) || g_peers.size() >= kMostHandOverPeers) {
            close(fd);
            continue;
        }
        g_peers.push_back(Peer{fd, std::string(), now + kHandOverDeadlineMilliseconds});
    }
    for (size_t i = 0; i < g_peers.size();) {
        Peer& p = g_peers[i];
        const Gathered got = gather(p);
        if (got == Gathered::More && now < p.deadline) {
            ++i;
            continue;
        }
        std::vector<std::string> paths;
        // The answer is one byte on a socket nothing else was sent on: it never waits.
        if (got == Gathered::Ended && ParseHandOverMessage(p.message, &paths) &&
            send(p.fd, "k", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
            taken.push_back(paths);
        close(p.fd);
        g_peers.erase(g_peers.begin() + long(i));
    }
    return taken;
}

std::vector<int> HandOverPeerSockets() {
    std::vector<int> fds;
    for (const Peer& p : g_peers) fds.push_back(p.fd);
    return fds;
}

std::int64_t HandOverNextDeadline() {
    std::int64_t next = -1;
    for (const Peer& p : g_peers)
        if (next < 0 || p.deadline < next) next = p.deadline;
    return next;
}
