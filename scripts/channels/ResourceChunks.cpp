/*
 * Keeps each chunk as one resource and moves its bytes between the file and handles of the
 * caller's own. The functions first put a CurrentResFile on the stack, so that the one-file
 * Resource Manager calls look in the given file, and give up when it is not open. Lookups that
 * need no data turn resource loading off and then put the former setting back. Handles that belong
 * to the resource map go back through ReleaseResource, while new or removed ones are disposed of.
 */
#include "scripts/channels/ResourceChunks.h"

#include <cstring>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

// While it lives, an open resource file is the current one.
class CurrentResFile {
public:
    // The former file is noted before UseResFile changes it. A negative number, or one without a
    // path, leaves the current file alone, and the destructor then has nothing to restore.
    explicit CurrentResFile(short file)
        : saved_(CurResFile()), open_(file >= 0 && !GetResFilePath(file).empty()) {
        if (open_) UseResFile(file);
    }
    ~CurrentResFile() {
        if (open_) UseResFile(saved_);
    }
    CurrentResFile(const CurrentResFile&) = delete;
    CurrentResFile& operator=(const CurrentResFile&) = delete;
    bool open() const { return open_; }

private:
    ResFileRefNum saved_;
    bool open_;
};

// The resource without its data, or null.
Handle find_unloaded(OSType type, short id) {
    // The setting found is put back instead of plain true, so a caller that had already turned
    // loading off keeps it off.
    const Boolean load = LMGetResLoad();
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(load);
    return h;
}

}  // namespace

bool add_stream_chunk(short file, OSType type, short id, const void* bytes, SInt32 size) {
    CurrentResFile current(file);
    if (!current.open() || size < 0) return false;
    // A taken id is refused before anything is allocated, so the chunk already there stays as it
    // was.
    if (Handle taken = find_unloaded(type, id)) {
        ReleaseResource(taken);
        return false;
    }
    Handle h = NewHandle(size);
    if (!h) return false;
    if (size) std::memcpy(*h, bytes, size_t(size));
    const unsigned char no_name[1] = {0};
    AddResource(h, type, id, no_name);
    if (ResError() != noErr) {
        // The resource map did not take the handle, so it is still ours to dispose of.
        DisposeHandle(h);
        return false;
    }
    // The chunk leaves the map's memory whether or not the file took it.
    const bool written = WriteAndDetachResource(h) == noErr;
    DisposeHandle(h);
    return written;
}

Handle load_stream_chunk(short file, OSType type, short id, unsigned char* name) {
    CurrentResFile current(file);
    if (!current.open()) return nullptr;
    Handle h = Get1Resource(type, id);
    if (!h) return nullptr;
    if (name) {
        ResID got;
        ResType kind;
        GetResInfo(h, &got, &kind, name);
    }
    // The resource's own handle belongs to the map, so the caller gets a copy that outlives the
    // release below. An empty chunk gives a handle of size 0, while null means there is no chunk
    // or no memory.
    Handle copy = NewHandle(GetHandleSize(h));
    if (copy && GetHandleSize(h)) std::memcpy(*copy, *h, size_t(GetHandleSize(h)));
    ReleaseResource(h);
    return copy;
}

bool stream_chunk_exists(short file, OSType type, short id) {
    CurrentResFile current(file);
    if (!current.open()) return false;
    Handle h = find_unloaded(type, id);
    if (!h) return false;
    ReleaseResource(h);
    return true;
}

short highest_stream_chunk_id(short file, OSType type) {
    CurrentResFile current(file);
    short highest = -32768;
    if (!current.open()) return highest;
    const ResourceCount count = Count1Resources(type);
    // Loading goes off after the early return above, so every way out leaves the setting as it was
    // found. Ids may have gaps and come in any order, so the loop looks at every index, counted
    // from 1.
    const Boolean load = LMGetResLoad();
    SetResLoad(false);
    for (int i = 1; i <= count; ++i) {
        Handle h = Get1IndResource(type, ResourceIndex(i));
        if (!h) continue;
        ResID id;
        ResType kind;
        Str255 name;
        GetResInfo(h, &id, &kind, name);
        if (id > highest) highest = id;
        ReleaseResource(h);
    }
    SetResLoad(load);
    return highest;
}

bool remove_stream_chunk(short file, OSType type, short id) {
    CurrentResFile current(file);
    if (!current.open()) return false;
    Handle h = find_unloaded(type, id);
    if (!h) return false;
    RemoveResource(h);
    // The result is taken before UpdateResFile, which sets ResError anew. A removed resource no
    // longer belongs to the map, so its handle is disposed of here instead of released.
    const bool ok = ResError() == noErr;
    if (ok) DisposeHandle(h);
    UpdateResFile(file);
    return ok;
}

bool name_stream_chunk(short file, OSType type, short id, const unsigned char* name) {
    CurrentResFile current(file);
    if (!current.open()) return false;
    Handle h = find_unloaded(type, id);
    if (!h) return false;
    SetResInfo(h, id, name);
    // Read before UpdateResFile, which would replace the error of SetResInfo.
    const bool ok = ResError() == noErr;
    UpdateResFile(file);
    ReleaseResource(h);
    return ok;
}

short find_named_stream_chunk(short file, OSType type, const unsigned char* name) {
    CurrentResFile current(file);
    if (!current.open() || !name) return -1;
    const Boolean load = LMGetResLoad();
    SetResLoad(false);
    Handle h = Get1NamedResource(type, name);
    SetResLoad(load);
    if (!h) return -1;
    ResID id;
    ResType kind;
    Str255 got;
    GetResInfo(h, &id, &kind, got);
    ReleaseResource(h);
    return id;
}

std::vector<std::pair<short, std::string>> list_stream_chunks(short file, OSType type) {
    CurrentResFile current(file);
    std::vector<std::pair<short, std::string>> out;
    if (!current.open()) return out;
    const ResourceCount count = Count1Resources(type);
    const Boolean load = LMGetResLoad();
    SetResLoad(false);
    for (int i = 1; i <= count; ++i) {
        Handle h = Get1IndResource(type, ResourceIndex(i));
        if (!h) continue;
        ResID id;
        ResType kind;
        Str255 name;
        GetResInfo(h, &id, &kind, name);
        // A Pascal string: name[0] is the length and the characters start at name[1], so the bytes
        // 3, 'A', 'b', 'c' give "Abc".
        out.emplace_back(id, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        ReleaseResource(h);
    }
    SetResLoad(load);
    return out;
}
