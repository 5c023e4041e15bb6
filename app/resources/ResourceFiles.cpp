/*
 * Reads, adds and creates resources through the Resource Manager, whose calls work on one current
 * file. Functions that touch a given file open a ResourceHelper first, and its destructor puts the
 * earlier file back. The open functions all end in the one that takes a file specification. The
 * last part runs an open dialog with a custom area: its callback notes in the file-wide `area`
 * that the button was pressed, and get_resource_filename reads that note after the dialog returns
 * to choose between the picked file and the save dialog.
 */
#include "app/resources/ResourceFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/files/FileDialogs.h"
#include "app/files/FilesPaths.h"
#include "app/resources/IndexStrings.h"
#include "app/hosts/PixelMaps.h"
#include "app/resources/ToolboxUtilities.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/MacKVFile.h"
#include "framework/XMLFileReading.h"
#include "platform/core/MacErrors.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Volumes.h"
#include "platform/nav/Navigation.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"

// The members are filled in the order the class declares them, so forced_ can use was_loading_,
// and previous_ is read before UseResFile changes the current file.
ResourceHelper::ResourceHelper(short file, bool forceLoad)
    : was_loading_(LMGetResLoad()), forced_(forceLoad && !was_loading_), previous_(CurResFile()) {
    UseResFile(file);
    if (forced_) SetResLoad(true);
}

ResourceHelper::ResourceHelper(short file)
    : was_loading_(LMGetResLoad()), forced_(false), previous_(CurResFile()) {
    UseResFile(file);
}

// Undoes just what this scope did. With loading off outside, an outer forced scope turns it on, an
// inner one finds it on and leaves it, and the outer one turns it off again.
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

// Takes the handle a lookup gave, null when nothing was found, and releases it after copying. True
// means the resource was there, not that the sizes agree: 100 bytes read into 64 give the first
// 64, and read into 200 leave the last 100 untouched.
bool copy_out(Handle h, void* data, unsigned long size, unsigned char* name) {
    if (!h) return false;
    if (name) {
        ResID id;
        ResType type;
        // GetResInfo writes a Pascal string, so the caller's buffer needs room for 256 bytes.
        GetResInfo(h, &id, &type, name);
    }
    // With resource loading off the lookup gives an empty handle, so the contents are fetched
    // before their size is asked for.
    LoadResource(h);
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
    // The name is the search key here, so copy_out gets null in its place and leaves the caller's
    // string alone.
    return copy_out(Get1NamedResource(ResType(type), name), data, size, nullptr);
}

// What gets written is `target`: the caller's own handle for a new resource, or the stored handle
// filled with the caller's bytes for a replaced one.
bool add_resource(short file, char**& handle, unsigned long type, short& id, unsigned char* name,
                  bool replace) {
    if (file == -1 || !handle) return false;
    ResourceHelper scope(file, true);
    static const unsigned char kNoName[1] = {0};
    const unsigned char* label = name ? name : kNoName;
    Handle target = nullptr;
    if (id < 0) {
        // The new number reaches the caller at once, so `id` has changed even when a later step
        // fails.
        id = Unique1ID(ResType(type));
    } else if (Handle old = Get1Resource(ResType(type), id)) {
        if (!replace) {
            ReleaseResource(old);
            return false;
        }
        // The stored one takes the new contents, so that a write that fails leaves it as it was.
        const Size size = GetHandleSize(handle);
        SetHandleSize(old, size);
        if (MemError() != noErr) {
            ReleaseResource(old);
            return false;
        }
        // The address is read through the handle after resizing, since resizing can move the
        // block.
        if (size) std::memcpy(*old, *handle, size_t(size));
        ChangedResource(old);
        // ResError tells of the last call, so ChangedResource is checked before SetResInfo
        // replaces its result. The test below then catches a failure of either.
        if (ResError() == noErr) SetResInfo(old, id, label);
        if (ResError() != noErr) {
            ReleaseResource(old);
            return false;
        }
        target = old;
    }
    if (!target) {
        AddResource(handle, ResType(type), id, label);
        if (ResError() != noErr) return false;
        target = handle;
    }
    // Whether written or not, the handle comes back out of the map and is ours to free.
    const bool written = WriteAndDetachResource(target) == noErr;
    // After a replacement there are two handles. The detached stored one goes whatever the result,
    // the caller's only after a successful write.
    if (target != handle) DisposeHandle(target);
    if (!written) return false;
    DisposeHandle(handle);
    handle = nullptr;
    return true;
}

// Wraps the bytes in a handle of its own for the other overload. That one disposes of the handle
// on success, so it is freed here only on failure. `data` may be null when `size` is 0.
bool add_resource(short file, long size, void* data, unsigned long type, short& id,
                  unsigned char* name, bool replace) {
    if (file == -1 || size < 0) return false;
    Handle h = NewHandle(size);
    if (!h) return false;
    if (size) std::memcpy(*h, data, size_t(size));
    if (add_resource(file, h, type, id, name, replace)) return true;
    DisposeHandle(h);
    return false;
}

OSErr create_resource_file(unsigned char* name, short volume, long directory, unsigned long type,
                           unsigned long creator, bool, FSSpec* spec) {
    if (!name || !safe_file_name(p2cstring(name))) return bdNamErr;
    FSSpec made{};
    // The folder as the program numbers it (or a full path).
    OSErr err = make_spec(volume, directory, name, &made);
    // fnfErr is the usual answer for a file still to be made, so it does not stop the creation.
    if (err != noErr && err != fnfErr) return err;
    // FSpCreateResFile takes the creator before the type, the reverse of this function's
    // parameters.
    err = FSpCreateResFile(&made, OSType(creator), OSType(type), 0);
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
    // The platform's failure value becomes -1, which the resource functions above take as no file,
    // so a result can be passed straight on to them.
    return ref == kResFileNotOpened ? -1 : ref;
}

short open_resource_file(short volume, long directory, const unsigned char* name,
                         short permission, bool dataFork, bool fallBack) {
    FSSpec spec{};
    if (!name || make_spec(volume, directory, name, &spec) != noErr) return -1;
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
    // The name is checked before it is joined to the folder, because the joined path no longer
    // shows where the name began.
    if (!safe_file_name(file)) return -1;
    return open_resource_file(TKVStringUTF8(std::string(parent.path) + "/" + file), permission,
                              dataFork, fallBack);
}

bool getLocalizedResource(const TKVStringUTF8& name, FSRef* ref) {
    TKVStringUTF8 path;
    if (!ref || !getLocalizedResource(name, path)) return false;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.StrGet()), ref, nullptr) == noErr;
}

// "/a/b/" and "/a/b" both give "/a", while "/a" and "/" give an empty parent and false. The work
// is done on a copy, so both arguments may be the same string.
bool getParentPath(const std::wstring& path, std::wstring& parent) {
    std::wstring p = path;
    if (!p.empty() && p.back() == L'/') p.pop_back();
    const size_t slash = p.rfind(L'/');
    parent = slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
    return !parent.empty();
}

std::wstring getLocalizedPath(const std::wstring& path) {
    struct stat st;
    if (::stat(w_to_utf8(path).c_str(), &st) != 0) return path;
    std::wstring p = path;
    if (p.size() > 1 && p.back() == L'/') p.pop_back();
    const size_t slash = p.rfind(L'/');
    // Items show their own names: there is no separate display name here.
    const std::wstring display = slash == std::wstring::npos ? p : p.substr(slash + 1);
    std::wstring parent;
    // Climbs one folder per call and ends when getParentPath has no parent left to give.
    if (getParentPath(path, parent)) return getLocalizedPath(parent) + L"/" + display;
    return display;
}

// ---- asking for a resource file ----

namespace {

constexpr short kNewFileItems = 907;
constexpr short kGeneralMessages = 1, kNewFileName = 6, kNewFilePrompt = 7;

// One call's state: whether the new-file button ended the open dialog, the custom items and
// how often the area was negotiated.
struct NewFileArea {
    bool is_new = false;
    Handle items = nullptr;
    short count = 0;
    int negotiations = 0;
};
// Shared by the dialog's callback and get_resource_filename, which clears it first, so one such
// dialog can run at a time.
NewFileArea area;

// The item moved to the area's right edge and centred in its height, when it fits there.
void NSRightAlignControl(NavDialogRef dialog, short item, const Rect& custom) {
    Rect box;
    if (NavGetCustomItemBounds(dialog, item, &box) != noErr) return;
    const short width = short(box.right - box.left), height = short(box.bottom - box.top);
    if (width > custom.right - custom.left || height > custom.bottom - custom.top) return;
    // In an area 400 wide and 30 high at 0, 0, an 80 by 20 item gets top 5, left 320, bottom 25
    // and right 400.
    const short top = short(custom.top + (custom.bottom - custom.top - height) / 2);
    const Rect moved{top, short(custom.right - width), short(top + height), custom.right};
    NavSetCustomItemBounds(dialog, item, &moved);
}

// The dialog numbers the added items itself, so the first number is asked for and the others
// follow on: first 10 with three items makes the last one 12. Needs area.count to be set.
short last_item(NavDialogRef dialog) {
    SInt16 first = 1;
    NavCustomControl(dialog, kNavCtlGetFirstControlID, &first);
    return short(first + area.count - 1);
}

void new_file_area_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void*) {
    switch (selector) {
        case kNavCBCustomize:
            ++area.negotiations;
            // An empty rectangle asks for a size, and 400 by 30 is the answer. One that already
            // has a size is accepted by leaving it alone.
            if (parms->customRect.right == parms->customRect.left &&
                parms->customRect.bottom == parms->customRect.top) {
                parms->customRect.right = short(parms->customRect.left + 400);
                parms->customRect.bottom = short(parms->customRect.top + 30);
            }
            break;
        case kNavCBStart:
            area.items = GetResource(FOUR_CHAR_CODE("DITL"), kNewFileItems);
            // An item list starts with a 16-bit count, so fewer than two bytes cannot be read. On
            // failure the count stays 0, which makes the later messages leave the area alone.
            if (!area.items || !*area.items || GetHandleSize(area.items) < 2 ||
                NavCustomControl(parms->context, kNavCtlAddControlList, area.items) != noErr) {
                area.count = 0;
                break;
            }
            // The list stores its count less one: a stored 2 means three items.
            area.count = short(ReadBigEndian16(*area.items) + 1);
            NSRightAlignControl(parms->context, last_item(parms->context), parms->customRect);
            break;
        case kNavCBAdjustRect:
            if (area.count)
                NSRightAlignControl(parms->context, last_item(parms->context), parms->customRect);
            break;
        case kNavCBEvent: {
            const EventRecord* e = parms->eventData.event;
            if (!area.count || !e || e->what != mouseDown) break;
            const short last = last_item(parms->context);
            Rect box;
            // The mask drops the type's high bit, which marks a disabled item, and leaves its
            // kind.
            if (NavGetCustomItemBounds(parms->context, last, &box) == noErr &&
                PtInRect(e->where, &box) &&
                (NavGetCustomItemType(parms->context, last) & 0x7F) == kButtonDialogItem) {
                // The button closes the dialog by cancelling it, so this flag is what tells it
                // from a user's own cancel.
                area.is_new = true;
                NavCustomControl(parms->context, kNavCtlCancel, nullptr);
            }
            break;
        }
        case kNavCBTerminate:
            if (area.items) ReleaseResource(area.items);
            area.items = nullptr;
            break;
        default:
            break;
    }
}

// The folder of a specification as the program numbers it: its volume and folder number.
void folder_of(const FSSpec& spec, short* volume, long* directory) {
    FSVolumeRefNum vol = spec.vRefNum;
    FSVolumeOfPath(spec.parentPath, &vol);
    *volume = vol;
    *directory = remember_folder(spec.parentPath);
}

// Null outputs are skipped. The name is copied by its length byte, so three letters move four
// bytes.
void give_back(const FSSpec& spec, unsigned char* name, short* volume, long* directory) {
    short v = 0;
    long d = 0;
    folder_of(spec, &v, &d);
    if (name) std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
    if (volume) *volume = v;
    if (directory) *directory = d;
}

}  // namespace

bool get_resource_filename(unsigned char* prompt, unsigned char* name, short* volume,
                           long* directory, unsigned long type1, unsigned long type2,
                           unsigned long creator, SFDirectory* start) {
    area = NewFileArea{};
    OSType types[2];
    short count = 0;
    // Zero types are dropped and the others close up: 0 and X give a count of 1 with X first.
    for (unsigned long t : {type1, type2})
        if (t) types[count++] = OSType(t);
    FSSpec chosen{};
    OSType chosenType = 0;
    const bool got = POpenFileDialog(&chosen, &chosenType, prompt, count, types, DoUpdateEvent,
                                     new_file_area_events, start);
    // The flag decides before `got` does, because the new-file button also ends the dialog as a
    // cancel.
    if (!area.is_new) {
        if (got) give_back(chosen, name, volume, directory);
        return got;
    }
    Str255 savePrompt, defaultName;
    GetIndexString(savePrompt, kGeneralMessages, kNewFilePrompt);
    GetIndexString(defaultName, kGeneralMessages, kNewFileName);
    FSSpec spec{};
    if (!PSaveFileDialog(&spec, savePrompt, defaultName, DoUpdateEvent, nullptr, OSType(type1),
                         start))
        return false;
    // A file of that name is replaced (the dialog asked); a folder of that name is not.
    const std::string path = std::string(spec.parentPath) + "/" + p2cstring(spec.name);
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link does not count as a regular file and
    // ends the call instead of being followed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || ::unlink(path.c_str()) != 0) return false;
    }
    short folderVolume = 0;
    long folder = 0;
    folder_of(spec, &folderVolume, &folder);
    FSSpec made{};
    if (create_resource_file(spec.name, folderVolume, folder, type1, creator, true, &made) != noErr)
        return false;
    give_back(made, name, volume, directory);
    return true;
}

// `area` outlives the dialog, so the number stands until the next call clears it.
int get_resource_filename_negotiations() { return area.negotiations; }
