// A folder on a full disk, or on a read-only one, for a program run without privileges: preloaded
// (LD_PRELOAD) into the run, this library answers the calls that would change the folder named by
// LUMIVAR_SPOILED_FOLDER, or anything under it, as such a file system answers them; every other
// path and descriptor goes to the C library untouched.
//
// LUMIVAR_SPOILED_AS=full: files are made, renamed and removed there as before, but no byte can
// be written into one (write, pwrite, writev, fallocate: ENOSPC), as on a file system whose
// blocks are all taken. LUMIVAR_SPOILED_AS=read-only: nothing there can be made, opened for
// writing, renamed, linked, removed, truncated or have its mode or attributes set (EROFS), and
// a folder or file asked to be made where one is already is EEXIST, as the system says first.
//
// The calls are those the program's files layer and the C library's callers make; the C
// library's own inner calls (a stream's writes, mkostemp's open) cannot be taken in its place, so
// the functions that make them are answered here too. Under the address sanitizer the runtime
// linked into the program takes each call first and hands it on to this library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The checked opens a fortified build calls, declared by the C library's headers only then.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);

enum Spoil { kUnread, kNone, kFull, kReadOnly };

static enum Spoil gSpoil = kUnread;
static char gFolder[PATH_MAX];
static size_t gFolderLength;

static void read_settings(void) {
    if (gSpoil != kUnread) return;
    const char* folder = getenv("LUMIVAR_SPOILED_FOLDER");
    const char* as = getenv("LUMIVAR_SPOILED_AS");
    enum Spoil spoil = kNone;
    if (folder && *folder && as && strcmp(as, "full") == 0) spoil = kFull;
    if (folder && *folder && as && strcmp(as, "read-only") == 0) spoil = kReadOnly;
    // The folder as the system names it, for the paths and descriptors to be compared with.
    if (spoil != kNone && !realpath(folder, gFolder)) spoil = kNone;
    gFolderLength = strlen(gFolder);
    while (gFolderLength > 1 && gFolder[gFolderLength - 1] == '/') gFolder[--gFolderLength] = 0;
    gSpoil = spoil;
}

static bool within(const char* path) {
    return strncmp(path, gFolder, gFolderLength) == 0 &&
           (path[gFolderLength] == 0 || path[gFolderLength] == '/' || gFolderLength == 1);
}

// The path a descriptor is open on (a folder's, for AT_FDCWD the working folder's); false where
// it cannot be told.
static bool descriptor_path(int fd, char* out) {
    char link[64];
    if (fd == AT_FDCWD) snprintf(link, sizeof link, "/proc/self/cwd");
    else snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const long n = syscall(SYS_readlink, link, out, PATH_MAX - 1);
    if (n <= 0) return false;
    out[n] = 0;
    return true;
}

static bool descriptor_within(int fd) {
    read_settings();
    if (gSpoil == kNone || fd < 0) return false;
    char path[PATH_MAX];
    return descriptor_path(fd, path) && within(path);
}

// Whether a path, taken from the folder of dirfd where relative, names the spoiled folder or
// anything in it: its folder resolved as the system resolves it (the last name need not be
// there yet), not followed through a last name that is a link.
static bool path_within(int dirfd, const char* path) {
    read_settings();
    if (gSpoil == kNone || !path || !*path) return false;
    char whole[PATH_MAX];
    if (path[0] == '/') {
        if (strlen(path) >= sizeof whole) return false;
        strcpy(whole, path);
    } else {
        char base[PATH_MAX];
        if (!descriptor_path(dirfd, base)) return false;
        if ((size_t)snprintf(whole, sizeof whole, "%s/%s", base, path) >= sizeof whole) return false;
    }
    size_t length = strlen(whole);
    while (length > 1 && whole[length - 1] == '/') whole[--length] = 0;
    char* slash = strrchr(whole, '/');
    const char* leaf = slash + 1;
    char folder[PATH_MAX];
    if (slash == whole) strcpy(folder, "/");
    else {
        *slash = 0;
        if (!realpath(whole, folder)) return within(whole);
    }
    if (strcmp(leaf, ".") == 0 || strcmp(leaf, "..") == 0) {
        char named[PATH_MAX];
        snprintf(named, sizeof named, "%s/%s", folder, leaf);
        return realpath(named, folder) && within(folder);
    }
    char resolved[PATH_MAX];
    if ((size_t)snprintf(resolved, sizeof resolved, "%s/%s", strcmp(folder, "/") == 0 ? "" : folder,
                         leaf) >= sizeof resolved)
        return false;
    return within(resolved);
}

static bool exists_at(int dirfd, const char* path) {
    struct stat st;
    return syscall(SYS_newfstatat, dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

static int refuse(int error) {
    errno = error;
    return -1;
}

// The answer a change of a path in the folder gets: -1 with errno set, or 0 to let it through.
static int change_of(int dirfd, const char* path, bool makes) {
    if (!path_within(dirfd, path)) return 0;
    if (gSpoil != kReadOnly) return 0;
    return refuse(makes && exists_at(dirfd, path) ? EEXIST : EROFS);
}

// An open: on the read-only folder, one that would write, truncate or make a file is refused.
static int open_of(int dirfd, const char* path, int flags) {
    if (!path_within(dirfd, path) || gSpoil != kReadOnly) return 0;
    const bool exists = exists_at(dirfd, path);
    if ((flags & O_CREAT) && (flags & O_EXCL) && exists) return refuse(EEXIST);
    if ((flags & O_CREAT) && !exists) return refuse(EROFS);
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) return refuse(EROFS);
    return 0;
}

// A write into a file in the folder: no room on the full disk (nothing can be opened for it on
// the read-only one).
static bool no_room(int fd, size_t count) {
    return count > 0 && descriptor_within(fd) && gSpoil == kFull;
}

// A change of a descriptor's file in the read-only folder.
static bool read_only_descriptor(int fd) {
    return descriptor_within(fd) && gSpoil == kReadOnly;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static mode_t mode_of(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (open_of(AT_FDCWD, path, flags)) return -1;
    return NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (open_of(AT_FDCWD, path, flags)) return -1;
    return NEXT(open64)(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (open_of(dirfd, path, flags)) return -1;
    return NEXT(openat)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (open_of(dirfd, path, flags)) return -1;
    return NEXT(openat64)(dirfd, path, flags, mode);
}

// The checked opens a fortified build calls, which take no mode.
int __open_2(const char* path, int flags) {
    if (open_of(AT_FDCWD, path, flags)) return -1;
    return NEXT(__open_2)(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (open_of(AT_FDCWD, path, flags)) return -1;
    return NEXT(__open64_2)(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags) {
    if (open_of(dirfd, path, flags)) return -1;
    return NEXT(__openat_2)(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    if (open_of(dirfd, path, flags)) return -1;
    return NEXT(__openat64_2)(dirfd, path, flags);
}

int creat(const char* path, mode_t mode) {
    if (open_of(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC)) return -1;
    return NEXT(creat)(path, mode);
}

int creat64(const char* path, mode_t mode) {
    if (open_of(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC)) return -1;
    return NEXT(creat64)(path, mode);
}

// A stream opened for anything but reading writes, truncates or makes its file.
static int stream_flags(const char* mode) {
    const bool plus = mode && strchr(mode, '+');
    if (mode && mode[0] == 'r') return plus ? O_RDWR : O_RDONLY;
    return (plus ? O_RDWR : O_WRONLY) | O_CREAT | (mode && mode[0] == 'w' ? O_TRUNC : 0);
}

FILE* fopen(const char* path, const char* mode) {
    if (open_of(AT_FDCWD, path, stream_flags(mode))) return NULL;
    FILE* f = NEXT(fopen)(path, mode);
    // Its writes are the C library's own: a stream on the full disk takes none.
    if (f && gSpoil == kFull && stream_flags(mode) != O_RDONLY && path_within(AT_FDCWD, path)) {
        fclose(f);
        errno = ENOSPC;
        return NULL;
    }
    return f;
}

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

// mkostemp and its kind open the file they make inside the C library.
static int temporary_in(const char* pattern) {
    if (!path_within(AT_FDCWD, pattern) || gSpoil != kReadOnly) return 0;
    return refuse(EROFS);
}

int mkstemp(char* pattern) {
    if (temporary_in(pattern)) return -1;
    return NEXT(mkstemp)(pattern);
}

int mkostemp(char* pattern, int flags) {
    if (temporary_in(pattern)) return -1;
    return NEXT(mkostemp)(pattern, flags);
}

int mkstemps(char* pattern, int suffix) {
    if (temporary_in(pattern)) return -1;
    return NEXT(mkstemps)(pattern, suffix);
}

int mkostemps(char* pattern, int suffix, int flags) {
    if (temporary_in(pattern)) return -1;
    return NEXT(mkostemps)(pattern, suffix, flags);
}

char* mkdtemp(char* pattern) {
    if (temporary_in(pattern)) return NULL;
    return NEXT(mkdtemp)(pattern);
}

int mkdir(const char* path, mode_t mode) {
    if (change_of(AT_FDCWD, path, true)) return -1;
    return NEXT(mkdir)(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    if (change_of(dirfd, path, true)) return -1;
    return NEXT(mkdirat)(dirfd, path, mode);
}

int rename(const char* from, const char* to) {
    if (change_of(AT_FDCWD, from, false) || change_of(AT_FDCWD, to, false)) return -1;
    return NEXT(rename)(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
    if (change_of(fromfd, from, false) || change_of(tofd, to, false)) return -1;
    return NEXT(renameat)(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags) {
    if (change_of(fromfd, from, false) || change_of(tofd, to, false)) return -1;
    return NEXT(renameat2)(fromfd, from, tofd, to, flags);
}

int link(const char* from, const char* to) {
    if (change_of(AT_FDCWD, to, true)) return -1;
    return NEXT(link)(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
    if (change_of(tofd, to, true)) return -1;
    return NEXT(linkat)(fromfd, from, tofd, to, flags);
}

int symlink(const char* target, const char* path) {
    if (change_of(AT_FDCWD, path, true)) return -1;
    return NEXT(symlink)(target, path);
}

int symlinkat(const char* target, int dirfd, const char* path) {
    if (change_of(dirfd, path, true)) return -1;
    return NEXT(symlinkat)(target, dirfd, path);
}

int unlink(const char* path) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    if (change_of(dirfd, path, false)) return -1;
    return NEXT(unlinkat)(dirfd, path, flags);
}

int rmdir(const char* path) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(rmdir)(path);
}

int remove(const char* path) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(remove)(path);
}

int truncate(const char* path, off_t length) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(truncate)(path, length);
}

int chmod(const char* path, mode_t mode) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(chmod)(path, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
    if (change_of(dirfd, path, false)) return -1;
    return NEXT(fchmodat)(dirfd, path, mode, flags);
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(setxattr)(path, name, value, size, flags);
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(lsetxattr)(path, name, value, size, flags);
}

int removexattr(const char* path, const char* name) {
    if (change_of(AT_FDCWD, path, false)) return -1;
    return NEXT(removexattr)(path, name);
}

int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
    if (change_of(dirfd, path, false)) return -1;
    return NEXT(utimensat)(dirfd, path, times, flags);
}

int fchmod(int fd, mode_t mode) {
    if (read_only_descriptor(fd)) return refuse(EROFS);
    return NEXT(fchmod)(fd, mode);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    if (read_only_descriptor(fd)) return refuse(EROFS);
    return NEXT(fsetxattr)(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) {
    if (read_only_descriptor(fd)) return refuse(EROFS);
    return NEXT(fremovexattr)(fd, name);
}

int futimens(int fd, const struct timespec times[2]) {
    if (read_only_descriptor(fd)) return refuse(EROFS);
    return NEXT(futimens)(fd, times);
}

int ftruncate(int fd, off_t length) {
    if (read_only_descriptor(fd)) return refuse(EROFS);
    return NEXT(ftruncate)(fd, length);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (no_room(fd, count)) return refuse(ENOSPC);
    return NEXT(write)(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (no_room(fd, count)) return refuse(ENOSPC);
    return NEXT(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    if (no_room(fd, count)) return refuse(ENOSPC);
    return NEXT(pwrite64)(fd, buffer, count, offset);
}

static size_t bytes_of(const struct iovec* parts, int count) {
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) bytes += parts[i].iov_len;
    return bytes;
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    if (no_room(fd, bytes_of(parts, count))) return refuse(ENOSPC);
    return NEXT(writev)(fd, parts, count);
}

ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t offset) {
    if (no_room(fd, bytes_of(parts, count))) return refuse(ENOSPC);
    return NEXT(pwritev)(fd, parts, count, offset);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (no_room(fd, (size_t)length)) return refuse(ENOSPC);
    return NEXT(fallocate)(fd, mode, offset, length);
}

// Returns the error rather than setting errno.
int posix_fallocate(int fd, off_t offset, off_t length) {
    if (no_room(fd, (size_t)length)) return ENOSPC;
    return NEXT(posix_fallocate)(fd, offset, length);
}
