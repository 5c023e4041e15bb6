/*
 * Copies, renames and deletes single named items in resource-file libraries and script files, and
 * copies and renames them in portfolio containers. The resource helpers act on the current file
 * through the one-file Get1 calls, so copy_item, delete_item and change_item_name first select the
 * file with an InLibraryFile guard. A resource copy reads everything into memory from the source,
 * adds the new record, removes the old one of that name and then writes the companions. A script
 * copy streams bytes from a reading channel to a writing one, and a portfolio copy recurses
 * through groups and writes each item record after the parts it points to. Successful changes end
 * with UpdateResFile, sync_script_file_header or FSFlushFork on the changed file.
 */
#include "materials/LibraryItems.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "brushes/library/BrushLooks.h"
#include "materials/LibraryKinds.h"
#include "materials/PortfolioFile.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// The parameter is an array of five characters, four plus the closing null, so a literal of any
// other length does not compile.
constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }
// The settings file's default gradient: (1, 339).
constexpr short kGeneralStrings = 1, kDefaultGradientName = 339;


// A copy in memory of a record of the current file, by name or id; null when missing.
Handle copy_of(OSType type, ConstStr255Param name, short id, bool by_name) {
    // With loading off the lookup finds the map entry without reading its data, so an empty master
    // pointer below means the data was not yet in memory. The setting is global to the Resource
    // Manager, hence the switch back straight after.
    SetResLoad(false);
    Handle h = by_name ? Get1NamedResource(type, name) : Get1Resource(type, id);
    SetResLoad(true);
    if (!h) return nullptr;
    // Data that was in memory before may be in use elsewhere, so only what this function loads
    // itself is released at the end.
    const bool was_loaded = *h != nullptr;
    if (!was_loaded) LoadResource(h);
    Handle copy = *h ? h : nullptr;
    // HandToHand puts a new handle to a duplicate into copy, while h stays the resource. The
    // result belongs to no file, and the caller must dispose of it or hand it to add_written.
    if (copy && HandToHand(&copy) != noErr) copy = nullptr;
    if (!was_loaded) ReleaseResource(h);
    return copy;
}

// Writes found_id only on a hit, so a caller's starting value survives a miss.
bool exists(OSType type, ConstStr255Param name, short id, bool by_name, short* found_id = nullptr) {
    SetResLoad(false);
    Handle h = by_name ? Get1NamedResource(type, name) : Get1Resource(type, id);
    SetResLoad(true);
    if (!h) return false;
    if (found_id) {
        ResID rid;
        ResType t;
        Str255 n;
        GetResInfo(h, &rid, &t, n);
        *found_id = rid;
    }
    ReleaseResource(h);
    return true;
}

// Adds a copy to the current file and writes it; the copy is the file's after success and
// freed either way.
bool add_written(Handle copy, OSType type, short id, ConstStr255Param name) {
    // A null copy is accepted and reported as failure. Any other handle is taken over whatever the
    // result, so the caller must not use or dispose of it afterwards.
    if (!copy) return false;
    AddResource(copy, type, id, name ? name : reinterpret_cast<const unsigned char*>("\0"));
    if (ResError() != noErr) {
        DisposeHandle(copy);
        return false;
    }
    return WriteAndDetachResource(copy) == noErr ? (DisposeHandle(copy), true)
                                                 : (DisposeHandle(copy), false);
}

// Removes a record of the current file; true when it is gone (or was never there).
bool remove_record(OSType type, ConstStr255Param name, short id, bool by_name) {
    SetResLoad(false);
    Handle h = by_name ? Get1NamedResource(type, name) : Get1Resource(type, id);
    SetResLoad(true);
    if (!h) return true;
    // After a successful RemoveResource the handle is ordinary memory and needs DisposeHandle. If
    // the removal fails it is still a resource, and ReleaseResource is the right call.
    RemoveResource(h);
    if (ResError() != noErr) {
        ReleaseResource(h);
        return false;
    }
    DisposeHandle(h);
    return true;
}

// The ids id+1, id+2, ... that hold a record of the type, up to the first missing one.
std::vector<short> continuation(OSType type, short id) {
    std::vector<short> ids;
    // The counter is an int, so it can pass 32767 and end the loop instead of wrapping. For id 5
    // with records 6, 7 and 9 the result is 6 and 7; the gap at 8 ends the run.
    for (int next = id + 1; next <= 32767 && exists(type, nullptr, short(next), false); ++next)
        ids.push_back(short(next));
    return ids;
}

// Zero means the kind has no continuation records; callers use the value directly as their
// condition.
OSType continuation_type(short kind) {
    return kind == kLooksLibrary ? T("BLKC") : kind == kScriptLibrary ? T("RECC") : 0;
}

// The item with its companions out of the current file, found by the item's id (the name may
// be another item's too while a copy replaces it).
bool remove_item_by_id(short kind, OSType type, short id, ConstStr255Param name) {
    // The item record goes first. If it cannot be removed, the companions are left alone and the
    // item stays complete.
    if (!remove_record(type, nullptr, id, false)) return false;
    bool ok = true;
    // Companions are matched by name, except a script's preview, which shares the script's id. A
    // companion that is not there counts as removed.
    switch (kind) {
        case kLooksLibrary:
            ok = remove_record(T("PIKT"), name, 0, true) && remove_record(T("PICT"), name, 0, true);
            break;
        case kLightingLibrary: ok = remove_record(T("LITP"), name, 0, true); break;
        case kWeaveLibrary: ok = remove_record(T("FSWI"), name, 0, true); break;
        case kGradientLibrary: ok = remove_record(T("FSRI"), name, 0, true); break;
        case kPaperLibrary: ok = remove_record(T("FSPI"), name, 0, true); break;
        case kScriptLibrary: ok = remove_record(T("SESP"), nullptr, id, false); break;
        default: break;
    }
    // The call stands before "&& ok" so that the remaining records are still removed after one of
    // them fails.
    if (const OSType more = continuation_type(kind))
        for (short c : continuation(more, id)) ok = remove_record(more, nullptr, c, false) && ok;
    return ok;
}

// Pascal strings keep their length in byte 0. Comparing the lengths first keeps memcmp inside both
// names; the comparison is exact, so case counts.
bool same_name(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// A script channel of our own over a file, for the copy.
struct Channel {
    // Allocated without throwing: c is null when memory is short, and sc_copy_item tests for that
    // before using either channel.
    std::unique_ptr<session_channel> c{new (std::nothrow) session_channel{}};
    bool allocated = false;
    bool counted = false;
    // Undoes just the steps whose flags were set, so sc_copy_item can return at any point. The use
    // count is dropped before the buffers are freed.
    ~Channel() {
        if (!c) return;
        if (counted && c->file) --c->file->use_count;
        if (allocated) script_session_free_buffers(c.get());
    }
};

}  // namespace

// Both types are counted because continuation records take the ids after their item's. With BLKS 4
// and BLKC 5 and 6, highest ends at 6 and the result is 7.
short high_water_mark(OSType first, OSType second) {
    int highest = first == T("BLKS") ? 0 : -1;
    // The caller's load setting is saved and put back, not simply turned on, and the scan reads
    // ids without loading any data.
    const Boolean loading = LMGetResLoad();
    SetResLoad(false);
    for (OSType t : {first, second}) {
        const ResourceCount n = Count1Resources(t);
        for (ResourceIndex i = 1; i <= n; ++i) {
            Handle h = Get1IndResource(t, i);
            if (!h) continue;
            ResID id;
            ResType type;
            Str255 name;
            GetResInfo(h, &id, &type, name);
            highest = std::max<int>(highest, id);
        }
    }
    SetResLoad(loading);
    // The sum is made as an int, so a highest id of 32767 does not wrap to a negative number; the
    // result is capped at 32767.
    return short(std::min(highest + 1, 32767));
}

bool copy_item(short source, short destination, short kind, OSType type, ConstStr255Param name) {
    if (source == destination || destination == kResFileNotOpened || source == kResFileNotOpened ||
        !name)
        return false;
    // Everything is read from the source first; a missing item copies nothing.
    Handle item = nullptr, picture = nullptr;
    short source_id = 0;
    std::vector<std::pair<short, Handle>> more;  // continuation records by source id
    Handle preview = nullptr;                    // a resource script's preview
    {
        // The guard lives only in this block, so the source is no longer selected when the
        // destination's guard is made below.
        InLibraryFile in(source, true);
        // The source id is needed as well as the name, since continuation records and a script's
        // preview are found by id.
        if (!exists(type, name, 0, true, &source_id)) return false;
        item = copy_of(type, name, 0, true);
        if (!item) return false;
        if (const OSType t = continuation_type(kind))
            for (short c : continuation(t, source_id)) more.emplace_back(c, copy_of(t, nullptr, c, false));
        switch (kind) {
            case kLooksLibrary:
                picture = copy_of(T("PIKT"), name, 0, true);
                // A look without a PIKT has its PICT converted, so the destination receives a PIKT
                // in either case. If the conversion fails, picture stays null and the look is
                // copied without one.
                if (!picture)
                    if (Handle pict = copy_of(T("PICT"), name, 0, true)) {
                        LookPicture pic;
                        if (PICT_to_PIKT(reinterpret_cast<PicHandle>(pict), pic)) {
                            const std::vector<UInt8> bytes = pikt_bytes(pic);
                            picture = NewHandle(Size(bytes.size()));
                            if (picture) std::memcpy(*picture, bytes.data(), bytes.size());
                        }
                        DisposeHandle(pict);
                    }
                break;
            case kLightingLibrary: picture = copy_of(T("LITP"), name, 0, true); break;
            case kWeaveLibrary: picture = copy_of(T("FSWI"), name, 0, true); break;
            case kGradientLibrary: picture = copy_of(T("FSRI"), name, 0, true); break;
            case kScriptLibrary: preview = copy_of(T("SESP"), nullptr, source_id, false); break;
            default: break;
        }
    }
    // The item handle is missing here on purpose: add_written takes it over, whether or not it
    // succeeds.
    auto free_all = [&] {
        for (auto& [id, h] : more)
            if (h) DisposeHandle(h);
        if (picture) DisposeHandle(picture);
        if (preview) DisposeHandle(preview);
    };
    InLibraryFile in(destination, true);
    short old_id = 0;
    // The old id must be noted before the new record is added. From then on two records carry the
    // same name, and only the id tells them apart.
    const bool replacing = exists(type, name, 0, true, &old_id);
    // Multi-record items need a free run of ids after their own, not just one free id, because
    // their continuation records are numbered upward from it.
    const bool multi = kind == kLooksLibrary || kind == kScriptLibrary;
    // Looks and scripts take ids above all their records; the others keep the old item's id.
    short target = multi ? (kind == kLooksLibrary ? high_water_mark(T("BLKS"), T("BLKC"))
                                                  : high_water_mark(T("RECS"), T("RECC")))
                         : Unique1ID(type);
    if (!add_written(item, type, target, name)) {
        free_all();
        return false;
    }
    // The new item is in the file: only now does the old one go.
    if (replacing) {
        if (!remove_item_by_id(kind, type, old_id, name)) {
            // The old item stays where it could not be removed; so does the copy, under its own id.
            free_all();
            UpdateResFile(destination);
            return false;
        }
        // A single-record item was added under a temporary free id and now takes over the old one.
        // If the old id was 12 and the temporary one 130, the record ends as 12. Should a step
        // fail, target stays 130 and companions written under target follow it.
        if (!multi) {
            // Loaded, so that writing it under the old id keeps its data.
            Handle added = Get1Resource(type, target);
            if (added && *added) {
                SetResInfo(added, old_id, name);
                if (ResError() == noErr) {
                    // WriteResource writes only a resource marked as changed, so the mark must
                    // come first.
                    ChangedResource(added);
                    WriteResource(added);
                    target = old_id;
                }
            }
            if (added) ReleaseResource(added);
        }
    }
    static const unsigned char kNoName[1] = {0};
    switch (kind) {
        case kLooksLibrary:
            // A look's picture is found by its name, so any unused id will do.
            if (picture) add_written(picture, T("PIKT"), UniqueID(T("PIKT")), name);
            // add_written has taken the handle; clearing the variable keeps free_all from
            // disposing of it a second time.
            picture = nullptr;
            break;
        case kScriptLibrary:
            // The preview is looked up by the script's id, so it must be stored under target.
            if (preview) add_written(preview, T("SESP"), target, name);
            preview = nullptr;
            break;
        case kGradientLibrary:
        case kWeaveLibrary:
        case kLightingLibrary:
            if (picture)
                add_written(picture,
                            kind == kGradientLibrary ? T("FSRI")
                            : kind == kWeaveLibrary  ? T("FSWI")
                                                     : T("LITP"),
                            target, name);
            picture = nullptr;
            break;
        default: break;
    }
    if (const OSType t = continuation_type(kind)) {
        // Records are renumbered to follow the new id. A script copied from id 12 with records 13
        // and 14 to target 40 gets them as 41 and 42.
        short next = target;
        for (auto& [id, h] : more) {
            ++next;
            if (h) add_written(h, t, next, kNoName);
            h = nullptr;
        }
    }
    free_all();
    UpdateResFile(destination);
    return true;
}

bool delete_item(short file, short kind, OSType type, ConstStr255Param name) {
    if (file == kResFileNotOpened || !name) return false;
    // The protected name matters only for gradients in the settings file itself; a gradient of
    // that name in another library can be deleted.
    if (kind == kGradientLibrary && library_services().settings_file &&
        file == library_services().settings_file()) {
        Str255 fixed{0};
        GetIndString(fixed, kGeneralStrings, kDefaultGradientName);
        // If the string list gives no name, fixed keeps length 0 and no gradient is protected.
        if (fixed[0] && same_name(fixed, name)) return false;
    }
    InLibraryFile in(file, true);
    short id = 0;
    if (!exists(type, name, 0, true, &id)) return true;
    const bool removed = remove_item_by_id(kind, type, id, name);
    UpdateResFile(file);
    // ResError here reports on UpdateResFile, so true needs both the removal and the update of the
    // file to have worked.
    return removed && ResError() == noErr;
}

// Works on the current file, so the caller must have selected it. Gives false when no record has
// the old name.
bool rename_resource(OSType type, ConstStr255Param old_name, ConstStr255Param new_name) {
    SetResLoad(false);
    Handle h = Get1NamedResource(type, old_name);
    SetResLoad(true);
    if (!h) return false;
    // The lookup ran with loading off, and WriteResource needs the data in memory, so it is loaded
    // explicitly.
    LoadResource(h);
    ResID id;
    ResType t;
    Str255 ignored;
    // SetResInfo sets id and name together; the present id is read so that it can be passed back
    // unchanged.
    GetResInfo(h, &id, &t, ignored);
    SetResInfo(h, id, new_name);
    bool ok = ResError() == noErr;
    if (ok) {
        ChangedResource(h);
        WriteResource(h);
        ok = ResError() == noErr;
    }
    ReleaseResource(h);
    return ok;
}

bool change_item_name(short file, short kind, OSType type, ConstStr255Param old_name,
                      ConstStr255Param new_name) {
    if (file == kResFileNotOpened || !old_name || !new_name || !new_name[0]) return false;
    InLibraryFile in(file, true);
    // Two items of one name could no longer be told apart.
    if (!same_name(old_name, new_name) && exists(type, new_name, 0, true)) return false;
    // The item record is renamed first and decides the result. If that fails, the companions keep
    // the name that still matches it.
    if (!rename_resource(type, old_name, new_name)) return false;
    std::vector<OSType> companions;
    switch (kind) {
        case kPaperLibrary: companions = {T("FSPI")}; break;
        case kLooksLibrary: companions = {T("PICT"), T("PIKT")}; break;
        case kLightingLibrary: companions = {T("LITP")}; break;
        case kWeaveLibrary: companions = {T("FSWI")}; break;
        case kGradientLibrary: companions = {T("FSRI")}; break;
        case kScriptLibrary: companions = {T("SESP")}; break;
        default: break;
    }
    // Results are not checked, because an item need not have every companion: a look may have a
    // PICT, a PIKT or neither.
    for (OSType t : companions) rename_resource(t, old_name, new_name);
    UpdateResFile(file);
    return true;
}

short sc_copy_item(scr_file* source, scr_file* destination, ConstStr255Param name) {
    if (!source || !destination || !name) return -1;
    const short from = lookup_named_script(source, name);
    // Failures after the lookup return -1 - from, which is negative even for index 0: index 0
    // gives -1 and index 3 gives -4. Copying a file onto itself is refused this way too.
    if (from < 0 || source == destination) return from < 0 ? from : short(-1 - from);
    // Both channels are locals that clean up after themselves, so the early returns below need no
    // release code.
    Channel reader, writer;
    if (!reader.c || !writer.c) return short(-1 - from);
    reader.allocated = script_session_allocate(reader.c.get(), source);
    if (!reader.allocated) return short(-1 - from);
    if (!script_session_playinit(source, reader.c.get(), from, nullptr)) return short(-1 - from);
    reader.counted = true;
    writer.allocated = script_session_allocate(writer.c.get(), destination);
    if (!writer.allocated) return short(-1 - from);
    writer.c->flags |= kChannelMayWrite;
    if (!script_session_recordinit(destination, writer.c.get())) return short(-1 - from);
    writer.counted = true;
    // Recording opened a new script in the destination; its slot is the handle on the copy until
    // it gets its name.
    const short made = writer.c->slot;
    // A negative size skips the loop and leaves whole false, so the empty new script is deleted
    // below.
    SInt32 left = get_script_size(source, from);
    bool whole = left >= 0;
    char chunk[256];
    while (whole && left > 0) {
        // At most 256 bytes go per turn: a script of 600 bytes is copied as 256, 256 and 88.
        const short n = short(std::min<SInt32>(left, sizeof chunk));
        if (!script_session_get_bytes(reader.c.get(), chunk, n)) whole = false;
        else script_session_put_bytes(writer.c.get(), chunk, n);
        // The result of writing is read from the channel's flags; an ended channel means the copy
        // was cut short.
        if (writer.c->flags & kChannelEnded) whole = false;
        left -= n;
    }
    // Flushing comes before the size comparison, so bytes still held in the channel's buffer are
    // not missing from the count.
    script_session_flush_modified(writer.c.get());
    clear_script_flags(destination, made, kScriptBeingRecorded);
    whole = whole && get_script_size(destination, made) == get_script_size(source, from);
    if (!whole) {
        // A copy cut short goes; the destination keeps what it had.
        delete_script(destination, made);
        sync_script_file_header(destination, false);
        return short(-1 - from);
    }
    // Looked up now, the new script still unnamed: the old one of that name goes after the
    // copy is whole.
    const short old = lookup_named_script(destination, name);
    if (old >= 0 && old != made) delete_script(destination, old);
    set_script_name(destination, made, name);
    bool has = false;
    unsigned char ignored[256];
    get_script_info(source, from, ignored, &has);
    if (has) {
        // The thumbnail is optional. If it cannot be allocated or loaded, the finished script copy
        // still stands.
        auto thumb = std::unique_ptr<script_thumbnail>(new (std::nothrow) script_thumbnail{});
        if (thumb && load_script_thumbnail(source, from, thumb.get()))
            add_script_thumbnail(destination, made, thumb.get());
    }
    sync_script_file_header(destination, false);
    return from;
}

bool change_data_sc_item_name(scr_file* file, ConstStr255Param old_name, ConstStr255Param new_name) {
    if (!file || !old_name || !new_name || !new_name[0]) return false;
    const short slot = lookup_named_script(file, old_name);
    if (slot < 0) return false;
    const short other = lookup_named_script(file, new_name);
    // A hit on the same slot is allowed, so a script can be given a name that the lookup already
    // matches to it.
    if (other >= 0 && other != slot) return false;
    set_script_name(file, slot, new_name);
    sync_script_file_header(file, false);
    return true;
}

bool sc_delete_item(scr_file* file, ConstStr255Param name) {
    if (!file || !name) return false;
    const short slot = lookup_named_script(file, name);
    // A script that is not there counts as deleted, and the file is not touched.
    if (slot < 0) return true;
    delete_script(file, slot);
    sync_script_file_header(file, false);
    // The answer comes from a fresh lookup, so it is also false when a second script of that name
    // remains.
    return lookup_named_script(file, name) < 0;
}

namespace {

// Groups nest no deeper than a container allows; an item checked whole never goes past this.
constexpr int kPortfolioMaxDepth = 64;
// Stop alert: the destination has no room for the item.
constexpr short kPortfolioNoRoomAlert = 246;

// The pointer leads into the handle's own block and must not be used once the handle is disposed
// of or resized.
UInt8* body_of(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// The record at `at` of the source added to the destination under its own type: true with the
// empty place when there is none to copy, false when it cannot be read or added. An item record
// is never a companion.
bool copy_companion(portfolio_port* from, portfolio_port* to, attr_pointer at, attr_pointer* out) {
    *out = kNullAttr;
    // An item without this companion is normal; the null place is then written into the copied
    // record as it is.
    if (at.null()) return true;
    OSType type = 0;
    Handle h = read_attr(from, at, &type);
    if (!h) return false;
    if (type != kRecordItem && type != kRecordFree)
        add_attr_record(to, body_of(h), UInt32(GetHandleSize(h)), out, type);
    // An item or free record found in a companion's place is left out without failing the copy:
    // out stays null, so the new item has no such companion.
    const bool ok = !out->null() || type == kRecordItem || type == kRecordFree;
    DisposeHandle(h);
    return ok;
}

// The item at `at` of the source written into the destination with its companions, children
// and tiles; *out is its record. On failure whatever was written of it is given back.
bool copy_item_at(portfolio_port* from, portfolio_port* to, attr_pointer at, attr_pointer* out,
                  bool top, int depth) {
    *out = kNullAttr;
    // The top item has depth 0, so items down to depth 64 are copied and one at 65 fails the whole
    // copy.
    if (depth > kPortfolioMaxDepth) return false;
    OSType type = 0;
    Handle record = read_attr(from, at, &type);
    if (!record) return false;
    if (type != kRecordItem) {
        DisposeHandle(record);
        return false;
    }
    UInt8* b = body_of(record);
    const bool group = item_u32(b, kItemFlags) & kItemGroup;
    // A group's array holds 8-byte child pointers and any other item's holds 4-byte tile numbers:
    // 24 bytes are 3 children or 6 tiles.
    const long entries = item_array_bytes(b) / (group ? 8 : 4);
    const UInt32 companions[3] = {kItemPreview, kItemPaths, kItemReserved};
    // These start as null so that the cleanup below can tell which companions were really written.
    attr_pointer added[3] = {kNullAttr, kNullAttr, kNullAttr};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i)
        ok = copy_companion(from, to, item_pointer(b, companions[i]), &added[i]);
    std::vector<attr_pointer> children;
    std::vector<SInt32> tiles;
    if (ok && group) {
        for (long i = 0; i < entries; ++i) {
            attr_pointer child;
            if (!copy_item_at(from, to, item_pointer(b, UInt32(kItemArray + 8 * i)), &child, false,
                              depth + 1))
                ok = false;
            // A failed child is entered as null, which the cleanup skips; the children that did
            // succeed are in the list and get deleted.
            children.push_back(child);
        }
    } else if (ok) {
        // One buffer of a tile's data size serves all tiles in turn.
        std::vector<UInt32> buffer;
        try {
            buffer.resize(kPortDataBytes / 4);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        ok = ok && extend_portfolio(to, SInt32(entries));
        for (long i = 0; ok && i < entries; ++i) {
            const SInt32 tile = alloc_port_tile(to, 1);
            // The tile is listed before it is checked, so one whose read or write fails is still
            // freed by the cleanup. A negative number from a failed allocation is skipped there.
            tiles.push_back(tile);
            if (tile < 0 ||
                !read_data_tile(from, SInt32(item_u32(b, UInt32(kItemArray + 4 * i))),
                                buffer.data()) ||
                !write_data_tile(to, tile, buffer.data()))
                ok = false;
        }
    }
    attr_pointer made = kNullAttr;
    if (ok) {
        // Until now the record in memory still holds the source's addresses. They are replaced by
        // the destination's, and the record is added last, so it never refers to parts that have
        // not been written.
        for (int i = 0; i < 3; ++i) set_item_pointer(b, companions[i], added[i]);
        for (size_t i = 0; i < children.size(); ++i)
            set_item_pointer(b, UInt32(kItemArray + 8 * i), children[i]);
        for (size_t i = 0; i < tiles.size(); ++i)
            set_item_u32(b, UInt32(kItemArray + 4 * i), UInt32(tiles[i]));
        const UInt32 flags = item_u32(b, kItemFlags);
        // Only the item asked for is marked top-level; the children of a group have the mark
        // cleared.
        set_item_u32(b, kItemFlags, top ? flags | kItemTopLevel : flags & ~UInt32(kItemTopLevel));
        add_attr_record(to, b, UInt32(GetHandleSize(record)), &made, kRecordItem);
    }
    DisposeHandle(record);
    // A null place covers both an earlier failed step and a failed add of the record itself. In
    // either case the children, tiles and companions written so far are given back.
    if (made.null()) {
        for (const attr_pointer& c : children)
            if (!c.null()) delete_dp_item_by_addr(to, c, false);
        for (SInt32 t : tiles)
            if (t >= 0) free_tile(to, t);
        for (const attr_pointer& a : added)
            if (!a.null()) delete_attr_record(to, a);
        return false;
    }
    *out = made;
    // Only top-level items count in the port header, so the children of a copied group leave the
    // number alone.
    if (top) {
        ++to->header.items;
        write_port_header(to);
    }
    return true;
}

}  // namespace

bool pf_copy_item(portfolio_port* source, portfolio_port* second, portfolio_port* destination,
                  ConstStr255Param name) {
    if (!name || !port_writable(destination)) return false;
    portfolio_port* from = source;
    attr_pointer at;
    // The second source is searched only when the first is missing or has no item of that name.
    if (!from || !lookup_FLOT_resource(from, name, &at)) {
        from = second;
        if (!from || !lookup_FLOT_resource(from, name, &at)) return false;
    }
    // Only a whole item is copied: a damaged one could lead the copy round in circles.
    if (from == destination || !check_item(from, at)) return false;
    // The destination's item of that name goes only once its successor is whole.
    attr_pointer replaced;
    // The old item's place is looked up before the copy, because afterwards two items have this
    // name.
    if (!lookup_FLOT_resource(destination, name, &replaced)) replaced = kNullAttr;
    attr_pointer made;
    if (!copy_item_at(from, destination, at, &made, true, 0)) {
        if (library_services().stop_alert) library_services().stop_alert(kPortfolioNoRoomAlert);
        return false;
    }
    // The old item is removed by its address, not its name, and the flush follows so that both
    // changes go out together.
    if (!replaced.null()) delete_dp_item_by_addr(destination, replaced, true);
    FSFlushFork(destination->fork);
    return true;
}

bool change_data_pf_item_name(portfolio_port* port, ConstStr255Param old_name,
                              ConstStr255Param new_name) {
    // The name field has 64 bytes, one for the length and up to 63 for the characters.
    if (!port_writable(port) || !old_name || !new_name || !new_name[0] || new_name[0] > 63)
        return false;
    attr_pointer at;
    if (!lookup_FLOT_resource(port, old_name, &at)) return false;
    // Two items of one name could no longer be told apart.
    attr_pointer other;
    if (!same_name(old_name, new_name) && lookup_FLOT_resource(port, new_name, &other))
        return false;
    OSType type = 0;
    Handle body = read_attr(port, at, &type);
    if (!body) return false;
    UInt8* b = body_of(body);
    // The whole field is cleared first so that no tail of a longer old name remains. A new name of
    // 3 characters then fills 4 bytes, length included.
    std::memset(b + kItemName, 0, 64);
    std::memcpy(b + kItemName, new_name, size_t(new_name[0]) + 1);
    // The body is written back in place at its old size, just past the attribute header, so the
    // item keeps its address and references to it stay valid.
    const bool ok =
        type == kRecordItem && write_attr_body(port, at.tile, at.offset + kAttrHeaderSize, b,
                                               UInt32(GetHandleSize(body)), kRecordItem);
    DisposeHandle(body);
    if (ok) FSFlushFork(port->fork);
    return ok;
}
