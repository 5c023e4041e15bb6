/*
 * Keeps one weave library, a resource file, open and moves weaves between its fixed-layout records
 * and weaving objects. Picking a weave reads its record by name, makes it the current weave and
 * tells the palettes; saving writes the current weave back, rebuilds the icons and selects it
 * again. The open file's number, name and path are shared state that is set and cleared together.
 * Dialogs, alerts and settings are reached through a table of services, in which a missing entry
 * is skipped or replaced by a default.
 */
#include "materials/WeaveLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "materials/LibraryKinds.h"
#include "materials/WeaveBodies.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

// Borrowed, not copied: the table must outlive its use here.
const WeaveLibraryServices* gServices = nullptr;
// kResFileNotOpened means no library; gFileName and gPath are then empty.
short gLibrary = kResFileNotOpened;
Str63 gFileName = {0};
std::string gPath;

// Offsets of the 'WEAV' record.
constexpr long kThreadingAt = 12, kWarpColourAt = 1036, kTreadlingAt = 2060, kWeftColourAt = 3084,
               kShaftsAt = 4108, kTreadlesAt = 4110, kTieUpAt = 4112, kBackgroundAt = 5136,
               kAlphabetAt = 5140, kColourTableAt = 5396;

// Copies the bytes in the machine's own order, so the address needs no alignment.
SInt16 get16(const UInt8* d, long at) {
    SInt16 v;
    std::memcpy(&v, d + at, 2);
    return v;
}
void put16(UInt8* d, long at, SInt16 v) { std::memcpy(d + at, &v, 2); }

// A C string that ends inside its slot.
bool slot_text(const UInt8* d, long at, long slot, std::string& out) {
    const void* end = std::memchr(d + at, 0, size_t(slot));
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(d + at), size_t(static_cast<const UInt8*>(end) - (d + at)));
    return true;
}
bool put_text(UInt8* d, long at, long slot, const std::string& text) {
    // The text must be shorter than its slot: no terminator is copied, and the zeros already in
    // the record end it. A NUL inside the text is refused because reading would stop there.
    if (long(text.size()) >= slot || text.find('\0') != std::string::npos) return false;
    std::memcpy(d + at, text.data(), text.size());
    return true;
}

bool same(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

void stop(short alert) {
    if (gServices && gServices->stop_alert) gServices->stop_alert(alert);
}

// The record of that resource, detached and loaded, or null.
Handle detached(Handle r) {
    if (!r) return nullptr;
    SetResLoad(true);
    LoadResource(r);
    if (!*r) {
        ReleaseResource(r);
        return nullptr;
    }
    // From here the handle no longer belongs to the resource file, so it is freed with
    // DisposeHandle and survives the closing of the file.
    DetachResource(r);
    return r;
}

// Consumes the handle whether or not the record is good. The weave returned belongs to the caller.
weaving* weaving_of(Handle h, ConstStr255Param name) {
    if (!h) return nullptr;
    weaving* w = new_weaving(name);
    const bool ok = w && weave_from_record(*h, GetHandleSize(h), w);
    DisposeHandle(h);
    if (!ok) {
        dispose_weaving(w);
        return nullptr;
    }
    return w;
}

void show_current() {
    update_void_dispatcher(kCurrentWeaveCategory, false);
    update_void_dispatcher(kWeaveMenuUpdateCategory, false);
}

// A 30 x 30 icon of the current weave.
Handle make_weaving_icon() {
    // Drawn at 64 x 64 and then shrunk. The pixels start 8 bytes into the block. The caller owns
    // the icon.
    Handle big = NewPictureBlock(64, 64);
    if (!big) return nullptr;
    render_current_weave(reinterpret_cast<UInt32*>(*big + 8), 64, 64);
    Handle icon = shrink_picture_square(big, 30);
    DisposeHandle(big);
    return icon;
}

}  // namespace

bool weave_from_record(const void* data, long size, weaving* w) {
    // A longer record is accepted and its extra bytes are ignored.
    if (!data || !w || size < kWeaveRecordSize) return false;
    const auto* d = static_cast<const UInt8*>(data);
    std::string threading, warp, treadling, weft, alphabet;
    if (!slot_text(d, kThreadingAt, kWeaveTextSlot, threading) || !slot_text(d, kWarpColourAt, kWeaveTextSlot, warp) ||
        !slot_text(d, kTreadlingAt, kWeaveTextSlot, treadling) || !slot_text(d, kWeftColourAt, kWeaveTextSlot, weft) ||
        !slot_text(d, kAlphabetAt, 256, alphabet))
        return false;
    const SInt16 shafts = get16(d, kShaftsAt), treadles = get16(d, kTreadlesAt);
    // Every check comes before the first write to w, so a refused record leaves the weave as it
    // was.
    if (shafts < 1 || shafts > kWeaveTieUp || treadles < 1 || treadles > kWeaveTieUp) return false;
    const SInt16 type = get16(d, 0);
    SInt16 sizes[4];
    for (int i = 0; i < 4; ++i) {
        sizes[i] = get16(d, 4 + 2 * i);
        if (sizes[i] < 0 || sizes[i] > 255) return false;
    }
    w->fibre_type = type;
    w->spare_setting = get16(d, 2);
    w->warp_thickness = sizes[0];
    w->warp_gap = sizes[1];
    w->weft_thickness = sizes[2];
    w->weft_gap = sizes[3];
    w->threading_text = threading;
    w->warp_colour_text = warp;
    w->treadling_text = treadling;
    w->weft_colour_text = weft;
    w->shafts = shafts;
    w->treadles = treadles;
    std::memcpy(w->tieup, d + kTieUpAt, sizeof w->tieup);
    std::memcpy(&w->background, d + kBackgroundAt, 4);
    // The alphabet is copied without its terminator, so the zeros have to be there first.
    std::memset(w->colour_alphabet, 0, sizeof w->colour_alphabet);
    std::memcpy(w->colour_alphabet, alphabet.data(), alphabet.size());
    std::memcpy(w->colour_table, d + kColourTableAt, sizeof w->colour_table);
    // Runs after all the fields read from the record are in place; the weave then counts as
    // unmodified because it matches its record.
    derive_weaving(w);
    w->modified = false;
    return true;
}

bool weave_to_record(const weaving* w, std::vector<UInt8>& out) {
    if (!w) return false;
    // The zero fill ends each text slot and gives unused bytes a fixed value. When a text does not
    // fit, out is left half filled and must not be used.
    out.assign(size_t(kWeaveRecordSize), 0);
    UInt8* d = out.data();
    put16(d, 0, w->fibre_type);
    put16(d, 2, w->spare_setting);
    put16(d, 4, w->warp_thickness);
    put16(d, 6, w->warp_gap);
    put16(d, 8, w->weft_thickness);
    put16(d, 10, w->weft_gap);
    if (!put_text(d, kThreadingAt, kWeaveTextSlot, w->threading_text) ||
        !put_text(d, kWarpColourAt, kWeaveTextSlot, w->warp_colour_text) ||
        !put_text(d, kTreadlingAt, kWeaveTextSlot, w->treadling_text) ||
        !put_text(d, kWeftColourAt, kWeaveTextSlot, w->weft_colour_text))
        return false;
    // Clamped to the range that weave_from_record accepts.
    put16(d, kShaftsAt, std::clamp<SInt16>(w->shafts, 1, kWeaveTieUp));
    put16(d, kTreadlesAt, std::clamp<SInt16>(w->treadles, 1, kWeaveTieUp));
    std::memcpy(d + kTieUpAt, w->tieup, sizeof w->tieup);
    std::memcpy(d + kBackgroundAt, &w->background, 4);
    // Copying 255 of the slot's 256 bytes leaves the last one zero, so the slot always has the
    // terminator that reading demands.
    std::memcpy(d + kAlphabetAt, w->colour_alphabet, 255);
    std::memcpy(d + kColourTableAt, w->colour_table, sizeof w->colour_table);
    return true;
}

void install_weave_library_services(const WeaveLibraryServices* services) { gServices = services; }
const WeaveLibraryServices* weave_library_services() { return gServices; }

short GetWeavingRsrcid() { return gLibrary; }
ConstStringPtr GetWeavingFileName() { return gFileName; }
const std::string& GetWeavingFilePath() { return gPath; }

bool open_weaving_file(const std::string& path) {
    const short previous = gLibrary;
    // The new file is opened before the old one is closed, so a failure leaves the present library
    // in use.
    const short file = open_library_rsrc_file(path, kWeaveLibraryNotOpenedAlert);
    if (file == kResFileNotOpened) return false;
    // Opening the same file again may return the same number, and closing that would close the new
    // library. A global file is not closed from here.
    if (previous != kResFileNotOpened && previous != file && !is_global_rsrcid(previous)) close_library_rsrc_file(previous);
    gLibrary = file;
    gPath = path;
    library_file_name(path, gFileName);
    return true;
}

void close_weaving_file() {
    const short file = gLibrary;
    // Cleared before the file is closed, so nothing called meanwhile finds a number that is going
    // away.
    gLibrary = kResFileNotOpened;
    if (file != kResFileNotOpened && !is_global_rsrcid(file)) close_library_rsrc_file(file);
    gFileName[0] = 0;
    gPath.clear();
}

bool weaving_library_default_proc() {
    const std::string path = gServices && gServices->default_library ? gServices->default_library(true) : "";
    const bool opened = !path.empty() && open_weaving_file(path);
    if (opened && gServices && gServices->remember_library) gServices->remember_library("");
    if (opened) build_weaving_icons();
    // Runs after a failure too, while the icons are rebuilt only for a library that did open.
    update_weave_selector();
    return opened;
}

weaving* open_weaving(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name || !name[0]) return nullptr;
    InLibraryFile in(gLibrary, false);
    // Looks in the library file alone, not in other open resource files. The caller owns the
    // weave.
    return weaving_of(detached(Get1NamedResource(kWeaveResourceType, name)), name);
}

bool set_weaving(ConstStr255Param name, bool picked) {
    weaving* w = open_weaving(name);
    // A weave that cannot be loaded leaves the one before current.
    if (!w) return false;
    // Read before the new weave takes over; the first weave of a session therefore leaves the fill
    // source alone.
    const bool had_weave = global_weaving != nullptr;
    std::memcpy(global_weaving_name, name, size_t(std::min<UInt8>(name[0], 63)) + 1);
    // The copy brought the original length byte along: of an 80-character name 63 characters were
    // copied, so the length has to be set to 63.
    global_weaving_name[0] = std::min<UInt8>(name[0], 63);
    set_global_weaving(w);
    // A weave picked after another makes the weave the fill source.
    if (had_weave && picked) {
        fill_with = kFillWithWeave;
        update_short_dispatcher(kFillWithSourceCategory, fill_with, false);
        update_void_dispatcher(kFillPreviewCategory, false);
    }
    show_current();
    rec_weaving_change(gFileName, global_weaving_name);
    return true;
}

// Replaces the name in place by the key of its string list entry, with the numbers padded by
// zeros, so entry 7 ends in "i=007>". The buffer needs room for 32 bytes.
bool is_legacy_weaving(unsigned char* name) {
    if (!name || !name[0]) return false;
    for (short i = 1; i < 256; ++i) {
        Str255 item{0};
        GetIndString(item, kLegacyWeaveNames, i);
        // GetIndString gives an empty string past the end of the list, which ends the search.
        if (!item[0]) break;
        if (!same(item, name)) continue;
        char key[32];
        std::snprintf(key, sizeof key, "<str t=%05hd i=%03hd>", kLegacyWeaveNames, i);
        name[0] = UInt8(std::strlen(key));
        std::memcpy(name + 1, key, name[0]);
        return true;
    }
    return false;
}

// Adds the record under a new id without looking for one of the same name; store_weaving deals
// with the older one.
bool add_weave_record(short file, ConstStr255Param name, const std::vector<UInt8>& record) {
    if (file == kResFileNotOpened || !name || !name[0]) return false;
    Handle h = NewHandle(Size(record.size()));
    if (!h) {
        stop(kWeaveMemoryAlert);
        return false;
    }
    std::memcpy(*h, record.data(), record.size());
    InLibraryFile in(file, false);
    // Asks with both types because a weave and its icon are to share an id; 0 means none was
    // found.
    const short id = free_library_id(kWeaveResourceType, kWeaveIconType, kFirstSavedWeaveId);
    if (!id) {
        DisposeHandle(h);
        return false;
    }
    AddResource(h, kWeaveResourceType, id, name);
    if (ResError() != noErr) {
        // The handle is still ours when AddResource fails. Once it succeeds, the file owns it and
        // ReleaseResource is the way to let go.
        DisposeHandle(h);
        return false;
    }
    WriteResource(h);
    bool written = ResError() == noErr;
    ReleaseResource(h);
    UpdateResFile(file);
    // Counts as written only if both the resource and the file's map went out without error.
    written = written && ResError() == noErr;
    // Not written, the weave is not in the library: the user is told where it was to go.
    if (!written && gServices && gServices->not_kept) {
        const std::string path = GetResFilePath(file);
        gServices->not_kept(path.substr(0, path.rfind('/')));
    }
    return written;
}

bool store_weaving(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !global_weaving || !name || !name[0] || name[0] > 31) return false;
    std::vector<UInt8> record;
    if (!weave_to_record(global_weaving, record)) return false;
    {
        // The inner scope ends the use of the file before the icon rebuild enters it again.
        InLibraryFile in(gLibrary, false);
        // Fetched before the new record is added: afterwards two resources bear the name and a
        // lookup could find either.
        Handle old = Get1NamedResource(kWeaveResourceType, name);
        if (!add_weave_record(gLibrary, name, record)) return false;
        // The old weave goes only once the new one is in.
        if (old) {
            // RemoveResource takes it out of the map but leaves the memory, which then has to be
            // disposed of as a plain handle.
            RemoveResource(old);
            DisposeHandle(old);
        }
        UpdateResFile(gLibrary);
    }
    global_weaving->modified = false;
    build_weaving_icons();
    update_weave_selector();
    // The icon rebuild has changed the current weave, so the saved one is selected again.
    goto_weaving_by_key(name);
    return true;
}

void save_weaving_btn() {
    if (!global_weaving || !gServices || !gServices->ask_name) return;
    Str255 name{0};
    const std::string key(reinterpret_cast<const char*>(global_weaving_name + 1), global_weaving_name[0]);
    const std::string shown = gServices->display_name ? gServices->display_name(key) : key;
    // A display name over 31 bytes is cut for the dialog. It then no longer equals the full name
    // below, so accepting it saves under the cut name and not the key.
    name[0] = UInt8(std::min<size_t>(shown.size(), 31));
    std::memcpy(name + 1, shown.data(), name[0]);
    if (gServices->ask_name(name) != 1 || !name[0]) return;
    // An unchanged display name keeps the key it stands for.
    if (name[0] == shown.size() && std::memcmp(name + 1, shown.data(), shown.size()) == 0 && !key.empty()) {
        name[0] = UInt8(std::min<size_t>(key.size(), 63));
        std::memcpy(name + 1, key.data(), name[0]);
    }
    {
        InLibraryFile in(gLibrary, false);
        Handle old = Get1NamedResource(kWeaveResourceType, name);
        if (old) {
            ReleaseResource(old);
            // Without a caution alert the answer is 2, which stops the save, so a weave is never
            // replaced unasked.
            const short answer = gServices->caution_alert ? gServices->caution_alert(kWeaveReplaceAlert) : 2;
            if (answer == 2) return;
        }
    }
    store_weaving(name);
}

void build_weaving_icons() {
    if (gLibrary == kResFileNotOpened) return;
    {
        InLibraryFile in(gLibrary, false);
        rebuild_library_icons(
            kWeaveResourceType, kWeaveIconType,
            [](SInt16 id, ConstStr255Param name, void*) -> Handle {
                weaving* w = weaving_of(detached(Get1Resource(kWeaveResourceType, id)), name);
                if (!w) return nullptr;
                // Rendering works on the current weave, so each weave is made current in turn.
                // Afterwards the last one drawn is still current, and callers that need another
                // must select it.
                set_global_weaving(w);
                std::memcpy(global_weaving_name, name, size_t(std::min<UInt8>(name[0], 63)) + 1);
                return make_weaving_icon();
            },
            nullptr);
    }
}

// Lists the names of the icons, not of the weave records, so a weave whose icon could not be made
// does not appear.
std::vector<std::string> weaving_icon_names() {
    std::vector<std::string> out;
    if (gLibrary == kResFileNotOpened) return out;
    InLibraryFile in(gLibrary, false);
    const ResourceCount n = Count1Resources(kWeaveIconType);
    // Resource indexes start at 1. An entry whose information cannot be read is skipped.
    for (ResourceIndex i = 1; i <= n; ++i) {
        ResID id;
        Str255 name{0};
        if (indexed_resource_info(kWeaveIconType, i, id, name))
            out.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    return out;
}
