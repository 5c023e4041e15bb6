#include "tests/support/platform/DiskWaits.h"

#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex gLock;
bool gRecording = false;
std::vector<std::string> gPaths;

}  // namespace

// Taken in place of the C library's by every caller in the test program, and made as the
// C library makes it.
extern "C" int fsync(int fd) {
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (gRecording) {
            char path[PATH_MAX];
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
            gPaths.emplace_back(path, n > 0 ? size_t(n) : 0);
        }
    }
    return int(syscall(SYS_fsync, fd));
}

DiskWaitRecorder::DiskWaitRecorder() {
    std::lock_guard<std::mutex> hold(gLock);
    gRecording = true;
    gPaths.clear();
}

DiskWaitRecorder::~DiskWaitRecorder() {
    std::lock_guard<std::mutex> hold(gLock);
    gRecording = false;
    gPaths.clear();
}

std::vector<std::string> DiskWaitRecorder::Paths() const {
    std::lock_guard<std::mutex> hold(gLock);
    return gPaths;
}

void DiskWaitRecorder::Clear() {
    std::lock_guard<std::mutex> hold(gLock);
    gPaths.clear();
}
