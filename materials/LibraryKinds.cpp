/*
 * Holds the table of library kinds and does the low-level resource-file work on library files:
 * opening, chaining, closing, finding free ids and keeping icons in step with records. Lookups by
 * kind go through library_kind, while anything owned by the program above is reached through the
 * functions kept in gServices. The openers put back the current resource file, whereas the record
 * helpers work on whichever file is current, so a caller selects one first, usually with an
 * InLibraryFile scope. Several of those helpers switch resource loading off for a lookup and leave
 * it on when they return.
 */
#include "materials/LibraryKinds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "materials/GradientLibrary.h"
#include "materials/PaperLibrary.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

namespace {

// The parameter is an array of exactly five chars, so a literal that is not four characters plus
// its terminator fails to compile.
constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }

// One row a kind; the order is the kinds' numbers.
const LibraryKindRow kKinds[] = {
    {kPaperLibrary,          LibraryForm::Resource,  T("FSPP"), 0,         T("FSPG"), T("FSPG"), true},
    {kPathLibrary,           LibraryForm::Resource,  T("FSPF"), 0,         T("FSKT"), T("FSKT"), true},
    {kLooksLibrary,          LibraryForm::Resource,  T("FSBL"), T("PPRE"), T("BLKS"), T("BLKS"), false},
    {kScriptLibrary,         LibraryForm::Script,    T("L4SD"), T("FSSE"), T("RECS"), T("RECS"), true},
    {kImagePortfolioLibrary, LibraryForm::Portfolio, T("PICD"), 0,         0,         T("PICT"), true},
    {kGradientLibrary,       LibraryForm::Resource,  T("FSGZ"), T("PPRE"), T("FSRA"), T("FSRI"), false},
    {kWeaveLibrary,          LibraryForm::Resource,  T("FSWZ"), T("PPRE"), T("WEAV"), T("FSWI"), false},
    {kLightingLibrary,       LibraryForm::Resource,  T("FSLZ"), T("PPRE"), T("LITE"), T("LITE"), true},
    {kPatternLibrary,        LibraryForm::Portfolio, T("PATL"), 0,         0,         T("PICT"), false},
    {kNozzleLibrary,         LibraryForm::Portfolio, T("NOZL"), 0,         0,         T("PICT"), true},
};

// The kinds' nouns (by kind) in the library strings.
constexpr short kLibraryStrings = 14500;
// The library file cannot be opened at all.
constexpr short kLibraryNotOpenedAlert = 14500;

// Every function starts out empty, so the code below tests each one before calling it.
LibraryServices gServices;

}  // namespace

// Searches by the kind field instead of indexing, so 0, 11 and 12 give null. The row is static and
// its address stays good for the whole run.
const LibraryKindRow* library_kind(short kind) {
    for (const LibraryKindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

OSType get_library_ostype(short kind) {
    const LibraryKindRow* row = library_kind(kind);
    return row ? row->file_type : 0;
}

// Can differ from the mover's type: for gradients the browser lists FSRI while the item moved is
// FSRA.
OSType get_library_item_icon_ostype(short kind) {
    const LibraryKindRow* row = library_kind(kind);
    return row ? row->browser_item : T("PICT");
}

OSType get_library_mover_ostype(short kind) {
    const LibraryKindRow* row = library_kind(kind);
    return row ? row->mover_item : 0;
}

// The kind itself is the index into the string list. The range runs to 12, beyond the table's last
// kind, so library_kind cannot serve as the test here. When nothing is fetched `out` keeps its old
// contents, so a caller that prints it should set it beforehand.
void get_library_item_str(short kind, Str255 out) {
    if (!out || kind < 1 || kind > 12 || kind == kLightingLibrary) return;
    GetIndString(out, kLibraryStrings, kind);
}

// The struct is copied, so the caller's own may go away afterwards; null puts the empty functions
// back.
void install_library_services(const LibraryServices* services) {
    gServices = services ? *services : LibraryServices{};
}

const LibraryServices& library_services() { return gServices; }

// The initialisers read the old file and loading state before the body changes either one.
InLibraryFile::InLibraryFile(short file, bool load) : saved_(CurResFile()), loading_(LMGetResLoad()) {
    UseResFile(file);
    SetResLoad(load);
}

// Scopes may nest: each puts back what it found, and C++ ends the inner one first.
InLibraryFile::~InLibraryFile() {
    SetResLoad(loading_);
    UseResFile(saved_);
}

short open_library_rsrc_file(const std::string& path) { return open_library_rsrc_file(path, kLibraryNotOpenedAlert); }

short open_library_rsrc_file(const std::string& path, short alert) {
    FSRef ref{};
    const ResFileRefNum saved = CurResFile();
    short file = kResFileNotOpened;
    bool writable = false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr) {
        file = FSOpenResFile(&ref, fsRdWrPerm);
        writable = file != kResFileNotOpened;
        if (!writable) file = FSOpenResFile(&ref, fsRdPerm);
    }
    // FSOpenResFile makes the file it opens current, so the earlier one is put back before either
    // the failure return or the chaining.
    UseResFile(saved);
    if (file == kResFileNotOpened) {
        if (gServices.stop_alert) gServices.stop_alert(alert);
        return kResFileNotOpened;
    }
    const ResFileRefNum top = gServices.program_file ? gServices.program_file() : kResFileNotOpened;
    // A file opened read only is not moved and stays where opening it put it in the search order.
    // The program's own file is left out too, as a map cannot go below itself.
    if (writable && top != kResFileNotOpened && top != file) {
        // Below the program's own map: the library, then the content files in their order.
        std::vector<short> below{file};
        if (gServices.chain_files)
            for (short f : gServices.chain_files())
                if (f != kResFileNotOpened && f != file && f != top) below.push_back(f);
        // Each file goes below the last one placed. With program file 5, library 9 and chain files
        // 3, 9, 7, the list is 9, 3, 7 and the search order 5, 9, 3, 7. A failed insertion leaves
        // `after` alone, so the next file takes that place.
        ResFileRefNum after = top;
        for (short f : below)
            if (InsertResourceFile(f, after) == noErr) after = f;
    }
    return file;
}

// Unlike open_library_rsrc_file, this neither falls back to read only nor shows an alert nor
// changes the search order; failure shows only in the returned -1.
short open_or_make_library_file(const std::string& path, OSType creator, OSType type, bool make) {
    const ResFileRefNum saved = CurResFile();
    short file = kResFileNotOpened;
    FSRef ref{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
        file = FSOpenResFile(&ref, fsRdWrPerm);
    if (file == kResFileNotOpened && make) {
        FSSpec spec{};
        // "a/b/Papers" splits into folder "a/b" and leaf "Papers"; a bare "Papers" gets the folder
        // ".".
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
        spec.name[0] = UInt8(std::min<size_t>(leaf.size(), 63));
        std::memcpy(spec.name + 1, leaf.data(), spec.name[0]);
        // The reference is made again after the creation, because a path to a missing file yields
        // none.
        if (FSpCreateResFile(&spec, creator, type, 0) == noErr &&
            FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
            file = FSOpenResFile(&ref, fsRdWrPerm);
    }
    UseResFile(saved);
    return file;
}

// For "lib/Papers" the slash is at 3, so the copy starts at 4 and the length byte is 6. No
// terminating zero is written.
void library_file_name(const std::string& path, unsigned char* name) {
    const size_t slash = path.find_last_of('/');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1, 63);
    name[0] = UInt8(file.size());
    std::memcpy(name + 1, file.data(), file.size());
}

// Closing a resource file frees its loaded resources, so no handle from it may be used afterwards.
// If it was the current file its number is dead, and the file that closing leaves current is kept.
void close_library_rsrc_file(short file) {
    if (file == kResFileNotOpened || file == 1 || is_global_rsrcid(file)) return;
    const ResFileRefNum saved = CurResFile();
    CloseResFile(file);
    if (saved != file) UseResFile(saved);
}

// The lists are asked for afresh on each call, so the answer follows files opened or closed since.
// The test for -1 comes first so that a getter answering -1 cannot make it global.
bool is_global_rsrcid(short file) {
    if (file == kResFileNotOpened) return false;
    if (file == GetGrainRsrcid() || file == GetRampRsrcid() || file == GetBrushLooksRsrcid() ||
        file == GetSessionRsrcid())
        return true;
    if (gServices.program_file && file == gServices.program_file()) return true;
    if (gServices.global_resource_files) {
        const std::vector<short> all = gServices.global_resource_files();
        if (std::find(all.begin(), all.end(), file) != all.end()) return true;
    }
    return false;
}

// The list is circular with script_files as its head, so the walk ends on coming back to it. Paths
// are compared as text, so two spellings of one file do not match.
short is_global_port_file(const std::string& path, scr_file** open_file) {
    if (open_file) *open_file = nullptr;
    for (queue* q = script_files.next; q && q != &script_files; q = q->next) {
        auto* f = reinterpret_cast<scr_file*>(q);
        if (path == f->path) {
            if (open_file) *open_file = f;
            return 6;
        }
    }
    return 0;
}

// Both handles are dereferenced after NewHandle, so a source block moved by the allocation is
// still read from its new place.
Handle duplicate_handle(Handle h) {
    if (!h || !*h) return nullptr;
    const Size n = GetHandleSize(h);
    Handle copy = NewHandle(n);
    if (copy) std::memcpy(*copy, *h, size_t(n));
    return copy;
}

// Releasing also affects a copy that was in memory before the call, so the caller should not be
// holding a handle to the same resource.
bool library_resource_exists(OSType type, short id) {
    SetResLoad(false);
    Handle r = Get1Resource(type, id);
    SetResLoad(true);
    if (r) ReleaseResource(r);
    return r != nullptr;
}

// With `first` 1000, a record 1000 and an orphan icon 1001, the answer is 1002. The counter is 32
// bits wide so that it can pass 32767 and end the loop. Without a positive `first`, Unique1ID
// looks at the record type alone, hence the separate icon test and the limit on tries.
short free_library_id(OSType record, OSType icon, short first) {
    if (first > 0) {
        for (SInt32 id = first; id <= 32767; ++id)
            if (!library_resource_exists(record, short(id)) && !library_resource_exists(icon, short(id))) return short(id);
        return 0;
    }
    for (int tries = 0; tries < 1000; ++tries) {
        const short id = Unique1ID(record);
        if (id > 0 && !library_resource_exists(icon, id)) return id;
    }
    return 0;
}

bool indexed_resource_info(OSType type, SInt16 i, SInt16& id, Str255 name) {
    SetResLoad(false);
    Handle r = Get1IndResource(type, i);
    SetResLoad(true);
    if (!r) return false;
    ResType t;
    GetResInfo(r, &id, &t, name);
    ReleaseResource(r);
    return true;
}

namespace {

// The edges are clamped to the document: a selection from -10 to 250 in a document 200 wide
// becomes 0 to 200. One wholly outside ends with right <= left or bottom <= top and fails. `doc`
// and `r` may have been written even when the result is false.
bool captured_rectangle(canvas*& doc, Rect& r, bool canvas_only) {
    doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return false;
    bool rectangular = false, on_floater = false;
    is_selection_effect(doc, &rectangular, &on_floater, nullptr, nullptr, false);
    if (canvas_only && (!rectangular || on_floater)) return false;
    r = doc->selection_rect;
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = std::min<short>(r.bottom, doc->height);
    r.right = std::min<short>(r.right, doc->width);
    return r.right > r.left && r.bottom > r.top;
}

}  // namespace

bool capture_rectangle(canvas*& doc, Rect& r) { return captured_rectangle(doc, r, false); }

bool capture_canvas_rectangle(canvas*& doc, Rect& r) { return captured_rectangle(doc, r, true); }

// `big` must hold a full 64 x 64 picture, as its size is taken as given; pixels start at byte 8 of
// both blocks.
Handle shrink_picture_square(Handle big, short side) {
    Handle small = NewPictureBlock(side, side);
    if (!small || !big || side <= 0) return small;
    const auto* in = reinterpret_cast<const UInt32*>(*big + 8);
    auto* out = reinterpret_cast<UInt32*>(*small + 8);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Neighbouring ranges meet without gap or overlap: for side 30, row 14 covers source
            // rows 29 to 31 and row 15 starts at 32. Above side 64 some ranges are empty, which is
            // why n is tested before dividing.
            const int y0 = y * 64 / side, y1 = (y + 1) * 64 / side;
            const int x0 = x * 64 / side, x1 = (x + 1) * 64 / side;
            UInt32 sum[3] = {0, 0, 0}, n = 0;
            for (int j = y0; j < y1; ++j)
                for (int i = x0; i < x1; ++i, ++n) {
                    const UInt32 p = in[j * 64 + i];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            out[y * side + x] = n ? ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n) : 0;
        }
    return small;
}

Handle detached_picture_at(OSType icon, SInt16 index, Str255 name) {
    SetResLoad(false);
    Handle r = Get1IndResource(icon, index);
    SetResLoad(true);
    if (!r) return nullptr;
    ResID id;
    ResType type;
    GetResInfo(r, &id, &type, name);
    LoadResource(r);
    if (!*r) {
        ReleaseResource(r);
        return nullptr;
    }
    DetachResource(r);
    // One not yet written (an icon whose write was left for later, or failed) stays the file's
    // to write: the caller gets a copy of it to own.
    if (ResError() != noErr) {
        Handle copy = PictureBlockHolds(r) ? duplicate_handle(r) : nullptr;
        ReleaseResource(r);
        return copy;
    }
    if (PictureBlockHolds(r)) return r;
    // Once detached the block no longer belongs to the file, so it is disposed of as a plain
    // handle.
    DisposeHandle(r);
    return nullptr;
}

void rebuild_library_icons(OSType record, OSType icon_type, Handle (*make)(SInt16 id, ConstStr255Param name, void* context),
                           void* context) {
    // The new icons are written together, once, by the update at the end: a library of many
    // records (a first start builds every icon) is not rewritten once for each.
    std::vector<Handle> added;
    const ResourceCount n = Count1Resources(record);
    for (ResourceIndex i = 1; i <= n; ++i) {
        ResID id;
        Str255 name{0};
        if (!indexed_resource_info(record, i, id, name)) break;
        if (library_resource_exists(icon_type, id)) continue;
        Handle icon = make ? make(id, name, context) : nullptr;
        if (!icon) continue;
        AddResource(icon, icon_type, id, name);
        // A successful AddResource hands the icon to the file; after a failure it is still ours to
        // dispose of.
        if (ResError() != noErr) {
            DisposeHandle(icon);
            continue;
        }
        added.push_back(icon);
    }
    const ResourceCount icons = Count1Resources(icon_type);
    // Runs backwards because removing a resource shifts the later indexes down: taking out number
    // 4 of 5 leaves 1 to 3 in place.
    for (ResourceIndex i = icons; i >= 1; --i) {
        Handle icon = Get1IndResource(icon_type, i);
        if (!icon) continue;
        ResID id;
        ResType type;
        Str255 name{0};
        GetResInfo(icon, &id, &type, name);
        if (library_resource_exists(record, id)) {
            // An icon added above is still marked changed here, and ReleaseResource leaves changed
            // resources alone, so the update can write it.
            ReleaseResource(icon);
            continue;
        }
        // RemoveResource takes the icon out of the map without freeing its memory, so the handle
        // is disposed of separately.
        RemoveResource(icon);
        DisposeHandle(icon);
    }
    // A library a first start has just copied gets its icons written over its first frame.
    UpdateResFileUnlessFresh(CurResFile());
    // Written, they are the file's to load again when asked for; unwritten, they stay its
    // changes for the next update.
    for (Handle icon : added) ReleaseResource(icon);
}
