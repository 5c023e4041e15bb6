/*
 * Turns a folder type and domain into an FSRef by way of a plain path string. The path comes from
 * environment variables with built-in fallbacks, loses its trailing slashes, is created on
 * request, and goes last to FSPathMakeRef, whose result is the answer. The environment is read
 * afresh on each call and nothing is cached. The program's own executable is found separately,
 * through /proc.
 */
#include "platform/files/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/core/MacErrors.h"

namespace {

// An empty HOME counts as unset; the password database is asked next, and "/" is the last resort.
std::string home() {
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// An absolute value of the variable, else the fallback.
std::string fromEnv(const char* var, const std::string& fallback) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/') return v;
    return fallback;
}

// The first absolute entry of a colon-separated list, else the fallback.
std::string firstOf(const char* var, const std::string& fallback) {
    const char* v = std::getenv(var);
    if (!v) return fallback;
    std::string list = v;
    size_t i = 0;
    // With "rel::/opt/x" the entries "rel" and "" are skipped and "/opt/x" is returned. After the
    // last entry i becomes size + 1, which ends the loop.
    while (i <= list.size()) {
        size_t j = list.find(':', i);
        if (j == std::string::npos) j = list.size();
        std::string entry = list.substr(i, j - i);
        if (!entry.empty() && entry[0] == '/') return entry;
        i = j + 1;
    }
    return fallback;
}

// Creates the folder and its missing parents.
bool makeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.rfind('/');
    // Parents come first, as mkdir makes one level only; slash > 0 stops the recursion below the
    // root.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    // EEXIST is success because another process may create the folder after the stat above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder,
                   FSRef* foundRef) {
    if (!foundRef) return paramErr;
    // Any other vRefNum means the user's folders; only preferences and application support look at
    // this.
    const bool local =
        vRefNum == kLocalDomain || vRefNum == kSystemDomain || vRefNum == kNetworkDomain;
    std::string path;
    switch (folderType) {
        case kPreferencesFolderType:
            path = local ? firstOf("XDG_CONFIG_DIRS", "/etc/xdg")
                         : fromEnv("XDG_CONFIG_HOME", home() + "/.config");
            break;
        case kApplicationSupportFolderType:
            path = local ? firstOf("XDG_DATA_DIRS", "/usr/local/share")
                         : fromEnv("XDG_DATA_HOME", home() + "/.local/share");
            break;
        case kTemporaryFolderType:
        case kChewableItemsFolderType:
            path = fromEnv("TMPDIR", "/tmp");
            break;
        case kLogsFolderType:
            path = fromEnv("XDG_STATE_HOME", home() + "/.local/state");
            break;
        case kCachedDataFolderType:
            path = fromEnv("XDG_CACHE_HOME", home() + "/.cache");
            break;
        case kTrashFolderType:
            path = fromEnv("XDG_DATA_HOME", home() + "/.local/share") + "/Trash";
            break;
        default:
            return fnfErr;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (createFolder && !makeFolders(path)) return fnfErr;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), foundRef, nullptr);
}

OSErr FSGetExecutableRef(FSRef* ref) {
    if (!ref) return paramErr;
    char path[kFSRefPathCapacity];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink cuts a long path silently, so a full buffer (1023 bytes) is refused as possibly
    // truncated.
    if (n <= 0 || size_t(n) >= sizeof path - 1) return fnfErr;
    path[n] = 0;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path), ref, nullptr);
}
