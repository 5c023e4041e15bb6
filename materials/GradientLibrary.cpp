/*
 * Keeps one gradient library file open and moves gradients between it and the current record.
 * Reading goes from read_ramp_copy, which gives a checked copy detached from the file, through
 * load_ramp to the current gradient, and set_ramp by name then tells the palettes and records the
 * change. Saving and capturing both end in store_ramp, which writes the record and its icon under
 * one id before it drops an older gradient of the same name. Icons are drawn by making each
 * gradient current for a moment, so that work is done under a KeptRampState. Handles have one
 * owner at a time: a successful set_ramp takes the one it is given, and after a failure the caller
 * disposes of it.
 */
#include "materials/GradientLibrary.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/library/ComputedBrushControls.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "editing/selection/SelectionState.h"
#include "materials/GradSelector.h"
#include "materials/Gradient.h"
#include "materials/GradientControls.h"
#include "materials/GradientScripts.h"
#include "materials/GradientState.h"
#include "materials/LibraryKinds.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

// The services may be null, so each use tests them. The reference, name and path below describe
// the same open file and are changed together; kResFileNotOpened means that no library is open.
const GradientLibraryServices* gServices = nullptr;
short gLibrary = kResFileNotOpened;
Str63 gFileName = {0};
std::string gPath;

bool same(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// Cuts a Pascal string to at most the given number of bytes; the target must have room for one
// more, the length byte.
void copy_name(unsigned char* to, ConstStr255Param from, UInt8 most) {
    to[0] = std::min<UInt8>(from[0], most);
    std::memcpy(to + 1, from + 1, to[0]);
}

std::string display_of(ConstStr255Param key) {
    const std::string text(reinterpret_cast<const char*>(key + 1), key[0]);
    const LibraryServices& s = library_services();
    return s.display_name ? s.display_name(text) : text;
}

// Without a service the answer is 2, which the callers take as a refusal, so nothing is replaced
// unasked.
short caution(short alert) { return gServices && gServices->caution_alert ? gServices->caution_alert(alert) : 2; }
void stop(short alert) {
    if (gServices && gServices->stop_alert) gServices->stop_alert(alert);
}

// A handle's bytes in a new handle; null without memory.
Handle duplicate(Handle h) { return duplicate_handle(h); }
short free_id(short first) { return free_library_id(kGradientResourceType, kGradientIconType, first); }
bool indexed_info(OSType type, ResourceIndex i, ResID& id, Str255 name) { return indexed_resource_info(type, i, id, name); }

// Tells the palettes about a gradient made current.
void show_current() {
    // Without a current record the order is shown as 0.
    const RampRecord* r = global_ramp && *global_ramp ? reinterpret_cast<const RampRecord*>(*global_ramp) : nullptr;
    update_grad_name();
    update_short_dispatcher(kRampOrderCategory, r ? r->order : 0, false);
    update_short_dispatcher(kRampTypeCategory, ramp_type_index, false);
    update_void_dispatcher(kGradSquareCategory, false);
    update_void_dispatcher(kRampStripCategory, false);
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    update_void_dispatcher(kFillSourcePreviewCategory, false);
    grad_angle_update_proc(false);
}

}  // namespace

void install_gradient_library_services(const GradientLibraryServices* services) { gServices = services; }

short GetRampRsrcid() { return gLibrary; }
ConstStringPtr GetRampFileName() { return gFileName; }
const std::string& GetRampFilePath() { return gPath; }

bool open_ramp_file(const std::string& path) {
    const short previous = gLibrary;
    // The new file is opened before the old one is closed, so a failure leaves the previous
    // library in use.
    const short file = open_library_rsrc_file(path, kGradLibraryNotOpenedAlert);
    if (file == kResFileNotOpened) return false;
    gLibrary = kResFileNotOpened;
    // Opening the library already in use can give the same reference, which must then stay open; a
    // file that is_global_rsrcid claims is not closed here either. gLibrary is empty meanwhile, so
    // nothing called by the close finds a reference that is going away.
    if (previous != kResFileNotOpened && previous != file && !is_global_rsrcid(previous)) close_library_rsrc_file(previous);
    gLibrary = file;
    gPath = path;
    library_file_name(path, gFileName);
    return true;
}

void close_ramp_file() {
    const short file = gLibrary;
    gLibrary = kResFileNotOpened;
    if (file != kResFileNotOpened && !is_global_rsrcid(file)) close_library_rsrc_file(file);
    gFileName[0] = 0;
    gPath.clear();
}

bool ramp_library_default_proc() {
    const std::string path = gServices && gServices->default_library ? gServices->default_library(true) : "";
    const bool opened = !path.empty() && open_ramp_file(path);
    if (opened && gServices && gServices->remember_library) gServices->remember_library("");
    // The selector is refreshed after a failure too; a library that was open before is then still
    // the one shown.
    update_grad_selector();
    return opened;
}

std::vector<std::string> ramp_icon_names() {
    std::vector<std::string> out;
    if (gLibrary == kResFileNotOpened) return out;
    InLibraryFile in(gLibrary, false);
    // The names come from the icons, so a gradient stored without an icon is not listed. Resource
    // indices start at 1.
    const ResourceCount n = Count1Resources(kGradientIconType);
    for (ResourceIndex i = 1; i <= n; ++i) {
        ResID id;
        Str255 name{0};
        if (indexed_info(kGradientIconType, i, id, name))
            out.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    return out;
}

namespace {

// The resource's data detached from the file and checked; null when it cannot be loaded or
// fails the check (the resource is let go either way).
Handle detach_checked(Handle r) {
    if (!r) return nullptr;
    // GetResourceSizeOnDisk can give -1 on an error, so the size is held at 0 or more before 64K
    // is added.
    RIP_memory_prep(0x10000 + UInt64(std::max(0L, GetResourceSizeOnDisk(r))));
    SetResLoad(true);
    // The handle may have been found with loading off and still be empty, so the data is loaded
    // explicitly and the master pointer tested.
    LoadResource(r);
    SetResLoad(false);
    if (!*r) {
        ReleaseResource(r);
        return nullptr;
    }
    // From here the handle no longer belongs to the file: it is freed with DisposeHandle, not
    // ReleaseResource, and survives the library's closing.
    DetachResource(r);
    if (ramp_record_valid(r)) return r;
    DisposeHandle(r);
    return nullptr;
}

}  // namespace

// The caller owns the copy. Null covers no library, an empty name, a name not found and a record
// that fails its check.
Handle read_ramp_copy(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name || !name[0]) return nullptr;
    InLibraryFile in(gLibrary, false);
    return detach_checked(Get1NamedResource(kGradientResourceType, name));
}

// Tests the name only: a damaged record counts as present although load_ramp would refuse it.
bool library_has_ramp(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name) return false;
    InLibraryFile in(gLibrary, false);
    Handle r = Get1NamedResource(kGradientResourceType, name);
    if (r) ReleaseResource(r);
    return r != nullptr;
}

bool load_ramp(ConstStr255Param name) {
    Handle h = read_ramp_copy(name);
    if (!h) return false;
    // On success the handle belongs to the current gradient and must not be disposed of here.
    if (set_ramp(h, name)) return true;
    DisposeHandle(h);
    return false;
}

bool set_ramp(ConstStr255Param name) {
    if (!load_ramp(name)) return false;
    // Set before show_current, which sends this value to the palettes.
    fill_with = kFillWithGradient;
    show_current();
    set_up_new_brushes();
    rec_gradation_change(gFileName, global_ramp_name);
    return true;
}

void update_grad_name() {
    const std::string shown = display_of(global_ramp_name);
    Str255 text;
    text[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::memcpy(text + 1, shown.data(), text[0]);
    update_text_dispatcher(kGradNameCategory, text, false);
}

// Works on duplicates, so the caller keeps its handle whatever the result. Without a file given,
// the open library is used.
bool store_ramp(Handle record, ConstStr255Param name, short first_id, short file) {
    if (file == kResFileNotOpened) file = gLibrary;
    if (file == kResFileNotOpened || !name || !name[0] || !ramp_record_valid(record)) return false;
    Handle copy = duplicate(record);
    if (!copy) return false;
    Handle icon = nullptr;
    {
        // set_ramp takes over the handle it accepts, so the icon is drawn from a second duplicate.
        // The inner block ends the KeptRampState before the library file is touched. A failed icon
        // does not stop the store.
        Handle drawn = duplicate(record);
        const KeptRampState kept;
        if (drawn && set_ramp(drawn, name))
            icon = make_ramp_icon();
        else if (drawn)
            DisposeHandle(drawn);
    }
    InLibraryFile in(file, false);
    const short id = free_id(first_id);
    // Looked up before the new record is added under the same name, since afterwards the search
    // could find the new one. An id of 0 means that none is free and ends in the failure branch.
    Handle old = id ? Get1NamedResource(kGradientResourceType, name) : nullptr;
    ResID old_id = 0;
    if (old) {
        ResType type;
        Str255 n;
        GetResInfo(old, &old_id, &type, n);
    }
    bool written = false;
    if (id) {
        AddResource(copy, kGradientResourceType, id, name);
        if (ResError() == noErr) {
            WriteResource(copy);
            written = ResError() == noErr;
            // The handle must leave the resource map before it is disposed of below.
            if (!written) RemoveResource(copy);
        }
    }
    if (!written) {
        DisposeHandle(copy);
        if (icon) DisposeHandle(icon);
        if (old) ReleaseResource(old);
        return false;
    }
    ReleaseResource(copy);
    if (icon) {
        // The icon takes its gradient's id, which is how the two are paired. If it cannot be
        // added, the gradient stays stored without one.
        AddResource(icon, kGradientIconType, id, name);
        if (ResError() == noErr) {
            WriteResource(icon);
            ReleaseResource(icon);
        } else {
            DisposeHandle(icon);
        }
    }
    // The old gradient and its icon go only now that the new one is on disk.
    if (old) {
        RemoveResource(old);
        DisposeHandle(old);
        SetResLoad(true);
        // The old icon is found by the old gradient's id, read before that gradient was removed.
        if (Handle old_icon = Get1Resource(kGradientIconType, old_id)) {
            RemoveResource(old_icon);
            DisposeHandle(old_icon);
        }
        SetResLoad(false);
    }
    // WriteResource wrote only the data; this brings the file's resource map up to date with the
    // additions and removals.
    UpdateResFile(file);
    ramp_changed = true;
    return true;
}

void save_grad_btn() {
    if (!global_ramp || !gServices || !gServices->ask_name) return;
    const std::string shown = display_of(global_ramp_name);
    Str255 offered, name;
    offered[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::memcpy(offered + 1, shown.data(), offered[0]);
    std::memcpy(name, offered, size_t(offered[0]) + 1);
    if (gServices->ask_name(name) <= 0) return;
    // The user sees the display name, but the library is keyed by the stored one. A name left
    // unchanged is therefore turned back into the stored key, so that the save replaces that
    // gradient instead of adding a second under its display name.
    if (same(name, offered)) copy_name(name, global_ramp_name, 63);
    if (library_has_ramp(name) && caution(kGradReplaceAlert) == 2) return;
    if (!store_ramp(global_ramp, name)) {
        stop(kGradLibraryNotOpenedAlert);
        return;
    }
    copy_name(global_ramp_name, name, 63);
    build_ramp_icons();
    update_grad_selector();
    // Comes last, because the new entry must have its icon and be in the selector before it can be
    // gone to.
    goto_ramp_by_name(name);
}

// In playback the name is the caller's and replaces an existing gradient without a question;
// otherwise it is asked for and written back through the parameter.
bool capture_ramp(unsigned char* name) {
    const RampRecord* was = global_ramp && *global_ramp ? reinterpret_cast<const RampRecord*>(*global_ramp) : nullptr;
    // A copy by value, since the record's handle may move during the allocations below.
    const RampRecord keep = was ? *was : RampRecord{};
    canvas* doc = nullptr;
    Rect r{0, 0, 0, 0};
    // A rectangle without pixels would give a gradient of no colours.
    if (gLibrary == kResFileNotOpened || !capture_rectangle(doc, r)) return false;
    const SInt32 width = SInt32(r.right) - r.left, height = SInt32(r.bottom) - r.top;
    // The longer side gives the colours: 200 x 10 pixels give 200 from the top row, 10 x 200 give
    // 200 from the left column. A square counts as a column.
    const bool row = width > height;
    const SInt32 count = row ? width : height;
    if (!full_playback) {
        Str255 offered{0};
        GetIndString(offered, 1, kCapturedNameIndex);
        if (!gServices || !gServices->ask_name || gServices->ask_name(offered) <= 0) return false;
        copy_name(name, offered, 255);
    }
    if (!name || !name[0] || name[0] > 31) return false;
    if (library_has_ramp(name) && !full_playback && caution(kGradReplaceAlert) == 2) return false;
    Handle h = NewHandleClear(Size(sizeof(RampRecord)) + 4 * Size(count));
    if (!h) {
        stop(11);
        return false;
    }
    auto* fresh = reinterpret_cast<RampRecord*>(*h);
    // The look of the current gradient is carried over; only the colours come from the document.
    fresh->kind = kRampCapturedList;
    fresh->count = SInt16(count);
    fresh->type = keep.type;
    fresh->order = keep.order;
    fresh->angle = keep.angle;
    fresh->spirality = keep.spirality;
    // The colour list follows the header directly, which is why the handle was sized as header
    // plus 4 bytes a colour.
    auto* colours = reinterpret_cast<UInt32*>(fresh + 1);
    if (row)
        RIP_pb_get(doc->pd, r.top, r.left, SInt16(count), colours);
    else
        RIP_pb_get_column(doc->pd, r.top, r.left, SInt16(count), colours);
    // Drops the top byte, so that the list holds plain 0x00RRGGBB.
    for (SInt32 i = 0; i < count; ++i) colours[i] &= 0x00FFFFFF;
    if (!store_ramp(h, name)) {
        DisposeHandle(h);
        stop(kGradLibraryNotOpenedAlert);
        return false;
    }
    // store_ramp worked on copies, so this handle can now become the current gradient. If it is
    // refused, the capture still counts, as the gradient is already in the library.
    if (!set_ramp(h, name)) DisposeHandle(h);
    return true;
}

void do_capture_ramp() {
    Str255 name{0};
    if (!capture_ramp(name)) return;
    build_ramp_icons();
    update_grad_selector();
    goto_ramp_by_name(name);
    rec_capture_gradation(name);
}

// Draws the gradient that is current, so callers set it first; the caller owns the icon.
// ramp_changed is raised before the drawing so that samples of the gradient before it are not
// used.
Handle make_ramp_icon() {
    Handle big = NewPictureBlock(64, 64);
    if (!big) return nullptr;
    ramp_changed = true;
    compute_grad_square(big, nullptr, 2, false);
    Handle icon = shrink_picture_square(big, kGradientIconSide);
    DisposeHandle(big);
    return icon;
}

void build_ramp_icons() {
    if (gLibrary == kResFileNotOpened) return;
    // Declared before the file guard and so destroyed after it: the library file is left first,
    // then the kept gradient's guard ends.
    const KeptRampState kept;
    InLibraryFile in(gLibrary, false);
    rebuild_library_icons(
        kGradientResourceType, kGradientIconType,
        [](SInt16 id, ConstStr255Param name, void*) -> Handle {
            // A record that cannot be loaded, checked or made current gives a null icon. Once
            // set_ramp has accepted it, the handle is no longer this callback's to free.
            Handle record = detach_checked(Get1Resource(kGradientResourceType, id));
            if (!record) return nullptr;
            if (!set_ramp(record, name)) {
                DisposeHandle(record);
                return nullptr;
            }
            return make_ramp_icon();
        },
        nullptr);
}
