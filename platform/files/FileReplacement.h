// Replacing a file's contents whole. The new contents go to a file created exclusively beside
// the old one ("<path>.tmp-" and random characters, the file name cut short where the whole would
// pass the file system's name limit; never through a link), reach the disk and are renamed over it,
// so a reader finds the old file or the new one, never a part of either. A path that is a symbolic
// link replaces the file the link points to, and the link stays. The new file keeps the old one's
// permissions (a new path gets 0666 less the umask). On any failure the old file is left as it was
// and nothing is left beside it; temporary files of the same path that a writer killed midway left
// behind are removed when the next replacement begins.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/MacTypes.h"

class FSFileReplacement {
public:
    explicit FSFileReplacement(std::string path) : path_(std::move(path)) {}
    ~FSFileReplacement();  // removes the temporary file unless committed
    FSFileReplacement(const FSFileReplacement&) = delete;
    FSFileReplacement& operator=(const FSFileReplacement&) = delete;

    // Creates the temporary file, open for writing. The temporary files of the path that killed
    // writers left are removed first, or, with |tidy_meanwhile| (for a writer with much to
    // write), on a thread of their own while the caller writes; Commit waits for that.
    OSErr Begin(bool tidy_meanwhile = false);
    // The temporary file, for writers that open it by name; it stays open here until Commit.
    const std::string& TemporaryPath() const { return temporary_; }
    int Descriptor() const { return fd_; }
    OSErr Write(const void* bytes, size_t count);
    // Flushes the temporary file to the disk, renames it over the path and flushes the folder
    // (only renames it, for a fresh install).
    OSErr Commit();

private:
    // Waits for the tidying started by Begin.
    void FinishTidying();
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::thread tidying_;
};

// A large file replaced (by Commit, FSRenameOver or FSKeepBackup) is let go after the replacement
// has returned, off the caller's path, since freeing its blocks takes a while. Waits until every
// such file has been let go.
void FSWaitForReplacedFiles();

// Removes the temporary files of path's replacements that no writer holds any more.
void FSRemoveStaleReplacements(const std::string& path);
// Whether a file name is that of a replacement's temporary file ("<name>.tmp-" and six
// characters): never a file to offer to the user.
bool FSIsReplacementTemporaryName(const std::string& name);

// Gives to the permissions of from (followed if a link); to is changed without following
// a link.
OSErr FSCopyPermissions(const std::string& from, const std::string& to);

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask();

// Keeps the file at path (followed if a link) under the name backup, in place of any file
// there: a hard link of it, or a copy where links cannot be made. The file itself is not
// touched, so the replacement after it finds the old file still in place.
OSErr FSKeepBackup(const std::string& path, const std::string& backup);

// Renames a complete file (temporary) over path (followed if a link), which gets the old
// file's permissions or, for a new path, 0666 less the umask; the file and then the folder are
// flushed. The old file is never removed first: on failure it stays.
OSErr FSRenameOver(const std::string& temporary, const std::string& path);
// The file a path names, following symbolic links (a link to a file not there yet names that
// file), so that saving through a link replaces what it points to and keeps the link.
std::string FSFollowLinks(const std::string& path);

// A file's contents and its name reach the disk: the file, then its folder (a new or renamed
// entry reaches the disk only with its folder). Only that file system's own work waits, never a
// sync of everything on it. A fresh install waits for the flush of them all instead.
OSErr FSFlushFileAndFolder(const std::string& path);
// The folder holding path reaches the disk (after a file in it was created, renamed or removed).
OSErr FSFlushFolderOf(const std::string& path);

// Whether the file at path (followed if a link) holds exactly these bytes: a writer whose
// contents did not change leaves the file, its time and its disk alone.
bool FSFileHolds(const std::string& path, const void* bytes, size_t count);

// The whole replacement for contents already in memory; the file keeps its user attributes
// (its stored type and creator).
OSErr FSReplaceFileContents(const std::string& path, const void* bytes, size_t count);

// Fresh installs: files start-up makes from the program's own data where no file was (a default
// library copied, the settings file made with its default records). Such a file protects none
// of the user's work: lost in a crash, it is installed again at the next start (its reader takes
// a missing or empty one for not installed, see FSForgetLostInstall). Until the fresh installs
// are flushed together, off the first frame's road, their replacements (Commit,
// FSReplaceFileContents) and FSFlushFileAndFolder skip the waits for the disk; a replacement of any
// other file keeps them. FSOpenFreshInstalls starts taking them (start-up, before its first step);
// the flush ends it. FSBeginFreshInstall takes path (followed if a link) for a fresh install when
// they are being taken and no file is there yet; true when it is one (now or from before).
void FSOpenFreshInstalls();
bool FSBeginFreshInstall(const std::string& path);
bool FSIsFreshInstall(const std::string& path);
// An empty file at path is what a crash leaves of a fresh install not yet on the disk: it is
// removed (nothing is lost with it), so that the reader installs the file again.
void FSForgetLostInstall(const std::string& path);
// Every fresh install reaches the disk (its file, then each folder once) and is an ordinary file
// from then on; no more are taken. FSFlushFreshInstallsMeanwhile does it on a thread of its own;
// FSFlushFreshInstalls waits for that thread too.
void FSFlushFreshInstalls();
void FSFlushFreshInstallsMeanwhile();
