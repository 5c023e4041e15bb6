/*
 * Finds a named item in the application's or the user's folder, brings a missing user item over
 * from the application, and makes it ready for use. Open picks the folder, creates a resource file
 * if asked to, and ends in PrepareForUse, which checks a folder or data file but really opens a
 * resource file. fFolder and fLocated carry the state: Open sets fFolder before GetUserFolderInfo
 * reads it, and GetPath answers from the folder that was located last. Problems reach the user
 * through the installed callbacks, and without one the message is dropped.
 */
#include "app/contents/ContentItems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/resources/ResourceFiles.h"
#include "core/KVStringUTF8.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

void (*gAlert)(const std::string&) = nullptr;
void (*gNotKeptAlert)(const std::string&) = nullptr;
void (*gCopyNotice)(const std::string&) = nullptr;

void copy_notice(const std::string& name) {
    if (gCopyNotice) gCopyNotice(name);
}

void say_cannot_open(const std::string& name) {
    if (gAlert) gAlert(name);
}

// Once in the run for each folder, however many of its files are read only.
void say_not_kept(const std::string& folder) {
    static std::set<std::string> told;
    // The callback is tested first, so a folder is not marked as told while there is nobody to
    // tell.
    if (gNotKeptAlert && told.insert(folder).second) gNotKeptAlert(folder);
}

// lstat does not follow links, so a link whose target is gone still counts as there and its name
// is not filled with a copy.
bool is_there(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_plain_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// write may take only part of the data, so the rest is offered again until nothing is left. An
// interrupted call is repeated; any other error, or a write of 0 bytes, fails the whole.
bool write_all(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= size_t(n);
    }
    return true;
}

// The program's copy of a file becomes the user's: written whole under a name of its own beside
// it first, then given its name only while nothing holds that name (never through a link), so a
// copy cut short is never taken for the user's file.
void copy_fresh(const std::string& from, const std::string& to) {
    // O_NONBLOCK keeps the open from waiting if the path is a pipe. The type is then checked on
    // the open descriptor, so it is the type of the very file that gets read.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return;
    }
    std::string temporary = to + ".copying-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    // mkstemp writes the chosen name back into its argument, hence the writable, null-terminated
    // array. The temporary lies in the target's folder, so the link or rename stays within one
    // file system.
    const int out = ::mkstemp(name.data());
    if (out < 0) {
        ::close(in);
        return;
    }
    temporary = name.data();
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!write_all(out, buffer.data(), size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // Some file systems report a failed write only on close, so the copy counts as whole only
    // after this succeeds.
    if (::close(out) != 0) ok = false;
    // A file system without links takes a rename that replaces nothing instead.
    if (ok && ::link(temporary.c_str(), to.c_str()) != 0 && errno != EEXIST) {
#ifdef RENAME_NOREPLACE
        // Reached when link failed for a reason other than a name already taken. After a
        // successful rename the temporary name is gone, and the unlink below finds nothing to
        // remove.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            ok = false;
#endif
    }
    ::unlink(temporary.c_str());
}

}  // namespace

void install_content_file_alert(void (*alert)(const std::string& name)) { gAlert = alert; }
void install_content_not_kept_alert(void (*alert)(const std::string& folder)) {
    gNotKeptAlert = alert;
}
void install_content_copy_notice(void (*notice)(const std::string& name)) { gCopyNotice = notice; }

void LumivarContents::Initialize(const std::string& applicationFolder,
                                 const std::string* userFolder) {
    fApplication = applicationFolder;
    fUser = userFolder;
    fFolder = false;
}

// The name must be a single path component, so it cannot lead out of the chosen folder. Returns 0
// on success, otherwise a code from locating, creating or preparing the item.
int LumivarContents::Open(const std::string& name, short domain, OSType creationType,
                          bool folder) {
    if (fApplication.empty() || name.empty() || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return kContentNotFound;
    fFolder = folder;
    int result = kContentNotFound;
    bool write = true;
    if (domain == 0) {
        fLocated = fApplication;
        result = 0;
        write = false;
    } else if (domain == 3) {
        result = GetUserFolderInfo(name, fLocated);
    }
    // Only a plain "not found" leads to creation; a missing user folder is returned as it is.
    // GetUserFolderInfo fills in fLocated before it looks for the item, and creation needs that
    // folder as the parent.
    if (creationType != 0 && result == kContentNotFound) {
        if (folder || fLocated.empty()) return kContentNotFound;
        FSRef parent;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(fLocated.c_str()), &parent, nullptr) !=
            noErr)
            return kContentNoUserFolder;
        result = create_resource_file(parent, TKVStringUTF8(name), creationType, 'DED1', true);
    }
    return result == 0 ? PrepareForUse(name, fLocated, write) : result;
}

std::string LumivarContents::GetPath(const std::string& name) const {
    if (fLocated.empty()) return std::string();
    const std::string path = fLocated + "/" + name;
    return is_there(path) ? path : std::string();
}

// The answer comes from looking at the path again at the end, not from the copy's result, so a
// failed copy and an item the application lacks both give kContentNotFound.
int LumivarContents::GetUserFolderInfo(const std::string& name, std::string& folder) {
    const std::string user = UserFolder();
    if (user.empty() || !is_folder(user)) return kContentNoUserFolder;
    folder = user;
    const std::string path = user + "/" + name;
    if (is_there(path)) {
        // The empty name reports that nothing has to be copied; the other branch gives the item's
        // name before the copy starts.
        copy_notice(std::string());
    } else {
        copy_notice(name);
        const std::string application = fApplication + "/" + name;
        if (fFolder) {
            // Only the folder itself is made, open to its owner alone; the files inside the
            // application's folder are not brought along.
            if (is_folder(application)) ::mkdir(path.c_str(), 0700);
        } else if (is_plain_file(application)) {
            copy_fresh(application, path);
        }
    }
    return is_there(path) ? 0 : kContentNotFound;
}

int ContentsFolder::GetUserFolderInfo(const std::string& name, std::string& folder) {
    const std::string user = UserFolder();
    if (user.empty() || !is_folder(user)) return kContentNoUserFolder;
    folder = user;
    const std::string path = user + "/" + name;
    // The result of mkdir is not needed: the check below fails alike when it could not make the
    // folder and when a file already holds the name.
    if (!is_there(path)) ::mkdir(path.c_str(), 0700);
    return is_folder(path) ? 0 : kContentNotFound;
}

int ContentsFolder::PrepareForUse(const std::string& name, const std::string& folder, bool) {
    return is_folder(folder + "/" + name) ? 0 : kContentNotFound;
}

// A file that can be read but not written still succeeds, with a notice that changes will not be
// kept. Only a missing or unreadable one raises the alert.
int DataFile::PrepareForUse(const std::string& name, const std::string& folder, bool write) {
    const std::string path = folder + "/" + name;
    int result = 0;
    if (!is_plain_file(path))
        result = kContentNotFound;
    else if (::access(path.c_str(), R_OK) != 0)
        result = kContentPermission;
    else if (write && ::access(path.c_str(), W_OK) != 0)
        say_not_kept(folder);
    if (result != 0) say_cannot_open(name);
    return result;
}

// A reference number can be given to another file once this one is closed elsewhere, so the number
// counts only while it still leads to the path recorded when it was set.
bool ResourceFile::IsStillOpen() const {
    return fRefNum != -1 && !fOpenedPath.empty() && GetResFilePath(fRefNum) == fOpenedPath;
}

void ResourceFile::SetFRefNum(short refNum, bool closePrevious) {
    // Only the file this item opened is closed, never one that took over its number.
    if (closePrevious && fRefNum != refNum && IsStillOpen()) CloseResFile(fRefNum);
    fRefNum = refNum;
    fOpenedPath = refNum == -1 ? std::string() : GetResFilePath(refNum);
}

int ResourceFile::PrepareForUse(const std::string& name, const std::string& folder, bool write) {
    // Opening a resource file can change the current one, so the caller's is remembered here and
    // put back after both attempts.
    const short previous = CurResFile();
    const std::string path = folder + "/" + name;
    short file =
        open_resource_file(TKVStringUTF8(path), write ? fsRdWrPerm : fsRdPerm, true, false);
    // One that can be read but not written is read as it is.
    if (file == -1 && write && is_plain_file(path) && ::access(path.c_str(), R_OK) == 0 &&
        ::access(path.c_str(), W_OK) != 0) {
        file = open_resource_file(TKVStringUTF8(path), fsRdPerm, true, false);
        if (file != -1) say_not_kept(folder);
    }
    if (previous != kResFileNotOpened) UseResFile(previous);
    // This also runs after a failed open: the file held before is closed, and -1 with an empty
    // path is recorded.
    SetFRefNum(file, true);
    if (file != -1) return 0;
    say_cannot_open(name);
    return kContentNotFound;
}
