/*
 * Keeps one resource file open as the current paper library and finds, copies, stores, captures
 * and removes the named records in it, with a small icon for each paper. The open file's number,
 * its path and the installed services are shared state, and since resource calls act on the
 * current resource file, the functions switch to the library and put the previous file back. New
 * papers come in through save_texture or assure_paper, which write the record first;
 * change_paper_lib then rebuilds the icons, refreshes the selectors and records the change.
 * Opening a library sets the old-style flag that decides which record type later calls read and
 * write.
 */
#include "materials/PaperLibrary.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "fileio/native/OutputFiles.h"
#include "materials/LibraryKinds.h"
#include "materials/PaperScripts.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/DropDownList.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

// The table is kept by pointer, not copied, so it must outlive its use here. It is null until
// installed, and each use checks both the table and the entry.
const PaperLibraryServices* gServices = nullptr;
ResFileRefNum gLibrary = kResFileNotOpened;
// The path of the file really open, which is the working copy's after open_grain_file; the chosen
// file's name goes into grain_file_name instead. release_library leaves the path alone, so it
// still fits when a failed copy makes the old file open again.
std::string gPath;

OSType record_type() { return grain_old_style ? kOldPaperRecordType : kPaperRecordType; }

// Without a service the answer is 2, which save_texture takes as a refusal, so nothing is replaced
// unasked.
short caution(short alert) { return gServices && gServices->caution_alert ? gServices->caution_alert(alert) : 2; }
void stop(short alert) {
    if (gServices && gServices->stop_alert) gServices->stop_alert(alert);
}
std::string working_copy() { return gServices && gServices->working_copy ? gServices->working_copy() : ""; }

bool same(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// Runs f with the library as the current resource file, and puts the previous one back.
template <typename F>
auto in_library(F f) {
    // The result is taken before the previous file comes back, so f must return a value and must
    // not leave resource work for later.
    const ResFileRefNum saved = CurResFile();
    UseResFile(gLibrary);
    auto result = f();
    UseResFile(saved);
    return result;
}

// Loading is off for the lookup, so a large paper is not read just to learn that it exists. It is
// switched on afterwards, whatever it was before.
bool named_exists(OSType type, ConstStr255Param name) {
    SetResLoad(false);
    Handle r = Get1NamedResource(type, name);
    SetResLoad(true);
    if (r) ReleaseResource(r);
    return r != nullptr;
}

Handle duplicate(Handle h) { return duplicate_handle(h); }
bool resource_exists(OSType type, short id) { return library_resource_exists(type, id); }
// Both callers take an id of 0 as none to be had and store nothing.
short free_id(short first, OSType type = kPaperRecordType) {
    return free_library_id(type, kPaperIconType, first);
}
bool indexed_info(OSType type, ResourceIndex i, ResID& id, Str255 name) { return indexed_resource_info(type, i, id, name); }

// Adds the handle as a resource of the current file and writes it; the handle is the file's
// then (released here). False, the handle still the caller's, when it cannot be written.
bool add_written(Handle h, OSType type, short id, ConstStr255Param name) {
    AddResource(h, type, id, name);
    if (ResError() != noErr) return false;
    WriteResource(h);
    if (ResError() != noErr) {
        // Taking the entry out again makes the handle an ordinary one, so the caller can dispose
        // of it on failure.
        RemoveResource(h);
        return false;
    }
    ReleaseResource(h);
    return true;
}

// The resource is found by type and id; no name is compared.
void remove_named(OSType type, short id) {
    if (Handle r = Get1Resource(type, id)) {
        // Removal only takes the entry out of the map and leaves the memory allocated, so the
        // handle is disposed of as well.
        RemoveResource(r);
        DisposeHandle(r);
    }
}

// The grain state while an icon or preview is drawn from another paper; all of it comes back.
class KeptPaper {
public:
    KeptPaper()
        : body_(grain_body), rows_(grain_nrows), cols_(grain_ncols), stride_(grain_x_ncols), min_(gGrainMin),
          max_(gGrainMax), median_(gGrainMedian), inverted_(grain_inverted), modified_(grain_modified) {
        std::memcpy(name_, cur_grain_name, sizeof name_);
        // With no texture in place the load that follows cannot touch the kept one, and a body
        // still null afterwards shows that the load failed.
        grain_body = nullptr;
    }
    ~KeptPaper() {
        // The temporary texture goes before the pointer is overwritten, or its memory would be
        // lost.
        if (grain_body) DisposeHandle(grain_body);
        grain_body = body_;
        grain_nrows = rows_;
        grain_ncols = cols_;
        grain_x_ncols = stride_;
        gGrainMin = min_;
        gGrainMax = max_;
        gGrainMedian = median_;
        grain_inverted = inverted_;
        grain_modified = modified_;
        std::memcpy(cur_grain_name, name_, sizeof name_);
    }
    // A second copy would put the same handle back twice and dispose of it in between.
    KeptPaper(const KeptPaper&) = delete;
    KeptPaper& operator=(const KeptPaper&) = delete;

private:
    Handle body_;
    SInt16 rows_, cols_, stride_, min_, max_, median_;
    bool inverted_, modified_;
    Str63 name_;
};

bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Whether the file is a paper library: it holds papers ('FSPG', else old-style 'FSFP'), or
// nothing at all yet (a library just made, for papers to be captured into).
bool is_paper_library(short file, bool& old_style) {
    InLibraryFile in(file, false);
    const ResourceCount n = Count1Resources(kPaperRecordType);
    // New-style records win: a file holding both types counts as new style. An empty file also
    // gives false here, so its first captured paper goes in as 'FSPG'.
    old_style = n == 0 && Count1Resources(kOldPaperRecordType) > 0;
    return n > 0 || old_style || Count1Types() == 0;
}

short open_at(const std::string& path, SInt8 permission) {
    FSRef ref{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return kResFileNotOpened;
    // Opening a resource file makes it the current one; putting the saved file back lets callers
    // open a library without disturbing resource lookups elsewhere.
    const ResFileRefNum saved = CurResFile();
    const ResFileRefNum file = FSOpenResFile(&ref, permission);
    UseResFile(saved);
    return file;
}

void close_file(short file) {
    if (file == kResFileNotOpened || is_global_rsrcid(file)) return;
    const ResFileRefNum saved = CurResFile();
    CloseResFile(file);
    // When the closed file was itself the current one its number is no longer valid, so it is not
    // made current again.
    if (saved != file) UseResFile(saved);
}

// Lets the current library's file go (it counts as a global file while it is current).
void release_library() {
    const short file = gLibrary;
    // The number is cleared before the close, because close_file passes over global files and
    // would leave this one open.
    gLibrary = kResFileNotOpened;
    close_file(file);
}

void rebuilt() {
    if (gServices && gServices->library_changed) gServices->library_changed();
}

}  // namespace

void install_paper_library_services(const PaperLibraryServices* services) { gServices = services; }

bool open_paper_library(const std::string& path) {
    const ResFileRefNum file = open_at(path, fsRdPerm);
    if (file == kResFileNotOpened) return false;
    // Opening a file that is already open can give back the same number; releasing it then would
    // close the library just opened.
    if (gLibrary != kResFileNotOpened && gLibrary != file) release_library();
    gLibrary = file;
    gPath = path;
    library_file_name(path, grain_file_name);
    return true;
}

bool open_grain_file(const std::string& path) {
    const std::string working = working_copy();
    // Links are followed on both sides, so two paths that lead to the same file compare as equal.
    const bool is_working = !working.empty() && FSFollowLinks(path) == FSFollowLinks(working);
    const bool is_current = gLibrary != kResFileNotOpened && FSFollowLinks(path) == FSFollowLinks(gPath);
    // The chosen file must be a paper library before anything is given up for it.
    const short probe = is_current ? gLibrary : open_at(path, fsRdPerm);
    if (probe == kResFileNotOpened) {
        stop(kPaperLibraryNotOpenedAlert);
        return false;
    }
    bool old_style = false;
    const bool papers = is_paper_library(probe, old_style);
    // A library already in use was tested through its own open file, which must stay open here.
    if (probe != gLibrary) close_file(probe);
    if (!papers) {
        stop(kNotPaperLibraryAlert);
        return false;
    }
    if (working.empty()) {
        if (!open_paper_library(path)) return false;
        // open_paper_library does not look at the record type, so the style found by the probe is
        // set here.
        grain_old_style = old_style;
        return true;
    }
    if (is_current && is_working) return true;
    // The settings go back into the library they came from.
    GrainStateArchiver::finalize();
    // The working copy's open file would write its old map back over the new copy when closed
    // later: it is let go first, and opened again when the copy cannot be made.
    const bool was_working = gLibrary != kResFileNotOpened && FSFollowLinks(gPath) == FSFollowLinks(working);
    if (was_working) release_library();
    // When the chosen file is the working copy itself there is nothing to copy, and it is only
    // opened.
    if (!is_working) {
        std::string bytes;
        // The user's folder may not be made yet (a first run, a fresh home).
        std::error_code made;
        std::filesystem::create_directories(std::filesystem::path(working).parent_path(), made);
        // Where there was none, the copy is installed again should a crash lose it.
        FSBeginFreshInstall(working);
        // Written beside the working copy and renamed over it: a failure leaves the copy whole.
        if (!read_file(path, bytes) || FSReplaceFileContents(working, bytes.data(), bytes.size()) != noErr) {
            // The replacement did not happen, so the working copy still holds the old library, and
            // the path, file name and style kept in the globals still describe it.
            if (was_working) gLibrary = open_at(working, fsRdWrPerm);
            stop(kPaperLibraryNotOpenedAlert);
            return false;
        }
    }
    short file = open_at(working, fsRdWrPerm);
    // A copy that cannot be opened for writing is still opened for reading, so its papers can be
    // used.
    if (file == kResFileNotOpened) file = open_at(working, fsRdPerm);
    if (file == kResFileNotOpened) {
        stop(kPaperLibraryNotOpenedAlert);
        return false;
    }
    // This closes a library that was open from somewhere other than the working copy; the working
    // copy's own file was let go above.
    if (gLibrary != kResFileNotOpened && gLibrary != file) release_library();
    gLibrary = file;
    gPath = working;
    grain_old_style = old_style;
    {
        InLibraryFile in(file, false);
        // The marker travels with the file, so a library changed in an earlier session is still
        // known as modified.
        grain_modified = Count1Resources(kPaperModifiedType) > 0;
    }
    // The name comes from the chosen path, not the working copy's, because recordings and scripts
    // refer to the library by it.
    library_file_name(path, grain_file_name);
    return true;
}

void close_paper_library() {
    if (gLibrary == kResFileNotOpened) return;
    release_library();
    gPath.clear();
    grain_file_name[0] = 0;
}

short GetGrainRsrcid() { return gLibrary; }
const std::string& GetGrainFilePath() { return gPath; }

Handle get_paper_handle_by_name(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name) return nullptr;
    return in_library([&]() -> Handle {
        // The record is first found without its data, so that memory can be prepared for its size
        // before it is read.
        SetResLoad(false);
        Handle r = Get1NamedResource(record_type(), name);
        SetResLoad(true);
        if (!r) return nullptr;
        // A null master pointer means the data is not in memory yet. A record of 10,000 bytes asks
        // for 131,072 + 10,000 = 141,072. A negative size from a failed query is held to 0, since
        // it would become enormous as an unsigned number.
        if (!*r) RIP_memory_prep(0x20000 + UInt64(std::max(0L, GetResourceSizeOnDisk(r))));
        LoadResource(r);
        if (!*r) {
            ReleaseResource(r);
            return nullptr;
        }
        // Once detached the handle is no longer the file's: it outlasts the library's closing, and
        // the caller disposes of it.
        DetachResource(r);
        return r;
    });
}

bool first_paper_name(Str255 name) {
    name[0] = 0;
    if (gLibrary == kResFileNotOpened) return false;
    return in_library([&] {
        ResID id;
        return indexed_info(record_type(), 1, id, name) && name[0] > 0;
    });
}

namespace {
// Resource indices start at 1, and unnamed entries are left out, so a place in the result need not
// match the resource index.
std::vector<std::string> names_of(OSType type) {
    std::vector<std::string> out;
    if (gLibrary == kResFileNotOpened) return out;
    InLibraryFile in(gLibrary, false);
    const ResourceCount n = Count1Resources(type);
    for (ResourceIndex i = 1; i <= n; ++i) {
        ResID id;
        Str255 name{0};
        if (indexed_info(type, i, id, name) && name[0])
            out.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    return out;
}
}  // namespace

std::vector<std::string> paper_names() { return names_of(record_type()); }

std::vector<std::string> paper_icon_names() {
    std::vector<std::string> icons = names_of(kPaperIconType);
    // build_paper_icons makes no icons for an old-style library, so the fallback keeps its papers
    // listed.
    return icons.empty() ? paper_names() : icons;
}

Handle paper_icon_copy(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name) return nullptr;
    InLibraryFile in(gLibrary, true);
    Handle r = Get1NamedResource(kPaperIconType, name);
    // The caller gets a duplicate, so the icon resource itself stays the file's and can be
    // released at once.
    Handle copy = duplicate(r);
    if (r) ReleaseResource(r);
    return copy;
}

bool library_has_paper(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name) return false;
    InLibraryFile in(gLibrary, false);
    return named_exists(record_type(), name);
}

// The record is used up on every path, failures included, so the caller must not touch or dispose
// of it after the call.
bool save_texture(Handle record, ConstStr255Param name, bool rebuild, bool ask) {
    if (!record) return false;
    if (gLibrary == kResFileNotOpened || !name || !name[0] || !paper_record_valid(record, false)) {
        DisposeHandle(record);
        return false;
    }
    // An old-style library reads its own records only: the paper goes in as one of those.
    const OSType kind = record_type();
    if (grain_old_style) {
        Handle converted = paper_record_to_old_style(record);
        DisposeHandle(record);
        if (!converted) {
            if (ask) stop(kPaperNotStoredAlert);
            return false;
        }
        record = converted;
    }
    bool stored = false;
    {
        InLibraryFile in(gLibrary, false);
        // The old paper is looked up before the new one is added; afterwards two records would
        // share the name and a lookup could find either.
        Handle old = Get1NamedResource(kind, name);
        ResID old_id = 0;
        if (old) {
            ResType type;
            Str255 n;
            GetResInfo(old, &old_id, &type, n);
        }
        if (old && ask && caution(kPaperReplaceAlert) == 2) {
            ReleaseResource(old);
            DisposeHandle(record);
            return false;
        }
        // The old paper still holds its id at this point, so the new one gets another, and the old
        // icon no longer belongs to any paper.
        const short id = free_id(0, kind);
        stored = id && add_written(record, kind, id, name);
        if (!stored) {
            DisposeHandle(record);
            if (old) ReleaseResource(old);
            if (ask) stop(kPaperNotStoredAlert);
            return false;
        }
        // The old paper and its icon go only once the new one is on disk.
        if (old) {
            RemoveResource(old);
            DisposeHandle(old);
            // Loading is on while the icon is fetched for removal, then off again for the rest of
            // this scope.
            SetResLoad(true);
            remove_named(kPaperIconType, old_id);
            SetResLoad(false);
        }
        // The flag makes build_paper_icons write the marker into the library.
        grain_modified = true;
        UpdateResFile(gLibrary);
    }
    // This runs after the scope above has ended, because rebuilding the icons enters the library
    // again by itself.
    if (rebuild) change_paper_lib();
    return stored;
}

// assure_paper joins the name to a folder path, so it must stay one component: "Rough.v2" passes,
// while "..", ".hidden" and "a/b" are refused.
bool plain_paper_library_name(ConstStr255Param name) {
    if (!name || !name[0] || name[1] == '.') return false;
    for (UInt8 i = 1; i <= name[0]; ++i)
        if (name[i] == '/' || name[i] == 0) return false;
    return true;
}

namespace {

// Pair 0 is entries 80 and 81, and pair 12, the last, is entries 104 and 105.
constexpr short kScriptLibraryNames = 3, kFirstScriptLibraryPair = 80, kScriptLibraryPairs = 13;

// Entry `item` of the names list when it is not empty and equals name.
bool entry_is(ConstStr255Param name, short item) {
    Str255 entry{0};
    GetIndString(entry, kScriptLibraryNames, item);
    return entry[0] && same(name, entry);
}

bool take_entry(unsigned char* name, short item) {
    Str255 entry{0};
    GetIndString(entry, kScriptLibraryNames, item);
    // An empty entry leaves the name as it was; otherwise the length byte and the text are both
    // copied, so the buffer must have room for a full Pascal string.
    if (!entry[0]) return false;
    std::memcpy(name, entry, size_t(entry[0]) + 1);
    return true;
}

}  // namespace

void Common2Mac_grain_library(unsigned char* name) {
    if (!name) return;
    for (short pair = 0; pair < kScriptLibraryPairs; ++pair) {
        const short script = short(kFirstScriptLibraryPair + 2 * pair);
        // The loop goes on after a match, so a later pair can change the result again: a name
        // turned into entry 80 is still compared with entry 83.
        if (entry_is(name, short(script + 1))) take_entry(name, script);
    }
}

void Mac2Common_grain_library(unsigned char* name) {
    if (!name) return;
    for (short pair = 0; pair < kScriptLibraryPairs; ++pair) {
        const short script = short(kFirstScriptLibraryPair + 2 * pair);
        // A pair whose file name is empty does not end the search, and later pairs are still
        // tried.
        if (entry_is(name, script) && take_entry(name, short(script + 1))) return;
    }
}

bool is_legacy_paper(unsigned char* name) {
    if (!name || !name[0] || !gServices || !gServices->legacy_key) return false;
    const std::string given(reinterpret_cast<const char*>(name + 1), name[0]);
    const std::string key = gServices->legacy_key(given);
    // A key over 255 bytes does not fit the length byte, and a key equal to the name would only
    // send the caller round again.
    if (key.empty() || key.size() > 255 || key == given) return false;
    name[0] = UInt8(key.size());
    std::memcpy(name + 1, key.data(), key.size());
    return true;
}

bool assure_paper(bool check_only, ConstStr255Param script_library, unsigned char* paper, Handle record) {
    if (!paper || !paper[0]) return false;
    // The library as its file is named, whatever name the script gave it.
    Str255 file_name{0};
    // The script's name is translated in a copy, since the original is still needed to compare
    // with the current library.
    if (script_library) std::memcpy(file_name, script_library, size_t(script_library[0]) + 1);
    Mac2Common_grain_library(file_name);
    ConstStr255Param library = script_library ? file_name : nullptr;
    // The current library answers to its file's name and to the name scripts give it.
    const bool current = library && gLibrary != kResFileNotOpened &&
                         (same(library, grain_file_name) || same(script_library, grain_file_name));
    // Only a library other than the current one is reached by path, so only then must the name be
    // one component. No library name at all ends here too.
    if (!current && !plain_paper_library_name(library)) return false;
    // A legacy name is looked for again under its key; keys that lead back round end the search.
    constexpr int kMostLegacyRenames = 8;
    // Nine lookups allow eight renames. With keys leading from A to B and back to A, the ninth
    // pass renames nothing and treats the name it then has as final.
    for (int pass = 0; pass <= kMostLegacyRenames; ++pass) {
        short file = gLibrary;
        bool opened = false;
        if (!current) {
            std::string folder = working_copy();
            if (folder.empty()) folder = gPath;
            // The folder is kept with its last slash: "/a/b/Papers" gives "/a/b/". Without a
            // slash, npos + 1 wraps to 0 and the folder is empty.
            folder = folder.substr(0, folder.find_last_of('/') + 1);
            const std::string path = folder + std::string(reinterpret_cast<const char*>(library + 1), library[0]);
            file = open_at(path, fsRdWrPerm);
            if (file == kResFileNotOpened) {
                // A mere check must not leave a new library file behind.
                if (check_only) return false;
                FSSpec spec{};
                FSPathMakeFSSpec(path.c_str(), &spec);
                if (FSpCreateResFile(&spec, FOUR_CHAR_CODE("DED1"), kPaperLibraryType, 0) != noErr) return false;
                file = open_at(path, fsRdWrPerm);
                if (file == kResFileNotOpened) return false;
            }
            opened = true;
        }
        if (file == kResFileNotOpened) return false;
        bool present = false, added = false, renamed = false;
        {
            InLibraryFile in(file, false);
            present = named_exists(kPaperRecordType, paper) ||
                      (current && grain_old_style && named_exists(kOldPaperRecordType, paper));
            // The key is tried only when the paper is missing under its given name, and the pass
            // limit is tested first because is_legacy_paper changes the name. A rename also skips
            // the adding below, so the next pass can first look for the paper under its key.
            renamed = !present && pass < kMostLegacyRenames && is_legacy_paper(paper);
            if (!present && !renamed && !check_only && paper_record_valid(record, false)) {
                // add_written takes over the handle it is given, and the record stays the
                // caller's, so a duplicate is added.
                Handle copy = duplicate(record);
                const short id = copy ? free_id(kPlaybackPaperIds) : 0;
                added = id && add_written(copy, kPaperRecordType, id, paper);
                if (!added && copy) DisposeHandle(copy);
                if (added) UpdateResFile(file);
            }
        }
        if (opened) close_file(file);
        if (renamed) continue;
        // The icons and selectors show the current library only, so a paper added to another file
        // needs no refresh.
        if (added && current) {
            grain_modified = true;
            change_paper_lib();
        }
        return present || added;
    }
    return false;
}

// The weights add up to 100, and the 50 rounds to nearest: pure red gives (30 * 255 + 50) / 100 =
// 77, and white gives exactly 255.
UInt8 capture_grey(UInt32 p) {
    return UInt8((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF) + 50) / 100);
}

Handle capture_texture(const UInt8* grey, int columns, int rows, int crossfade) {
    if (!grey || columns <= 0 || rows <= 0) return nullptr;
    int o = std::max(0, crossfade);
    // The overlap may take at most half of each side: a 100 x 60 raster with a crossfade of 40 is
    // held to 30 and gives a 70 x 30 tile.
    o = std::min(o, columns / 2);
    o = std::min(o, rows / 2);
    const int w = columns - o, h = rows - o;
    if (w <= 0 || h <= 0 || w > kMaxPaperSide || h > kMaxPaperSide) return nullptr;
    std::vector<SInt32> weights(static_cast<size_t>(o));
    for (int k = 0; k < o; ++k) {
        // The angle runs from 0 up towards a quarter turn, in 16.16 radians, and the shift brings
        // the 2.30 cosine to 16.16. With o = 16, k = 0 gives the full weight 65536 and k = 8 about
        // 32768, one half.
        const SInt32 c = FracCos(Fixed(SInt32(k) * 102944 / o)) >> 14;
        weights[size_t(k)] = SInt32((SInt64(c) * c) / 65536);
    }
    std::vector<UInt8> t(grey, grey + size_t(columns) * size_t(rows));
    auto blend = [](UInt8 a, UInt8 b, SInt32 wk) {
        // Weight 65536 gives b and weight 0 gives a; a = 100, b = 200 at 32768 gives 150.
        return UInt8(int(a) - int((SInt64(wk) * (int(a) - int(b)) + 0x7FFF) >> 16));
    };
    for (int r = 0; r < rows; ++r) {
        UInt8* p = &t[size_t(r) * size_t(columns)];
        // Column 0 becomes exactly column w, the one that followed the last kept column, so a
        // repeated tile runs on across the seam; further in, the raster's own left texels take
        // over.
        for (int k = 0; k < o; ++k) p[k] = blend(p[k], p[columns - o + k], weights[size_t(k)]);
    }
    // The rows come after the columns, so the bottom rows mixed in here already carry the column
    // blend and the corner matches in both directions.
    for (int k = 0; k < o; ++k) {
        UInt8* a = &t[size_t(k) * size_t(columns)];
        const UInt8* b = &t[size_t(rows - o + k) * size_t(columns)];
        for (int x = 0; x < columns; ++x) a[x] = blend(a[x], b[x], weights[size_t(k)]);
    }
    // The block is cleared, so header fields not set below are zero. One byte per texel follows
    // the header.
    Handle rec = NewHandleClear(kPaperHeaderSize + Size(w) * Size(h));
    if (!rec) return nullptr;
    auto put16 = [&](Size at, SInt16 v) { std::memcpy(*rec + at, &v, 2); };
    auto put32 = [&](Size at, SInt32 v) { std::memcpy(*rec + at, &v, 4); };
    put16(kPaperKindOffset, 2);
    put16(kPaperWidthOffset, SInt16(w));
    put16(kPaperHeightOffset, SInt16(h));
    put16(8, 1);
    put32(kPaperResolutionOffset, 0x00480000);
    put32(kPaperDataOffsetOffset, kPaperHeaderSize);
    // Source rows are `columns` long but only the first w texels are kept, which drops the part
    // already blended into the left side.
    for (int r = 0; r < h; ++r) std::memcpy(*rec + kPaperHeaderSize + Size(r) * w, &t[size_t(r) * size_t(columns)], size_t(w));
    return rec;
}

bool paper_library_takes_papers() {
    const std::string folder = std::filesystem::path(gPath).parent_path().string();
    UInt64 free_bytes = 0;
    // Only a volume known to be full is refused; when its free space cannot be found out, the
    // later tests decide.
    if (volume_free_space(folder, free_bytes) && free_bytes == 0) return false;
    struct statvfs volume {};
    if (statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY)) return false;
    return access(gPath.c_str(), W_OK) == 0;
}

short capture_crossfade = kDefaultCrossfade;

bool do_capture_texture() {
    canvas* doc = nullptr;
    Rect r{0, 0, 0, 0};
    // A played or directly called capture is held to what the command asks too.
    if (gLibrary == kResFileNotOpened || !capture_canvas_rectangle(doc, r)) return false;
    // This is tested before the dialog, so nobody names a paper that could not be stored.
    if (!paper_library_takes_papers()) {
        stop(kPaperLibraryFullAlert);
        return false;
    }
    const int w = int(r.right) - r.left, h = int(r.bottom) - r.top;
    Str255 name{0};
    GetIndString(name, 1, kCapturedPaperNameIndex);
    // The dialog works on a local value, so a cancelled capture leaves the remembered crossfade
    // alone.
    short crossfade = capture_crossfade;
    if (!gServices || !gServices->ask_capture || gServices->ask_capture(name, &crossfade) <= 0) return false;
    if (!name[0]) return false;
    capture_crossfade = std::clamp<short>(crossfade, 0, 100);
    std::vector<UInt32> row(static_cast<size_t>(w));
    std::vector<UInt8> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        RIP_pb_get(doc->pd, short(r.top + y), r.left, short(w), row.data());
        for (int x = 0; x < w; ++x) grey[size_t(y) * size_t(w) + size_t(x)] = capture_grey(row[size_t(x)]);
    }
    Handle rec = capture_texture(grey.data(), w, h, capture_crossfade);
    if (!rec) {
        stop(kPaperNoMemoryAlert);
        return false;
    }
    // save_texture has taken the record over even when it fails, so there is nothing to dispose of
    // here.
    if (!save_texture(rec, name, true, true)) return false;
    select_paper(name);
    // Storing rebuilt the selectors while the earlier paper was still current; they are rebuilt
    // again now that the new one is selected.
    rebuilt();
    return true;
}

Handle build_one_paper_icon(ConstStr255Param name, short width, short height) {
    if (!name || width <= 0 || height <= 0) return nullptr;
    Handle pic = NewPictureBlock(height, width);
    if (!pic) return nullptr;
    // From here each return, the failing one included, puts the current paper back through the
    // destructor.
    const KeptPaper kept;
    load_fill_pattern(name);
    if (!grain_body) {
        DisposeHandle(pic);
        return nullptr;
    }
    // The pixels start after the 8-byte rectangle, and their address is taken only after the paper
    // is loaded, since loading allocates memory and could move the block.
    auto* pixels = reinterpret_cast<UInt32*>(*pic + 8);
    for (short y = 0; y < height; ++y) grain_get_expanded(SInt16(y + grain_row_org), grain_col_org, width, pixels + y * width);
    return pic;
}

void build_paper_icons() {
    if (gLibrary == kResFileNotOpened || grain_old_style) return;
    InLibraryFile in(gLibrary, false);
    std::vector<Handle> added;
    const ResourceCount n = Count1Resources(kPaperRecordType);
    for (ResourceIndex i = 1; i <= n; ++i) {
        ResID id;
        Str255 name{0};
        if (!indexed_info(kPaperRecordType, i, id, name)) continue;
        // Only the icon's id and name are needed to judge it, so its picture is not read.
        SetResLoad(false);
        Handle icon = Get1Resource(kPaperIconType, id);
        SetResLoad(true);
        if (icon) {
            ResID icon_id;
            ResType type;
            Str255 icon_name{0};
            GetResInfo(icon, &icon_id, &type, icon_name);
            // An id can pass to another paper after a replacement, so an icon with the right id
            // but another name is stale and is drawn again.
            if (same(icon_name, name)) {
                ReleaseResource(icon);
                continue;
            }
            RemoveResource(icon);
            DisposeHandle(icon);
        }
        Handle fresh = build_one_paper_icon(name, kPaperIconSide, kPaperIconSide);
        // AddResource adds to the current file, and drawing the icon ran code that looks up
        // papers, so the library is made current again first.
        UseResFile(gLibrary);
        // Written with the others by the update at the end, not the library rewritten for each.
        if (!fresh) continue;
        AddResource(fresh, kPaperIconType, id, name);
        if (ResError() != noErr)
            DisposeHandle(fresh);
        else
            added.push_back(fresh);
    }
    // The count runs down because a removal moves later entries up: when icon 3 of 5 goes, old 4
    // and 5 become 3 and 4, and both have been seen already.
    for (ResourceIndex i = Count1Resources(kPaperIconType); i >= 1; --i) {
        ResID id;
        Str255 name{0};
        if (!indexed_info(kPaperIconType, i, id, name) || resource_exists(kPaperRecordType, id)) continue;
        SetResLoad(true);
        remove_named(kPaperIconType, id);
        SetResLoad(false);
    }
    static const unsigned char kNoName[1] = {0};
    // One marker is enough, so a library that already has one gets no second.
    if (grain_modified && Count1Resources(kPaperModifiedType) == 0)
        if (Handle marker = NewHandleClear(4); marker && !add_written(marker, kPaperModifiedType, 1, kNoName))
            DisposeHandle(marker);
    // A working copy a first start has just made gets its icons written over its first frame.
    UpdateResFileUnlessFresh(gLibrary);
    // The new icons are held until after the update, since until written their pixels exist only
    // in memory.
    for (Handle icon : added) ReleaseResource(icon);
}

void change_paper_lib() {
    // The icons come first, because the selectors rebuilt next take their names and pictures from
    // them.
    build_paper_icons();
    rebuilt();
    rec_paper_change(grain_file_name, cur_grain_name);
    changed_mask |= kPaperChanged;
}
