#include "platform/files/TemporaryItems.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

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

bool RandomNameCharacters(size_t count, std::string& out) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> rnd(count);
    if (!randomBytes(rnd.data(), count)) return false;
    out.clear();
    for (unsigned char b : rnd) out += kChars[b % (sizeof kChars - 1)];
    return true;
}

namespace {

// A directory that is ours alone: not a link, owned by us, closed to others.
bool isPrivateFolder(const std::string& path) {
    int dfd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    struct stat st;
    const bool ok = fstat(dfd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    (st.st_mode & 077) == 0;
    close(dfd);
    return ok;
}

// The folder made when the usual one is not ours, for the rest of the process; removed at exit
// when empty.
std::mutex gFallbackLock;
std::string* gFallback = nullptr;

void removeFallback() {
    if (gFallback) rmdir(gFallback->c_str());
}

// The user's folders this process used (one for each temporary folder it was given); each that
// is empty at exit is removed, so that the last program using one takes it away.
std::vector<std::string>* gUsed = nullptr;

void removeUsed() {
    std::lock_guard<std::mutex> lock(gFallbackLock);
    if (gUsed)
        for (const std::string& folder : *gUsed) rmdir(folder.c_str());
}

void noteUsed(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gFallbackLock);
    if (!gUsed) {
        gUsed = new std::vector<std::string>;
        std::atexit(removeUsed);
    }
    for (const std::string& f : *gUsed)
        if (f == folder) return;
    gUsed->push_back(folder);
}

// The usual folder's name, "lumivar-" and the user's number, at the end of folder.
bool userFolderName(const std::string& folder) {
    const std::string name = "/lumivar-" + std::to_string(geteuid());
    return folder.size() > name.size() && folder.compare(folder.size() - name.size(), name.size(), name) == 0;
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
    if (isPrivateFolder(path)) {
        noteUsed(path);
        return noErr;
    }
    // Someone else made it first (or made it a link, or opened it to others): its name is
    // predictable, so a private folder of our own making under a name nobody can guess.
    std::lock_guard<std::mutex> lock(gFallbackLock);
    if (gFallback && gFallback->compare(0, path.size() + 1, path + "-") == 0 &&
        isPrivateFolder(*gFallback)) {
        folder = *gFallback;
        return noErr;
    }
    std::string made = path + "-XXXXXX";
    if (!mkdtemp(made.data())) return permErr;
    if (!gFallback) {
        gFallback = new std::string;
        std::atexit(removeFallback);
    } else {
        rmdir(gFallback->c_str());
    }
    *gFallback = made;
    folder = made;
    return noErr;
}

OSErr CreateUniqueTemporaryFile(const std::string& folder, const std::string& stem,
                                std::string& path, int& fd) {
    std::string safe = stem.empty() ? std::string("Temp") : stem;
    for (char& c : safe)
        if (c == '/' || (unsigned char)c < 0x20 || c == 0x7F) c = '_';
    fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string random;
        if (!RandomNameCharacters(12, random)) return ioErr;
        std::string candidate = folder + "/" + safe + "-" + random;
        int f = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Another program ending removed the user's folder while it was empty: it is made again.
        if (f < 0 && errno == ENOENT && attempt == 0 && userFolderName(folder) &&
            mkdir(folder.c_str(), 0700) == 0)
            continue;
        if (f < 0) {
            if (errno == EEXIST) continue;
            return OSErrFromErrno(errno);
        }
        // No wait for the disk: a scratch file outlives no crash (the tile paging file, its one
        // user, removes its name at once).
        fd = f;
        path = candidate;
        return noErr;
    }
    return dupFNErr;
}
