#include "platform/files/TemporaryItems.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/MacErrors.h"
#include "platform/files/Folders.h"
#include "platform/files/PosixErrors.h"

namespace {

bool randomBytes(unsigned char* buf, size_t n) {
    while (n > 0) {
        ssize_t got = getrandom(buf, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        buf += got;
        n -= size_t(got);
    }
    return true;
}

}  // namespace

OSErr FindTemporaryItemsFolder(std::string& folder) {
    FSRef base;
    OSErr err = FSFindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &base);
    if (err != noErr) return err;
    std::string path = base.path;
    if (path != "/") path += "/";
    path += "lumivar-" + std::to_string(geteuid());
    folder = path;  // also on failure, for the error report

    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return OSErrFromErrno(errno);
    int dfd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return errno == ELOOP || errno == ENOTDIR ? OSErr(permErr) : OSErrFromErrno(errno);
    struct stat st;
    const bool ok = fstat(dfd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    (st.st_mode & 077) == 0;
    close(dfd);
    return ok ? OSErr(noErr) : OSErr(permErr);
}

OSErr CreateUniqueTemporaryFile(const std::string& folder, const std::string& stem,
                                std::string& path, int& fd) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string safe = stem.empty() ? std::string("Temp") : stem;
    for (char& c : safe)
        if (c == '/' || (unsigned char)c < 0x20 || c == 0x7F) c = '_';
    fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char rnd[12];
        if (!randomBytes(rnd, sizeof rnd)) return ioErr;
        std::string name = safe + "-";
        for (unsigned char b : rnd) name += kChars[b % (sizeof kChars - 1)];
        std::string candidate = folder + "/" + name;
        int f = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f < 0) {
            if (errno == EEXIST) continue;
            return OSErrFromErrno(errno);
        }
        // The new directory entry is made durable before the file is relied on.
        int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
        fd = f;
        path = candidate;
        return noErr;
    }
    return dupFNErr;
}
