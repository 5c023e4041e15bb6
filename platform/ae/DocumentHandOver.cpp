#include "platform/ae/DocumentHandOver.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The private folders a socket may lie in, best first: the runtime folder, else one of the
// user's own under the temporary folder, else under /tmp (a deep temporary folder leaves no
// room in a socket address).
std::vector<std::string> socket_folders() {
    std::vector<std::string> folders;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && private_folder(runtime)) folders.push_back(runtime);
    const char* tmp = std::getenv("TMPDIR");
    for (const char* base : {tmp && tmp[0] == '/' ? tmp : "/tmp", "/tmp"}) {
        char folder[PATH_MAX];
        std::snprintf(folder, sizeof folder, "%s/lumivar-%u", base, unsigned(getuid()));
        if ((mkdir(folder, 0700) == 0 || errno == EEXIST) && private_folder(folder))
            folders.push_back(folder);
    }
    return folders;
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

}  // namespace

std::string HandOverSocketPath(const std::string& settings_folder) {
    // FNV-1a of the settings folder's path: a short name, the same for every start with it.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : settings_folder) hash = (hash ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "/lumivar-%016llx.socket", static_cast<unsigned long long>(hash));
    for (const std::string& folder : socket_folders())
        if (folder.size() + std::strlen(name) < sizeof(sockaddr_un{}.sun_path)) return folder + name;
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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const sockaddr* a = reinterpret_cast<const sockaddr*>(&address);
    if (bind(fd, a, sizeof address) != 0) {
        // A socket left by a program that ended is removed; one that answers belongs to a
        // program still running, which keeps it.
        bool taken_over = false;
        if (errno == EADDRINUSE) {
            const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool alive = probe >= 0 && connect(probe, a, sizeof address) == 0;
            const bool refused = !alive && errno == ECONNREFUSED;
            if (probe >= 0) close(probe);
            taken_over = refused && unlink(path.c_str()) == 0 && bind(fd, a, sizeof address) == 0;
        }
        if (!taken_over) {
            close(fd);
            return false;
        }
    }
    if (listen(fd, 8) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    g_listener = fd;
    g_listening_path = path;
    WatchHandOverSocket(fd);
    return true;
}

void AEStopListeningForHandedDocuments() {
    if (g_listener < 0) return;
    UnwatchHandOverSocket();
    close(g_listener);
    unlink(g_listening_path.c_str());
    g_listener = -1;
    g_listening_path.clear();
}

bool TakeHandedDocuments(std::vector<std::string>* paths) {
    paths->clear();
    if (g_listener < 0) return false;
    const int fd = accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    bool ok = peer_is_this_user(fd);
    std::string message;
    char buffer[4096];
    while (ok) {
        if (!wait_for(fd, POLLIN, 5000)) {
            ok = false;
            break;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        message.append(buffer, size_t(n));
        if (message.size() > kHandOverMessageLimit) ok = false;
    }
    ok = ok && ParseHandOverMessage(message, paths);
    if (ok) ok = write_all(fd, "k", 1);
    close(fd);
    if (!ok) paths->clear();
    return ok;
}
