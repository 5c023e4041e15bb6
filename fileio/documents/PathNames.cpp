/*
 * Converts file references, file specifications and volume, folder and name triples into path
 * text, and does small chores on single files. The conversions form a chain: a triple becomes a
 * specification, that becomes a reference, and the reference a path, with a second route through
 * the parent folder when the file does not exist yet. Two values are shared between calls: the
 * user folder callback, which must be installed before GetUserFolderFile can give a full path, and
 * the install folder, which is looked up once and then kept.
 */
#include "fileio/documents/PathNames.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/files/KVFile.h"
#include "core/files/MacKVFile.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Folders.h"

namespace {

constexpr size_t kFolderPathBuffer = 5000;

// The reference's path when it fits a buffer of `capacity` bytes with its NUL.
bool path_of(const FSRef& ref, size_t capacity, std::string& out) {
    // The bounded count copes with a path array that has no NUL: the length then equals the
    // array's size and is refused.
    const size_t length = strnlen(ref.path, sizeof ref.path);
    if (length == 0 || length >= sizeof ref.path || length + 1 > capacity) return false;
    // The path must still resolve to a reference; the probe itself is thrown away.
    FSRef probe;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(ref.path), &probe, nullptr) != noErr)
        return false;
    out.assign(ref.path, length);
    return true;
}

// A Pascal string holds its length in the first byte, so "\003abc" gives "abc"; null gives an
// empty string.
std::string name_of(ConstStr255Param p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// An empty path here means the folder has not been found yet.
FSRef g_install_folder_ref{};
UserFolderSource g_user_folder = nullptr;

}  // namespace

// One road for a reference's path: the core file layer's, which the framework asks too.
bool GetPathFromFSRef(TKVStringUTF8& path, const FSRef& ref) { return GetPathFromFSRef(path, &ref); }

bool GetPathFromFSRef(TKVStringUTF8& path, const FSRef& folder, const TKVStringUTF8& name,
                      bool add_trailing_separator) {
    std::string p;
    if (!path_of(folder, kFolderPathBuffer, p)) return false;
    // The root already ends with a slash, so "/" and "a" join as "/a" and not "//a". Calling
    // back() is valid because path_of refuses an empty path.
    if (p.back() != '/') p += TKVFile::GetSeparator();
    p += std::string(name);
    if (add_trailing_separator) p += TKVFile::GetSeparator();
    path = TKVStringUTF8(p);
    return true;
}

bool GetFSRefParentFromFSSpec(const FSSpec& spec, FSRef& parent) {
    // An empty parent path stands for the root folder.
    const char* folder = spec.parentPath[0] ? spec.parentPath : "/";
    Boolean is_directory = false;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(folder), &parent, &is_directory) == noErr &&
           is_directory;
}

bool GetPathFromFSSpec(TKVStringUTF8& path, const FSSpec& spec) {
    FSRef ref;
    const OSErr err = FSpMakeFSRef(&spec, &ref);
    if (err == noErr) return GetPathFromFSRef(path, ref);
    // Only "file not found" goes on to the parent folder: a missing "new" in "/docs" still gives
    // "/docs/new". Any other error fails.
    if (err != fnfErr) return false;
    FSRef parent;
    if (!GetFSRefParentFromFSSpec(spec, parent)) return false;
    return GetPathFromFSRef(path, parent, TKVStringUTF8(name_of(spec.name)), false);
}

bool GetPathFromFSSpec(char* buffer, size_t size, const FSSpec& spec) {
    TKVStringUTF8 path;
    if (!buffer || !GetPathFromFSSpec(path, spec)) return false;
    const std::string text(path.StrGet());
    // The extra byte is the NUL: "/a/b" needs a buffer of 5. When it does not fit, nothing is
    // written.
    if (text.size() + 1 > size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool GetPathFromParams(TKVStringUTF8& path, short volume, long folder, ConstStr255Param name) {
    FSSpec spec{};
    const OSErr err = FSMakeFSSpec(volume, SInt32(folder), name, &spec);
    // FSMakeFSSpec fills in the specification even when it answers fnfErr, so a file yet to be
    // created can still be given a path.
    if (err != noErr && err != fnfErr) return false;
    return GetPathFromFSSpec(path, spec);
}

bool GetPathAndFileNameFromParams(TKVStringUTF8& folder_path, TKVStringUTF8& file_name,
                                  short volume, long folder, ConstStr255Param name) {
    // Cleared before anything can fail, so no earlier text survives a false result.
    folder_path.Empty();
    file_name.Empty();
    TKVStringUTF8 full;
    if (!GetPathFromParams(full, volume, folder, name)) return false;
    TKVFile* file = nullptr;
    TKVFile::Create(&file);
    if (!file) return false;
    file->SetWithPathName(full, false);
    file->GetPathName(folder_path);
    file->GetFileName(file_name);
    file->Release();
    return true;
}

// "/a/b.txt" gives "/a/". With no slash this and GetFileNameFromPathName both return the whole
// path, so joining their results would double it.
TKVStringUTF8 GetPathFromPathName(const TKVStringUTF8& path) {
    const std::string s(path);
    const size_t slash = s.rfind(TKVFile::GetSeparator()[0]);
    return slash == std::string::npos ? path : TKVStringUTF8(s.substr(0, slash + 1));
}

// "/a/b.txt" gives "b.txt", and a path ending in a slash gives an empty name.
TKVStringUTF8 GetFileNameFromPathName(const TKVStringUTF8& path) {
    const std::string s(path);
    const size_t slash = s.rfind(TKVFile::GetSeparator()[0]);
    return slash == std::string::npos ? path : TKVStringUTF8(s.substr(slash + 1));
}

void install_user_folder_source(UserFolderSource source) { g_user_folder = source; }

TKVStringUTF8 GetUserFolderFile(const TKVStringUTF8& name) {
    // The callback is asked on each call, so a changed user folder takes effect at once.
    std::string folder = g_user_folder ? g_user_folder() : std::string();
    if (!folder.empty() && folder.back() != '/') folder += TKVFile::GetSeparator();
    return TKVStringUTF8(folder + std::string(name));
}

bool GetInstallFolderFSRef(FSRef* out, bool) {
    if (!out) return false;
    if (!g_install_folder_ref.path[0]) {
        FSRef exe;
        if (FSGetExecutableRef(&exe) == noErr) {
            std::string folder(exe.path);
            // Cuts the program's name off with its slash: "/Apps/Prog" becomes "/Apps". For
            // "/Prog" the cut starts one character later, which keeps "/" instead of leaving
            // nothing.
            folder.erase(folder.rfind('/') == 0 ? 1 : folder.rfind('/'));
            FSRef ref;
            if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr) == noErr)
                g_install_folder_ref = ref;
        }
    }
    *out = g_install_folder_ref;
    return g_install_folder_ref.path[0] != 0;
}

OSErr FSMakeFSRefChild(const FSRef& folder, const TKVStringUTF8& name, FSRef& child) {
    HFSUniStr255 units;
    // The converted units are not used further; the conversion serves only as the length check.
    if (name.ToUnicode(&units) != 0) return errFSNameTooLong;
    const std::string n(name);
    // These names would lead to the folder itself, its parent or a deeper item, so the result
    // could be something other than a direct child.
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos) return bdNamErr;
    std::string p(folder.path);
    if (p.empty()) return errFSBadFSRef;
    if (p.back() != '/') p += '/';
    p += n;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &child, nullptr);
}

// Names are UTF-8 here, whatever the locale.
TextEncoding GetEncodingForUnicodeConversion() { return kCFStringEncodingUTF8; }

void DeleteFile(const TKVStringUTF8& path) {
    TKVFile* file = nullptr;
    TKVFile::Create(&file);
    if (!file) return;
    file->SetWithFullPathName(path, false);
    if (file->Exists()) {
        // The file is flushed and closed before it is removed, and the object is released whether
        // or not the file existed.
        file->Flush();
        file->Close();
        file->Remove(false);
    }
    file->Release();
}

void SetFiletypeAndCreator(const FSSpec& spec, OSType type, OSType creator) {
    FSRef ref;
    if (FSpMakeFSRef(&spec, &ref) != noErr) return;
    // The present Finder information is read first and written back with two fields changed, so
    // its other fields keep their values.
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr)
        return;
    info.finderInfo.fileType = type;
    info.finderInfo.fileCreator = creator;
    FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
}

bool FSIsFileReadOnly(const FSRef& ref) {
    struct stat st;
    // A file that cannot be examined counts as read-only, so callers do not go on to write to it.
    if (!ref.path[0] || stat(ref.path, &st) != 0) return true;
    return (st.st_mode & S_IWUSR) == 0;
}

bool FSIsFileReadOnly(short volume, long folder, ConstStr255Param name) {
    FSSpec spec{};
    FSRef ref;
    // Unlike GetPathFromParams, a missing file is a failure here and gives true.
    if (FSMakeFSSpec(volume, SInt32(folder), name, &spec) != noErr || FSpMakeFSRef(&spec, &ref))
        return true;
    return FSIsFileReadOnly(ref);
}
