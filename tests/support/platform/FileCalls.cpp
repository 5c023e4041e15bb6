// The C library's checked inline open would stand in the way of the open taken in its place.
#undef _FORTIFY_SOURCE
#include "tests/support/platform/FileCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#include <mutex>

#include "platform/resources/Resources.h"

namespace {

std::mutex gLock;
bool gRecording = false;
std::vector<FileCall> gCalls;

void record(const char* call, const char* path) {
    std::lock_guard<std::mutex> hold(gLock);
    if (gRecording) gCalls.push_back({call, path ? path : ""});
}

void recordDescriptor(const char* call, int fd) {
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (!gRecording) return;
    }
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = long(syscall(SYS_readlink, link.c_str(), path, sizeof path - 1));
    path[n > 0 ? n : 0] = 0;
    record(call, path);
}

// The definition after the test program's own: the C library's, or that of a library preloaded
// in front of it (a running check's full or read-only folder answers the opens and renames
// there), which the system calls made here would pass by.
template <class Function>
Function next_in_line(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Taken in place of the C library's by every caller in the test program, and made with the
// system calls the C library makes (the opens and renames handed on to the next in line).
extern "C" int stat(const char* path, struct stat* buf) {
    record("stat", path);
    return int(syscall(SYS_newfstatat, AT_FDCWD, path, buf, 0));
}

extern "C" int lstat(const char* path, struct stat* buf) {
    record("lstat", path);
    return int(syscall(SYS_newfstatat, AT_FDCWD, path, buf, AT_SYMLINK_NOFOLLOW));
}

extern "C" int fstatat(int dirfd, const char* path, struct stat* buf, int flags) {
    record("fstatat", path);
    return int(syscall(SYS_newfstatat, dirfd, path, buf, flags));
}

extern "C" int fstat(int fd, struct stat* buf) {
    recordDescriptor("fstat", fd);
    return int(syscall(SYS_fstat, fd, buf));
}

extern "C" int access(const char* path, int mode) {
    record("access", path);
    return int(syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    recordDescriptor("pread", fd);
    return ssize_t(syscall(SYS_pread64, fd, buf, count, offset));
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
    recordDescriptor("lseek", fd);
    return off_t(syscall(SYS_lseek, fd, offset, whence));
}

extern "C" int open(const char* path, int flags, ...) {
    // The mode comes only with a file that may be made.
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = mode_t(va_arg(rest, int));
        va_end(rest);
    }
    record("open", path);
    static const auto next = next_in_line<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

// What the checked inline open calls where the C library's headers keep it.
extern "C" int __open_2(const char* path, int flags) {
    record("open", path);
    static const auto next = next_in_line<int (*)(const char*, int)>("__open_2");
    return next(path, flags);
}

extern "C" int __open64_2(const char* path, int flags) { return __open_2(path, flags); }

// Kept with the path renamed onto: a file replaced whole is renamed over.
extern "C" int rename(const char* from, const char* to) {
    record("rename", to);
    static const auto next = next_in_line<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

FileCallRecorder::FileCallRecorder() {
    std::lock_guard<std::mutex> hold(gLock);
    gRecording = true;
    gCalls.clear();
}

FileCallRecorder::~FileCallRecorder() {
    std::lock_guard<std::mutex> hold(gLock);
    gRecording = false;
    gCalls.clear();
}

std::vector<FileCall> FileCallRecorder::Calls() const {
    std::lock_guard<std::mutex> hold(gLock);
    return gCalls;
}

size_t FileCallRecorder::Count(const std::string& call, const std::string& path) const {
    std::lock_guard<std::mutex> hold(gLock);
    size_t n = 0;
    for (const FileCall& c : gCalls)
        if (c.call == call && (path.empty() || c.path == path)) ++n;
    return n;
}

void FileCallRecorder::Clear() {
    std::lock_guard<std::mutex> hold(gLock);
    gCalls.clear();
}

namespace {
SInt64 an_hour_ahead() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (SInt64(now.tv_sec) + 3600) * 1000000000 + now.tv_nsec;
}
}  // namespace

SettledResourceFiles::SettledResourceFiles() { SetResourceWallClock(&an_hour_ahead); }

SettledResourceFiles::~SettledResourceFiles() { SetResourceWallClock(nullptr); }
