#include "platform/files/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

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

namespace {

constexpr const char* kTemporaryInfix = ".tmp-";
constexpr size_t kTemporaryRandom = 6;  // what mkostemp puts in place of its XXXXXX
constexpr size_t kNameLimit = 255;      // the longest file name the file systems take

// The start of path's temporary names: the path with the infix, its file name cut (on a
// character's first byte) where the whole temporary name would pass the name limit, so that a
// file with a name near the limit can still be replaced.
std::string temporary_prefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t room =
        kNameLimit - std::char_traits<char>::length(kTemporaryInfix) - kTemporaryRandom;
    size_t end = path.size();
    if (end - start > room) {
        end = start + room;
        while (end > start && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
    }
    return path.substr(0, end) + kTemporaryInfix;
}

}  // namespace

std::string FSFollowLinks(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(at.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) return at;
        target.resize(size_t(n));
        if (target[0] != '/') {
            const size_t slash = at.rfind('/');
            target = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + target;
        }
        at = target;
    }
    return at;
}

namespace {

// The fresh installs not yet flushed, and the thread flushing the ones before. Never destroyed,
// so that the thread still finds them at exit.
struct FreshInstalls {
    std::mutex lock;
    bool open = false;
    std::set<std::string> files;
    std::thread flushing;
};
FreshInstalls& fresh_installs() {
    static FreshInstalls* installs = new FreshInstalls;
    return *installs;
}

bool is_fresh_install(const std::string& followed) {
    FreshInstalls& installs = fresh_installs();
    std::lock_guard<std::mutex> hold(installs.lock);
    return installs.files.count(followed) != 0;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void flush_path(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void remove_stale_replacements(const std::string& path, const std::string& own);

// What killed writers left beside each fresh install: its replacements leave that to the flush,
// off the first frame's road, which does it on the thread that replaces files (a temporary file
// is locked only once made, so a clean-up on another thread could take one being begun).
void tidy_fresh(const std::set<std::string>& files) {
    for (const std::string& file : files) remove_stale_replacements(file, std::string());
}

// Each file, then each of their folders once.
void flush_fresh(const std::set<std::string>& files) {
    std::set<std::string> folders;
    for (const std::string& file : files) {
        flush_path(file, O_NOFOLLOW | O_NONBLOCK);
        folders.insert(folder_of(file));
    }
    for (const std::string& folder : folders) flush_path(folder, O_DIRECTORY);
}

}  // namespace

bool FSBeginFreshInstall(const std::string& path) {
    const std::string file = FSFollowLinks(path);
    FreshInstalls& installs = fresh_installs();
    std::lock_guard<std::mutex> hold(installs.lock);
    if (installs.files.count(file)) return true;
    struct stat st;
    if (!installs.open || lstat(file.c_str(), &st) == 0 || errno != ENOENT) return false;
    installs.files.insert(file);
    return true;
}

bool FSIsFreshInstall(const std::string& path) { return is_fresh_install(FSFollowLinks(path)); }

void FSForgetLostInstall(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        unlink(path.c_str());
}

void FSOpenFreshInstalls() {
    FreshInstalls& installs = fresh_installs();
    std::lock_guard<std::mutex> hold(installs.lock);
    installs.open = true;
}

void FSFlushFreshInstallsMeanwhile() {
    FreshInstalls& installs = fresh_installs();
    std::lock_guard<std::mutex> hold(installs.lock);
    installs.open = false;
    // A flush still running (or not yet joined) leaves these to FSFlushFreshInstalls.
    if (installs.files.empty() || installs.flushing.joinable()) return;
    std::set<std::string> files;
    files.swap(installs.files);
    tidy_fresh(files);
    // The thread takes a copy: without a thread they are flushed here.
    try {
        installs.flushing = std::thread(flush_fresh, files);
    } catch (const std::system_error&) {
        flush_fresh(files);
    }
}

void FSFlushFreshInstalls() {
    FreshInstalls& installs = fresh_installs();
    std::thread flushing;
    std::set<std::string> files;
    {
        std::lock_guard<std::mutex> hold(installs.lock);
        installs.open = false;
        flushing = std::move(installs.flushing);
        files.swap(installs.files);
    }
    if (flushing.joinable()) flushing.join();
    tidy_fresh(files);
    flush_fresh(files);
}

OSErr FSFlushFolderOf(const std::string& path) {
    const std::string folder = folder_of(path);
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return OSErrFromErrno(errno);
    const OSErr flushed = fsync(dfd) == 0 || errno == EINVAL ? OSErr(noErr) : OSErrFromErrno(errno);
    close(dfd);
    return flushed;
}

OSErr FSFlushFileAndFolder(const std::string& path) {
    if (FSIsFreshInstall(path)) return noErr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
    const OSErr flushed = fsync(fd) == 0 || errno == EINVAL ? OSErr(noErr) : OSErrFromErrno(errno);
    close(fd);
    return flushed ? flushed : FSFlushFolderOf(path);
}

bool FSIsReplacementTemporaryName(const std::string& name) {
    const size_t infix = std::char_traits<char>::length(kTemporaryInfix);
    if (name.size() <= infix + kTemporaryRandom) return false;
    const size_t at = name.size() - kTemporaryRandom - infix;
    if (name.compare(at, infix, kTemporaryInfix) != 0) return false;
    for (size_t i = at + infix; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

namespace {
// FSRemoveStaleReplacements, leaving the file named |own| (a writer's own, already made) alone
// whatever its lock says.
void remove_stale_replacements(const std::string& path, const std::string& own) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string whole = temporary_prefix(path);
    const std::string prefix = whole.substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandom ||
            name.compare(0, prefix.size(), prefix) != 0 || name == own)
            continue;
        const int fd = openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A writer holds its temporary file locked until it is renamed or removed: one nobody
        // holds was left by a writer that died.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}
}  // namespace

void FSRemoveStaleReplacements(const std::string& path) {
    remove_stale_replacements(path, std::string());
}

FSFileReplacement::~FSFileReplacement() {
    FinishTidying();
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

namespace {

// The old file's user attributes (its stored file type and creator among them) onto the new
// one, so that rewriting a file's contents does not forget what kind of file it is. A file
// system without them has nothing to copy. Document saves set their own finder information.
void copy_user_attributes(const std::string& from, int to) {
    const ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(size_t(size), '\0');
    const ssize_t got = listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0) return;
    names.resize(size_t(got));
    for (size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.rfind("user.", 0) != 0) continue;
        const ssize_t n = getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (n < 0) continue;
        std::string value(size_t(n), '\0');
        const ssize_t read = getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (read >= 0) fsetxattr(to, name.c_str(), value.data(), size_t(read), 0);
    }
}

// A file this large at the destination is held open across the rename over it.
constexpr off_t kLargeOldFile = off_t(4) << 20;

// The old files held across their replacement that are still to be let go. Never destroyed, so
// that a thread letting one go at exit still finds it.
struct LetGo {
    std::mutex lock;
    std::condition_variable done;
    int pending = 0;
};
LetGo& let_go() {
    static LetGo* held = new LetGo;
    return *held;
}

void let_go_later(int fd) {
    LetGo& held = let_go();
    {
        std::lock_guard<std::mutex> hold(held.lock);
        ++held.pending;
    }
    const auto close_it = [fd, &held] {
        close(fd);
        std::lock_guard<std::mutex> hold(held.lock);
        if (--held.pending == 0) held.done.notify_all();
    };
    try {
        std::thread(close_it).detach();
    } catch (const std::system_error&) {
        close_it();
    }
}

// Renames temporary over file. A large old file is held open across the rename and let go on a
// thread of its own: its last name gone, the file system frees its blocks when the last holder
// lets it go, and for a file of many megabytes that takes as long as writing a good part of the
// new one, which no save needs to wait for (the new name is on the disk with the folder's flush).
int rename_over(const std::string& temporary, const std::string& file) {
    int old = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (old >= 0 && (fstat(old, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
                     st.st_size < kLargeOldFile)) {
        close(old);
        old = -1;
    }
    const int renamed = std::rename(temporary.c_str(), file.c_str());
    const int error = errno;
    if (old >= 0) let_go_later(old);
    errno = error;
    return renamed;
}

// A temporary file for a path with no file yet, its name's last characters (XXXXXX in pattern)
// made unpredictable as mkostemp makes them, made as any new file is (0666 less the
// file-creation mask): its descriptor, or -1 with errno.
int make_usual_temporary(std::string& pattern) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t at = pattern.size() - kTemporaryRandom;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kTemporaryRandom];
        if (getentropy(random, sizeof random) != 0) return -1;
        for (size_t i = 0; i < kTemporaryRandom; ++i) pattern[at + i] = kLetters[random[i] % 62];
        const int fd = open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void FSWaitForReplacedFiles() {
    LetGo& held = let_go();
    std::unique_lock<std::mutex> hold(held.lock);
    held.done.wait(hold, [&held] { return held.pending == 0; });
}

void FSFileReplacement::FinishTidying() {
    if (tidying_.joinable()) tidying_.join();
}

OSErr FSFileReplacement::Begin(bool tidy_meanwhile) {
    if (!temporary_.empty() || path_.empty()) return paramErr;
    path_ = FSFollowLinks(path_);
    // A fresh install's folder is tidied when the fresh installs are flushed.
    const bool fresh = is_fresh_install(path_);
    if (fresh) tidy_meanwhile = false;
    if (!tidy_meanwhile && !fresh) FSRemoveStaleReplacements(path_);
    // The new file gets the old one's permissions, or those of a file made the usual way: by the
    // system, which takes the file-creation mask off.
    struct stat old;
    const bool had = stat(path_.c_str(), &old) == 0;
    std::string pattern = temporary_prefix(path_) + std::string(kTemporaryRandom, 'X');
    fd_ = had ? mkostemp(pattern.data(), O_CLOEXEC) : make_usual_temporary(pattern);
    if (fd_ < 0) return OSErrFromErrno(errno);
    temporary_ = pattern;
    // Held until it is renamed or removed, so that another writer's clean-up leaves it alone.
    flock(fd_, LOCK_EX | LOCK_NB);
    if (had && fchmod(fd_, old.st_mode & 07777) != 0) return OSErrFromErrno(errno);  // the destructor cleans up
    if (tidy_meanwhile) {
        const std::string own = temporary_.substr(temporary_.rfind('/') + 1);
        try {
            tidying_ = std::thread(remove_stale_replacements, path_, own);
        } catch (const std::system_error&) {
            remove_stale_replacements(path_, own);
        }
    }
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
    FinishTidying();  // its removals reach the disk with the folder's flush
    if (fd_ < 0) return fnOpnErr;
    const bool fresh = is_fresh_install(path_);
    OSErr err = fresh || fsync(fd_) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
    const int closed = close(fd_);
    fd_ = -1;
    if (!err && closed != 0) err = OSErrFromErrno(errno);
    if (!err && rename_over(temporary_, path_) != 0) err = OSErrFromErrno(errno);
    if (err) return err;  // the destructor removes the temporary file
    temporary_.clear();
    return fresh ? OSErr(noErr) : FSFlushFolderOf(path_);
}

OSErr FSRenameOver(const std::string& temporary, const std::string& path) {
    const std::string file = FSFollowLinks(path);
    // The new file takes the old one's permissions, or those of a file made the usual way.
    OSErr err = FSCopyPermissions(file, temporary);
    if (err == fnfErr) {
        err = chmod(temporary.c_str(), 0666 & ~CurrentUmask()) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
    }
    if (err) return err;
    const int fd = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
    err = fsync(fd) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
    close(fd);
    if (err) return err;
    if (rename_over(temporary, file) != 0) return OSErrFromErrno(errno);
    return FSFlushFolderOf(file);
}

OSErr FSKeepBackup(const std::string& path, const std::string& backup) {
    const std::string file = FSFollowLinks(path);
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return OSErrFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return paramErr;
    // A backup that already is the file (kept before, and the file not replaced since) stays: a
    // rename of a name over another of the same file does nothing and would leave the new name.
    struct stat kept;
    if (lstat(backup.c_str(), &kept) == 0 && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
        return noErr;
    // The previous backup goes only once the new one can take its place.
    FSFileReplacement replacement(backup);
    const std::string linked = temporary_prefix(backup) + "link";
    if (link(file.c_str(), linked.c_str()) == 0) {
        if (rename_over(linked, backup) == 0) return noErr;
        const OSErr err = OSErrFromErrno(errno);
        unlink(linked.c_str());
        return err;
    }
    // Where the file system has no links the backup is a copy, replaced whole like any file.
    const int in = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return OSErrFromErrno(errno);
    OSErr err = replacement.Begin();
    char buffer[1 << 16];
    while (!err) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = OSErrFromErrno(errno);
        if (n <= 0) break;
        err = replacement.Write(buffer, size_t(n));
    }
    close(in);
    if (!err) err = replacement.Commit();
    return err;
}

bool FSFileHolds(const std::string& path, const void* bytes, size_t count) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && UInt64(st.st_size) == count;
    const char* want = static_cast<const char*>(bytes);
    char buffer[1 << 14];
    size_t at = 0;
    // Read to the end, one byte past the expected size, so a file that grew meanwhile differs.
    while (same) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || size_t(n) > count - at) same = false;
        if (n <= 0) break;
        if (same && std::memcmp(buffer, want + at, size_t(n)) != 0) same = false;
        at += size_t(n);
    }
    close(fd);
    return same && at == count;
}

OSErr FSReplaceFileContents(const std::string& path, const void* bytes, size_t count) {
    FSFileReplacement replacement(path);
    OSErr err = replacement.Begin();
    if (!err) copy_user_attributes(FSFollowLinks(path), replacement.Descriptor());
    if (!err) err = replacement.Write(bytes, count);
    if (!err) err = replacement.Commit();
    return err;
}
