#include "platform/files/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/MacErrors.h"
#include "platform/files/PosixErrors.h"

mode_t CurrentUmask() {
    // Read, not set and restored: another thread may be creating a file meanwhile.
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 022;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
        return mode_t(mask & 0777);
    }
    return 022;
}

OSErr FSCopyPermissions(const std::string& from, const std::string& to) {
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return OSErrFromErrno(errno);
    const int fd = open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
    const OSErr err = fchmod(fd, st.st_mode & 07777) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
    close(fd);
    return err;
}

FSFileReplacement::~FSFileReplacement() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

OSErr FSFileReplacement::Begin() {
    if (!temporary_.empty() || path_.empty()) return paramErr;
    // The new file gets the old one's permissions, or those of a file made the usual way.
    struct stat old;
    const mode_t mode = stat(path_.c_str(), &old) == 0 ? old.st_mode & 07777
                                                        : 0666 & ~CurrentUmask();
    std::string pattern = path_ + ".tmp-XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return OSErrFromErrno(errno);
    temporary_ = pattern;
    if (fchmod(fd_, mode) != 0) return OSErrFromErrno(errno);  // the destructor cleans up
    return noErr;
}

OSErr FSFileReplacement::Write(const void* bytes, size_t count) {
    if (fd_ < 0) return fnOpnErr;
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = write(fd_, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? OSErrFromErrno(errno) : OSErr(ioErr);
        p += n;
        count -= size_t(n);
    }
    return noErr;
}

OSErr FSFileReplacement::Commit() {
    if (fd_ < 0) return fnOpnErr;
    OSErr err = fsync(fd_) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
    const int closed = close(fd_);
    fd_ = -1;
    if (!err && closed != 0) err = OSErrFromErrno(errno);
    if (!err && std::rename(temporary_.c_str(), path_.c_str()) != 0) err = OSErrFromErrno(errno);
    if (err) return err;  // the destructor removes the temporary file
    temporary_.clear();
    return noErr;
}

OSErr FSReplaceFileContents(const std::string& path, const void* bytes, size_t count) {
    FSFileReplacement replacement(path);
    OSErr err = replacement.Begin();
    if (!err) err = replacement.Write(bytes, count);
    if (!err) err = replacement.Commit();
    return err;
}
