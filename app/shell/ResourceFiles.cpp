/*
 * Reads, adds, creates and opens Mac resources and resource files, and works out parent and
 * localized paths. Resource calls act on the current resource file, so counting, reading and
 * adding hold a ResourceHelper that selects the given file and puts the previous one back on
 * return. The openers all end in the FSSpec overload, the FSRef form by way of a full path. A
 * reference of -1 means no file: the openers return it on failure, and the counting, reading and
 * adding functions refuse it.
 */
#include "app/shell/ResourceFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "app/shell/FilesPaths.h"
#include "app/shell/ToolboxUtilities.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/MacKVFile.h"
#include "framework/XMLFileReading.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"

// The previous file and load state are captured in the initializers, before UseResFile changes
// anything. forced_ is true only if loading was off and was asked for, so the destructor turns off
// just what this object turned on. It is computed from was_loading_, which therefore has to be
// declared ahead of it in the class.
ResourceHelper::ResourceHelper(short file, bool forceLoad)
    : was_loading_(LMGetResLoad()), forced_(forceLoad && !was_loading_), previous_(CurResFile()) {
    UseResFile(file);
    if (forced_) SetResLoad(true);
}

ResourceHelper::ResourceHelper(short file)
    : was_loading_(LMGetResLoad()), forced_(false), previous_(CurResFile()) {
    UseResFile(file);
}

ResourceHelper::~ResourceHelper() {
    UseResFile(previous_);
    if (forced_) SetResLoad(false);
}

short count_resources(short file, unsigned long type) {
    if (file == -1) return 0;
    ResourceHelper scope(file);
    return CountResources(ResType(type));
}

namespace {

// Takes over the resource handle and releases it once the bytes are copied. A true result means
// the resource was found, not that the buffer was filled. A non-null name receives the resource's
// name and needs room for a Str255.
bool copy_out(Handle h, void* data, unsigned long size, unsigned char* name) {
    if (!h) return false;
    if (name) {
        ResID id;
        ResType type;
        GetResInfo(h, &id, &type, name);
    }
    LoadResource(h);
    // The smaller size wins: a 4-byte resource read into a 10-byte buffer fills 4 bytes and leaves
    // the other 6 as they were.
    const unsigned long n = std::min<unsigned long>(size, (unsigned long)GetHandleSize(h));
    if (n && data && *h) std::memcpy(data, *h, n);
    ReleaseResource(h);
    return true;
}

}  // namespace

bool read_resource(short file, long type, void* data, unsigned long size, int id,
                   unsigned char* name) {
    if (file == -1) return false;
    ResourceHelper scope(file);
    return copy_out(Get1Resource(ResType(type), ResID(id)), data, size, name);
}

bool read_resource(short file, long type, void* data, unsigned long size, unsigned char* name) {
    if (file == -1 || !name) return false;
    ResourceHelper scope(file);
    // Here name is the search key, so copy_out gets null in its place and does not write over it.
    return copy_out(Get1NamedResource(ResType(type), name), data, size, nullptr);
}

// On true the handle has been disposed of and set to null; on false the caller still owns it. A
// negative id asks for an unused one, which is handed back through the reference. An id already
// taken fails unless replace is set.
bool add_resource(short file, char**& handle, unsigned long type, short& id, unsigned char* name,
                  bool replace) {
    if (file == -1 || !handle) return false;
    ResourceHelper scope(file);
    if (id < 0) {
        id = Unique1ID(ResType(type));
    } else if (Handle old = Get1Resource(ResType(type), id)) {
        if (!replace) {
            ReleaseResource(old);
            return false;
        }
        DestroyResourceAndHandle(old);
        DisposeHandle(old);
    }
    static const unsigned char kNoName[1] = {0};
    AddResource(handle, ResType(type), id, name ? name : kNoName);
    if (ResError() != noErr) return false;
    // The order matters: the data is written while the handle still belongs to the file, then
    // detaching turns it into a plain handle that DisposeHandle may free.
    WriteResource(handle);
    DetachResource(handle);
    DisposeHandle(handle);
    handle = nullptr;
    return true;
}

bool add_resource(short file, long size, void* data, unsigned long type, short& id,
                  unsigned char* name, bool replace) {
    if (file == -1 || size < 0) return false;
    Handle h = NewHandle(size);
    if (!h) return false;
    if (size) std::memcpy(*h, data, size_t(size));
    // Success means the other overload has already freed h; after a failure it is still owned
    // here.
    if (add_resource(file, h, type, id, name, replace)) return true;
    DisposeHandle(h);
    return false;
}

OSErr create_resource_file(unsigned char* name, short volume, long directory, unsigned long type,
                           unsigned long creator, bool, FSSpec* spec) {
    if (!name || !safe_file_name(p2cstring(name))) return bdNamErr;
    FSSpec made{};
    OSErr err = FSMakeFSSpec(volume, SInt32(directory), name, &made);
    // fnfErr is the usual answer for a file about to be created, and the spec is filled in all the
    // same.
    if (err != noErr && err != fnfErr) return err;
    err = FSpCreateResFile(&made, OSType(creator), OSType(type), 0);
    // The caller's spec is written on success alone, so a failure leaves its old contents.
    if (err == noErr && spec) *spec = made;
    return err;
}

OSErr create_resource_file(const FSRef& parent, const TKVStringUTF8& name, unsigned long type,
                           unsigned long creator, bool) {
    const std::string file = name.StrGet();
    if (!safe_file_name(file)) return bdNamErr;
    UniChar chars[255];
    const UInt32 n = FSUTF8ToUniChars(file.data(), UInt32(file.size()), chars, 255);
    FSCatalogInfo info{};
    info.finderInfo.fileType = OSType(type);
    info.finderInfo.fileCreator = OSType(creator);
    return FSCreateResourceFile(&parent, n, chars, kFSCatInfoFinderInfo, &info, 0, nullptr,
                                nullptr, nullptr);
}

short open_resource_file(const FSSpec* spec, short permission, bool, bool) {
    if (!spec) return -1;
    // One file holds both forks here; FSpOpenResFile answers the open reference when open.
    const ResFileRefNum ref = FSpOpenResFile(spec, SInt8(permission));
    // Callers compare with -1, so the Resource Manager's own failure value is translated here.
    return ref == kResFileNotOpened ? -1 : ref;
}

short open_resource_file(short volume, long directory, const unsigned char* name,
                         short permission, bool dataFork, bool fallBack) {
    FSSpec spec{};
    if (!name || FSMakeFSSpec(volume, SInt32(directory), name, &spec) != noErr) return -1;
    return open_resource_file(&spec, permission, dataFork, fallBack);
}

short open_resource_file(const TKVStringUTF8& path, short permission, bool dataFork,
                         bool fallBack) {
    FSSpec spec{};
    if (FSSpecFromFullPathname(path, spec) != 0) return -1;
    return open_resource_file(&spec, permission, dataFork, fallBack);
}

short open_resource_file(const FSRef& parent, const TKVStringUTF8& name, short permission,
                         bool dataFork, bool fallBack) {
    const std::string file = name.StrGet();
    // The name is checked before it is joined to the parent's path, since a separator inside it
    // would lead to another folder.
    if (!safe_file_name(file)) return -1;
    return open_resource_file(TKVStringUTF8(std::string(parent.path) + "/" + file), permission,
                              dataFork, fallBack);
}

bool getLocalizedResource(const TKVStringUTF8& name, FSRef* ref) {
    TKVStringUTF8 path;
    if (!ref || !getLocalizedResource(name, path)) return false;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.StrGet()), ref, nullptr) == noErr;
}

// Drops one trailing slash, then cuts at the last one left: "/a/b/" gives "/a". For "/a" or a bare
// name nothing remains, and the result is false with parent empty.
bool getParentPath(const std::wstring& path, std::wstring& parent) {
    std::wstring p = path;
    if (!p.empty() && p.back() == L'/') p.pop_back();
    const size_t slash = p.rfind(L'/');
    parent = slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
    return !parent.empty();
}

// Rebuilds the path from the top by calling itself on the parent and appending this item's name.
// The recursion ends at an item without a parent, which yields its bare name, so an existing
// "/a/b" comes back as "a/b". A path that stat cannot find is returned unchanged.
std::wstring getLocalizedPath(const std::wstring& path) {
    struct stat st;
    if (::stat(w_to_utf8(path).c_str(), &st) != 0) return path;
    std::wstring p = path;
    if (p.size() > 1 && p.back() == L'/') p.pop_back();
    const size_t slash = p.rfind(L'/');
    // Items show their own names: there is no separate display name here.
    const std::wstring display = slash == std::wstring::npos ? p : p.substr(slash + 1);
    std::wstring parent;
    if (getParentPath(path, parent)) return getLocalizedPath(parent) + L"/" + display;
    return display;
}
