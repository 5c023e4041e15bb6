/*
 * Keeps many scripts in one file of equal pages: a header held whole in memory, with script
 * headers, chains of map entries and a bitmap of pages in use, then pages of script data and
 * thumbnails. Header edits change that memory image and set header_changed, and
 * sync_script_file_header writes it out. A channel holds one page at a time and writes it, if
 * changed, before it loads another page of the chain. The order is to open the file, allocate the
 * channel's buffers, start recording or playing, flush, and then free the buffers.
 */
#include "scripts/files/ScriptFile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "platform/files/FileReplacement.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Volumes.h"
#include "scripts/ScriptServices.h"

// A circular list whose head points at itself when it is empty, so a walk ends on reaching the
// head again and never meets a null link.
queue script_files = {&script_files, &script_files};

namespace {

// Items of the scripting error list.
enum : short {
    kErrNoRecord = 2,
    kErrHeaderPages = 3,
    kErrNoHeaderMemory = 4,
    kErrHeaderRead = 5,
    kErrSlotCapacity = 6,
    kErrScriptCount = 7,
    kErrMapSize = 8,
    kErrBitmapOffset = 9,
    kErrDamaged = 10,
    kErrPage = 11,
    kErrSlot = 12,
    kErrNoMapEntry = 13,
    kErrMapEntry = 14,
    kErrPastEnd = 15,
    kErrReadOnly = 16,
};

// Offsets of the fixed fields.
enum : SInt32 {
    // These offsets and the big-endian accessors below define the layout on disk, so moving one
    // makes existing files unreadable.
    kFieldScriptCount = 0,
    kFieldScriptCapacity = 2,
    kFieldMapEntryCount = 4,
    kFieldHeaderPages = 6,
    kFieldPageCount = 8,
    kFieldScriptHeadersOffset = 10,
    kFieldDataMapOffset = 14,
    kFieldPageBitmapOffset = 18,
    // Both free lists are stacks: the field holds the position of the first free item, that item
    // holds the position of the next, and 0 ends the list.
    kFieldFreeMapEntry = 22,
    kFieldFreeThumbnail = 26,
    kFixedFieldBytes = 30,
};

// One bit for each page number a 16-bit field can hold: 8192 * 8 = 65536.
constexpr SInt32 kBitmapBytes = 8192;
constexpr SInt32 kThumbnailSlotsPerPage = 3;

// The error service is optional. Without one, a failure shows only in the caller's return value.
void report(short n) {
    if (script_services().error_scripting) script_services().error_scripting(n);
}

UInt16 get16(const scr_file* f, SInt32 at) { return ReadBigEndian16(f->header + at); }
UInt32 get32(const scr_file* f, SInt32 at) { return ReadBigEndian32(f->header + at); }
// Going through put16 and put32 marks the header as changed. Code that writes into the header
// bytes directly has to set header_changed itself, or the next sync skips the write.
void put16(scr_file* f, SInt32 at, UInt16 v) {
    WriteBigEndian16(f->header + at, v);
    f->header_changed = true;
}
void put32(scr_file* f, SInt32 at, UInt32 v) {
    WriteBigEndian32(f->header + at, v);
    f->header_changed = true;
}

// Read as signed, so a stored count of 0x8000 or more comes out negative and consistency_check
// refuses it. The map and page counts stay unsigned because they may use all 16 bits.
SInt16 script_count(const scr_file* f) { return SInt16(get16(f, kFieldScriptCount)); }
SInt16 script_capacity(const scr_file* f) { return SInt16(get16(f, kFieldScriptCapacity)); }
UInt16 map_count(const scr_file* f) { return get16(f, kFieldMapEntryCount); }
SInt16 header_pages(const scr_file* f) { return SInt16(get16(f, kFieldHeaderPages)); }
UInt16 page_count(const scr_file* f) { return get16(f, kFieldPageCount); }
UInt32 map_offset(const scr_file* f) { return get32(f, kFieldDataMapOffset); }

// Fields of a script header, from its start.
enum : SInt32 {
    kSlotFirst = 32,
    kSlotLast = 34,
    kSlotSize = 36,
    kSlotThumbnail = 40,
    kSlotVersion = 44,
    kSlotFlags = 46,
    // The timestamp also tells whether a slot is in use: 0 means free, which is why
    // script_file_now never returns 0.
    kSlotTimestamp = 48,
};

// Does no range check. Callers test the slot with slot_ok first or keep their loop inside the
// script count.
SInt32 slot_at(const scr_file* f, short slot) {
    return SInt32(get32(f, kFieldScriptHeadersOffset)) + SInt32(slot) * kScriptHeaderBytes;
}

// Accepts a slot below the script count even if its script has been deleted; callers that care
// look at the timestamp too. A null file fails here as well, so the public functions need no
// separate test for it.
bool slot_ok(const scr_file* f, short slot) {
    if (f && slot >= 0 && slot < script_count(f)) return true;
    report(kErrSlot);
    return false;
}

// A map entry is named by its offset in the header: inside the map, on an entry's boundary.
bool entry_in_map(const scr_file* f, UInt32 offset) {
    // For an offset below the map this unsigned subtraction wraps to a large number, which the
    // first comparison below rules out. With two entries, map + 4 is accepted, map + 6 is off the
    // boundary and map + 8 is past the end.
    const UInt32 from = offset - map_offset(f);
    return offset >= map_offset(f) && from % 4 == 0 && from / 4 < map_count(f);
}

bool entry_ok(const scr_file* f, UInt16 offset) {
    if (entry_in_map(f, offset)) return true;
    report(kErrMapEntry);
    return false;
}

// Tests only against the page count, so header pages pass too; the functions that free or save a
// page exclude those themselves.
bool page_ok(const scr_file* f, UInt32 page) {
    if (page < page_count(f)) return true;
    report(kErrPage);
    return false;
}

// Thumbnail slots sit at their fixed places in pages after the header.
bool thumbnail_slot_ok(const scr_file* f, UInt32 position) {
    // The position is a byte offset in the file. It splits into a page and a place within it, and
    // the place must be 0, 1 or 2 thumbnail sizes.
    const UInt32 page = position / UInt32(kScriptPageSize);
    const UInt32 place = position % UInt32(kScriptPageSize);
    return page >= UInt32(header_pages(f)) && page < page_count(f) &&
           place % UInt32(kScriptThumbnailBytes) == 0 &&
           place / UInt32(kScriptThumbnailBytes) < UInt32(kThumbnailSlotsPerPage);
}

// The lowest bit of a byte stands for the lowest page: page 10 is bit 2 of byte 1.
bool bitmap_bit(const scr_file* f, UInt32 page) {
    const SInt32 at = SInt32(get32(f, kFieldPageBitmapOffset)) + SInt32(page / 8);
    return f->header[at] & (1u << (page % 8));
}

void set_bitmap_bit(scr_file* f, UInt32 page, bool on) {
    const SInt32 at = SInt32(get32(f, kFieldPageBitmapOffset)) + SInt32(page / 8);
    if (on)
        f->header[at] = UInt8(f->header[at] | (1u << (page % 8)));
    else
        f->header[at] = UInt8(f->header[at] & ~(1u << (page % 8)));
    f->header_changed = true;
}

OSErr read_at(const scr_file* f, SInt64 position, UInt32 count, void* buffer, bool zero_missing) {
    UInt32 got = 0;
    OSErr err = FSReadFork(f->fork, fsFromStart, position, count, buffer, &got);
    // A page that was taken but not yet written can lie past the end of the file. With
    // zero_missing, the part that was not there reads as zeros and the read counts as good.
    if (err == eofErr && zero_missing) {
        std::memset(static_cast<char*>(buffer) + got, 0, count - got);
        err = noErr;
    }
    return err;
}

OSErr write_at(const scr_file* f, SInt64 position, UInt32 count, const void* buffer) {
    return FSWriteFork(f->fork, fsFromStart, position, count, buffer, nullptr);
}

// Permission 1 asks for reading only; any other value asks for reading and writing.
SInt8 fork_permission(short permission) { return permission == 1 ? fsRdPerm : fsRdWrPerm; }

// Compares volume, folder, path and name byte for byte, with the length bytes first so that memcmp
// stays within both names.
bool same_file(const scr_file* f, const FSSpec* spec) {
    return f->vRefNum == spec->vRefNum && f->dirID == spec->parID &&
           std::strcmp(f->path, spec->parentPath) == 0 && f->name[0] == spec->name[0] &&
           std::memcmp(f->name + 1, spec->name + 1, f->name[0]) == 0;
}

OSErr spec_ref(const FSSpec* spec, FSRef* ref) { return FSpMakeFSRef(spec, ref); }

// The fixed fields, tables and chains of a header just read, before any of it is used.
bool check_tables(scr_file* f) {
    const SInt32 H = f->header_bytes;
    const SInt32 headers = SInt32(get32(f, kFieldScriptHeadersOffset));
    const UInt32 map = map_offset(f);
    const UInt32 bitmap = get32(f, kFieldPageBitmapOffset);
    const UInt16 pages = page_count(f);
    // Entries are named by 16-bit offsets, so the whole map must lie in the first page.
    if (headers < kFixedFieldBytes || headers > H ||
        SInt64(headers) + SInt64(script_capacity(f)) * kScriptHeaderBytes > SInt64(map) ||
        UInt64(map) + UInt64(map_count(f)) * 4 > bitmap ||
        UInt64(map) + map_count(f) * 4u > 65536u || pages < UInt16(header_pages(f)))
        return false;
    // One table serves the free chain and the chains of all scripts together, so an entry that
    // sits in two chains is caught as well as a loop within one.
    std::vector<UInt8> seen(map_count(f), 0);
    // Every chain (the free one and each script's) visits distinct entries once.
    auto walk = [&](UInt16 first, bool pages_needed, UInt16* last) {
        UInt16 at = first, previous = 0;
        while (at) {
            if (!entry_in_map(f, at)) return false;
            const UInt32 index = (at - map) / 4;
            if (seen[index]) return false;
            seen[index] = 1;
            // An entry is four bytes: the offset of the next entry, then its page. Pages are
            // checked only for script chains, since free_data_map_entry leaves page 0 in a free
            // entry.
            const UInt16 page = get16(f, SInt32(at) + 2);
            if (pages_needed && (page < UInt16(header_pages(f)) || page >= pages)) return false;
            previous = at;
            at = get16(f, SInt32(at));
        }
        // For an empty chain this gives 0, which must then match the last entry stored in the
        // script header.
        if (last) *last = previous;
        return true;
    };
    const UInt32 free_entry = get32(f, kFieldFreeMapEntry);
    // The head of the free chain is stored in 32 bits, but entries are named by 16, so a larger
    // value is refused before it is narrowed.
    if (free_entry > 0xFFFF || !walk(UInt16(free_entry), false, nullptr)) return false;
    for (short s = 0; s < script_count(f); ++s) {
        const SInt32 at = slot_at(f, s);
        // A free slot is all zeros after delete_script_header, so there is no chain or name in it
        // to check.
        if (get32(f, at + kSlotTimestamp) == 0) continue;
        // The name field is 32 bytes: a length byte and at most 31 characters.
        if (f->header[at] > 31 || SInt32(get32(f, at + kSlotSize)) < 0) return false;
        const UInt16 first = get16(f, at + kSlotFirst);
        UInt16 last = 0;
        if (!walk(first, true, &last) || last != get16(f, at + kSlotLast)) return false;
        const UInt32 thumb = get32(f, at + kSlotThumbnail);
        if (thumb && !thumbnail_slot_ok(f, thumb)) return false;
    }
    // The free thumbnail slots, read from their pages.
    std::vector<UInt32> visited;
    for (UInt32 slot = get32(f, kFieldFreeThumbnail); slot;) {
        // Each page holds three slots, so a list longer than three times the page count must
        // repeat itself. The bound ends the walk together with the search for repeats below.
        if (!thumbnail_slot_ok(f, slot) || visited.size() >= size_t(pages) * 3) return false;
        for (UInt32 v : visited)
            if (v == slot) return false;
        visited.push_back(slot);
        UInt8 next[4];
        // The link to the next free slot lies in the slot's own first four bytes in the file, not
        // in the header, so each step needs a read.
        if (read_at(f, slot, 4, next, false)) return false;
        slot = ReadBigEndian32(next);
    }
    return true;
}

void free_record(scr_file* f) {
    if (!f) return;
    delete[] f->header;
    delete f;
}

// A fresh page buffer for the bytes after `place`: what a new page holds.
void clear_buffer_from(session_channel* c, SInt32 place) {
    std::memset(*c->buffer + place, 0, size_t(kScriptPageSize - place));
}

// Limits a count of script bytes to what the page holds from `place` on. A negative count, as when
// the position is past the script's size, becomes 0.
SInt32 clamp_readable(SInt32 bytes, SInt32 place) {
    if (bytes < 0) return 0;
    return bytes < kScriptPageSize - place ? bytes : kScriptPageSize - place;
}

// The recording channel whose bytes this channel follows, if any.
session_channel* leader_of(session_channel* c) {
    for (queue* q = session_channels.next; q != &session_channels; q = q->next) {
        // The cast from list link to channel works only while the link is the first member of
        // session_channel; the same holds for scr_file in script_files.
        auto* w = reinterpret_cast<session_channel*>(q);
        // Only the writer stores the relation, so a follower has to search the channel list for
        // it.
        if (w->follower == c) return w;
    }
    return nullptr;
}

// Copies bytes at the channel's pointer, and into the follower's buffer when it holds the same
// page, so that it can read them at once.
void put_into_page(session_channel* c, const UInt8* bytes, SInt32 n) {
    if (n <= 0) return;
    const SInt32 place = SInt32(c->cursor - *c->buffer);
    std::memcpy(c->cursor, bytes, size_t(n));
    session_channel* r = c->follower;
    // The follower gets the bytes only while it is on the same page. If it is still on an earlier
    // one, script_session_get_bytes copies the writer's buffer when it arrives here.
    if (r && r->buffer && r->page == c->page && r->map_entry == c->map_entry) {
        std::memcpy(*r->buffer + place, bytes, size_t(n));
        // Only the follower's readable count grows; its own cursor and position move when it
        // reads.
        r->readable += n;
    }
    c->cursor += n;
    c->position += n;
    // When old bytes are overwritten, fewer of them remain ahead of the cursor. At the end of the
    // script there were none, and the count stays at 0.
    c->readable = c->readable > n ? c->readable - n : 0;
    c->room -= n;
    c->flags = UInt16((c->flags | kChannelModified) & ~kChannelFirstChunkPending);
}

// A script grows with every byte written past its end.
void grow_to_position(session_channel* c) {
    // Overwriting inside the script leaves the size alone; only a position beyond the stored size
    // raises it.
    if (c->position <= get_script_size(c->file, c->slot)) return;
    put32(c->file, slot_at(c->file, c->slot) + kSlotSize, UInt32(c->position));
    c->readable = 0;
}

// A background write failed: the recording ends there, with what reached the file.
void end_after_failed_write(session_channel* c, SInt32 result) {
    // The message appears once per recording, because the flag tested here is set just below.
    if (!(c->flags & kChannelEnded)) {
        char message[64];
        std::snprintf(message, sizeof message, "error from write_session_data_async: %d",
                      int(result));
        if (script_services().error) script_services().error(message);
    }
    c->flags = UInt16((c->flags | kChannelEnded | kChannelLost) &
                      ~(kChannelReceivesBroadcast | kChannelModified));
    scr_file* f = c->file;
    if (slot_ok(f, c->slot)) {
        // Pages before the current one have reached the file, so their bytes are what the script
        // keeps. If the page with index 2 fails, the size is cut to two pages.
        const SInt32 written = SInt32(c->page_index) * kScriptPageSize;
        if (get_script_size(f, c->slot) > written)
            put32(f, slot_at(f, c->slot) + kSlotSize, UInt32(written));
        sync_script_file_header(f, false);
    }
}

// Writes the page in the buffer when it holds changes; false when the recording had to end.
bool write_current_page(session_channel* c) {
    if (!(c->flags & kChannelModified)) return true;
    if (c->flags & kChannelBackground) {
        // The request in io_other becomes the buffer to fill next, so its write has to be finished
        // before the two are swapped.
        while (!test_buffer_IO_done(c->io_other)) {
        }
        // This swaps the page buffers, so the cursor still points into the old one afterwards.
        // Every caller has to set the cursor from the new buffer before using it.
        write_session_data_async(c, c->page);
        if (c->flags & kChannelEnded) return false;
    } else if (!save_script_page(c->file, c->page, *c->buffer)) {
        // Nothing more is written: the recording is lost, and its stop says so.
        c->flags = UInt16((c->flags | kChannelEnded | kChannelLost) &
                          ~(kChannelReceivesBroadcast | kChannelModified));
        return false;
    }
    c->flags &= UInt16(~kChannelModified);
    // The header goes out after the page it describes, so the file does not name data that has yet
    // to be written.
    sync_script_file_header(c->file, false);
    return true;
}

// Moves a writing channel on to the page after the one in its buffer, taking a new one at the
// end of the chain; false when no page or map entry is left.
bool next_write_page(session_channel* c) {
    scr_file* f = c->file;
    dsf_data_map_entry e{};
    // A next entry exists when the channel is overwriting inside a script. The page is loaded
    // first, so that bytes the channel does not overwrite keep their old content when the page is
    // saved.
    if (c->next_map_entry) {
        if (!get_data_map_entry(f, c->next_map_entry, &e)) return false;
        c->map_entry = c->next_map_entry;
        c->next_map_entry = e.next;
        c->page = e.page;
        if (!load_script_page(f, c->page, *c->buffer)) return false;
    } else {
        const UInt16 page = get_new_script_page(f);
        if (!page) return false;
        UInt16 entry = 0;
        if (!insert_map_at_script_end(f, &entry, c->slot, page)) {
            // Without a map entry the page would stay marked as used while belonging to no script.
            free_script_page(f, page);
            return false;
        }
        c->map_entry = entry;
        c->page = page;
        // The buffer still holds bytes of an earlier page, and the whole page is written later, so
        // it is cleared first.
        clear_buffer_from(c, 0);
    }
    ++c->page_index;
    c->room = kScriptPageSize;
    c->cursor = *c->buffer;
    if (c->next_map_entry) {
        // A page with another after it is full of script bytes. Only the last page needs the
        // script's size to tell how many of its bytes count.
        c->readable = kScriptPageSize;
        c->flags &= UInt16(~kChannelLastChunk);
    } else {
        c->flags |= kChannelLastChunk;
        c->readable = clamp_readable(get_script_size(f, c->slot) - c->position, 0);
    }
    return true;
}

// Loads the page of the chain's `ordinal`-th entry into the channel.
bool go_to_page(session_channel* c, UInt16 ordinal) {
    scr_file* f = c->file;
    dsf_script_header h{};
    // Chains link forwards only, so the search starts at the script's first entry even when the
    // wanted page is just behind the current one.
    if (!get_script_header(f, c->slot, &h)) return false;
    UInt16 entry = h.first_map_entry;
    dsf_data_map_entry e{};
    for (UInt32 i = 0;; ++i) {
        if (!entry || i > map_count(f) || !get_data_map_entry(f, entry, &e)) return false;
        if (i == ordinal) break;
        entry = e.next;
    }
    // The target entry is found before the current page is written and replaced, so an ordinal
    // beyond the chain leaves the channel where it was. Cursor, position, room and readable are
    // left for the caller to set.
    if (!write_current_page(c)) return false;
    if (!load_script_page(f, e.page, *c->buffer)) return false;
    c->page_index = ordinal;
    c->map_entry = entry;
    c->next_map_entry = e.next;
    c->page = e.page;
    if (e.next)
        c->flags &= UInt16(~kChannelLastChunk);
    else
        c->flags |= kChannelLastChunk;
    return true;
}

}  // namespace

// Local time counted from the Mac epoch. The result is at least 1, because 0 in a script's
// timestamp marks the slot as free.
UInt32 script_file_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const SInt64 seconds = SInt64(now) + local.tm_gmtoff + kMacEpochOffset;
    return seconds > 0 ? UInt32(seconds) : 1;
}

void create_script_file(ConstStr255Param name, short vRefNum, long dirID) {
    FSSpec spec;
    const OSErr err = FSMakeFSSpec(vRefNum, SInt32(dirID), name, &spec);
    // "File not found" is accepted because the file is about to be created and the spec is already
    // filled in.
    if (err == noErr || err == fnfErr) create_script_file(&spec);
}

// Replaces a file of the same name, then writes a single header page with no scripts. Nothing is
// returned on failure; a caller learns the outcome by opening the file.
void create_script_file(const FSSpec* spec) {
    if (!spec) return;
    FSRef old;
    if (spec_ref(spec, &old) == noErr) FSDeleteObject(&old);
    FSRef parent;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(spec->parentPath), &parent, nullptr)) return;
    UniChar name[255];
    const UInt32 n =
        FSUTF8ToUniChars(reinterpret_cast<const char*>(spec->name + 1), spec->name[0], name, 255);
    FSCatalogInfo info{};
    info.finderInfo.fileType = kScriptFileType;
    info.finderInfo.fileCreator = kScriptFileCreator;
    FSRef ref;
    if (FSCreateFileUnicode(&parent, n, name, kFSCatInfoFinderInfo, &info, &ref, nullptr)) return;
    FSIORefNum fork;
    if (FSOpenFork(&ref, 0, nullptr, fsRdWrPerm, &fork)) return;
    // Starting from zeros sets the script count and the free thumbnail list to empty and marks
    // every slot as free.
    std::vector<UInt8> page(size_t(kScriptPageSize), 0);
    UInt8* p = page.data();
    WriteBigEndian16(p + kFieldScriptCapacity, kScriptFileSlots);
    WriteBigEndian16(p + kFieldMapEntryCount, kScriptFileMapEntries);
    WriteBigEndian16(p + kFieldHeaderPages, 1);
    WriteBigEndian16(p + kFieldPageCount, 1);
    WriteBigEndian32(p + kFieldScriptHeadersOffset, kScriptHeadersOffset);
    WriteBigEndian32(p + kFieldDataMapOffset, kDataMapOffset);
    WriteBigEndian32(p + kFieldPageBitmapOffset, kPageBitmapOffset);
    WriteBigEndian32(p + kFieldFreeMapEntry, kDataMapOffset);
    // Chains all map entries into the free list. The first, at kDataMapOffset, points to
    // kDataMapOffset + 4 and so on; the last is not written and keeps the 0 that ends the chain.
    for (UInt32 i = 0; i + 1 < kScriptFileMapEntries; ++i)
        WriteBigEndian16(p + kDataMapOffset + 4 * i, UInt16(kDataMapOffset + 4 * (i + 1)));
    // Marks page 0, the header itself, as in use so that it is not given out for script data.
    p[kPageBitmapOffset] = 1;
    OSErr err = FSSetForkSize(fork, fsFromStart, kScriptPageSize);
    if (!err) err = FSWriteFork(fork, fsFromStart, 0, UInt32(page.size()), p, nullptr);
    FSCloseFork(fork);
    if (err) {
        // A partly written header would fail the check on opening, so the file is removed instead.
        FSDeleteObject(&ref);
        return;
    }
    FSFlushFileAndFolder(ref.path);
}

scr_file* open_script_file(ConstStr255Param name, short vRefNum, long dirID, short permission) {
    FSSpec spec;
    if (FSMakeFSSpec(vRefNum, SInt32(dirID), name, &spec)) return nullptr;
    return open_script_file(&spec, permission);
}

// Returns one shared record per file: opening a file that is already open gives back the same
// pointer. The header is read and checked before the record joins the list.
scr_file* open_script_file(const FSSpec* spec, short permission) {
    if (!spec) return nullptr;
    FSRef ref;
    if (spec_ref(spec, &ref)) return nullptr;
    for (queue* q = script_files.next; q != &script_files; q = q->next) {
        auto* f = reinterpret_cast<scr_file*>(q);
        if (!same_file(f, spec)) continue;
        // A request for reading is met by whatever access the file already has. Only a request for
        // writing on a file held for reading goes on to reopen it.
        if (permission == 1 || fork_permission(permission) == f->permission) return f;
        // The record stays and only its fork is replaced, so pointers held by channels remain
        // valid. If writing is refused, the fork is opened for reading again for those users, and
        // this caller gets null.
        FSCloseFork(f->fork);
        f->permission = fork_permission(permission);
        if (FSOpenFork(&ref, 0, nullptr, f->permission, &f->fork) == noErr) return f;
        f->permission = fsRdPerm;
        FSOpenFork(&ref, 0, nullptr, fsRdPerm, &f->fork);
        return nullptr;
    }
    auto* f = new (std::nothrow) scr_file{};
    if (!f) {
        report(kErrNoRecord);
        return nullptr;
    }
    f->permission = fork_permission(permission);
    if (FSOpenFork(&ref, 0, nullptr, f->permission, &f->fork)) {
        delete f;
        return nullptr;
    }
    // For failures once the fork is open. The record was created zeroed, so free_record can delete
    // a header that was never allocated.
    auto fail = [&](short n) -> scr_file* {
        report(n);
        FSCloseFork(f->fork);
        free_record(f);
        return nullptr;
    };
    UInt8 fixed[kFixedFieldBytes];
    // Only the fixed fields are read at first, because the number of header pages among them
    // decides how large the whole header is.
    if (read_at(f, 0, kFixedFieldBytes, fixed, false)) return fail(kErrHeaderRead);
    const SInt16 pages = SInt16(ReadBigEndian16(fixed + kFieldHeaderPages));
    // Stored counts of 0x8000 or more turn negative and fail here along with 0, before the count
    // is used as a size.
    if (pages < 1 || pages > kScriptMaxHeaderPages) return fail(kErrHeaderPages);
    f->header_bytes = SInt32(pages) * kScriptPageSize;
    f->header = new (std::nothrow) UInt8[size_t(f->header_bytes)];
    if (!f->header) return fail(kErrNoHeaderMemory);
    if (read_at(f, 0, UInt32(f->header_bytes), f->header, false)) return fail(kErrHeaderRead);
    f->header_changed = false;
    f->use_count = 0;
    f->vRefNum = spec->vRefNum;
    f->dirID = spec->parID;
    // The field holds a length byte and 63 characters. A longer name is cut to them, and its
    // length byte is lowered afterwards.
    std::memcpy(f->name, spec->name, size_t(spec->name[0] > 63 ? 64 : spec->name[0] + 1));
    if (f->name[0] > 63) f->name[0] = 63;
    std::snprintf(f->path, sizeof f->path, "%s", spec->parentPath);
    // The check reports its own error, so the cleanup is done here and not through `fail`, which
    // would report another.
    if (!consistency_check(f)) {
        FSCloseFork(f->fork);
        free_record(f);
        return nullptr;
    }
    insqueue(script_files.previous, &f->link);
    return f;
}

// The order matters: each test uses only values that earlier ones have bounded, and check_tables,
// which follows offsets through the header, comes last.
bool consistency_check(scr_file* f) {
    if (!f || !f->header) return false;
    const UInt32 H = UInt32(f->header_bytes);
    const SInt16 capacity = script_capacity(f);
    // 8222 is the 30 bytes of fixed fields plus the 8192 of the bitmap; 56 is a 52-byte script
    // header plus one 4-byte map entry. A header of 65536 bytes thus allows at most 57314 / 56 =
    // 1023 slots. Passing this also keeps the subtraction in the map test below from going under
    // zero.
    if (capacity <= 0 || (H - 8222) / 56 < UInt32(capacity)) {
        report(kErrSlotCapacity);
        return false;
    }
    if (script_count(f) < 0 || script_count(f) > capacity) {
        report(kErrScriptCount);
        return false;
    }
    // The map must fit in what the script headers leave. With 65536 header bytes and 100 slots
    // that is 52114 bytes, or 13028 entries.
    if (map_count(f) == 0 || (H - UInt32(capacity) * 52 - 8222) / 4 < map_count(f)) {
        report(kErrMapSize);
        return false;
    }
    // The bitmap must fill the last 8192 bytes of the header, so a bit for any 16-bit page number
    // lies inside the buffer.
    if (get32(f, kFieldPageBitmapOffset) != H - kBitmapBytes) {
        report(kErrBitmapOffset);
        return false;
    }
    if (!check_tables(f)) {
        report(kErrDamaged);
        return false;
    }
    return true;
}

// Writes pending header changes while the fork is still open, then frees the record. Channels that
// point to it must be done with it by then.
void close_script_file(scr_file* file) {
    if (!file) return;
    sync_script_file_header(file, false);
    FSCloseFork(file->fork);
    remqueue(&file->link);
    free_record(file);
}

void sync_script_file_header(scr_file* file, bool) {
    // After one failed write the header is not tried again, and later changes stay in memory only.
    if (!file || !file->header_changed || file->header_write_failed) return;
    file->header_changed = false;
    if (write_at(file, 0, UInt32(file->header_bytes), file->header))
        file->header_write_failed = true;
}

// The stored script count reaches up to the last used slot and includes gaps. With slots used,
// free, used it is 3, while this returns 2.
short get_number_scripts(scr_file* file) {
    if (!file) return 0;
    short n = 0;
    for (short s = 0; s < script_count(file); ++s)
        if (get32(file, slot_at(file, s) + kSlotTimestamp)) ++n;
    return n;
}

short get_scriptid_ind(scr_file* file, short n) {
    if (!file) return -1;
    // Counts only used slots, from 0. With slots used, free, used, n = 1 gives slot 2; an n beyond
    // the last script gives -1.
    for (short s = 0; s < script_count(file); ++s)
        if (get32(file, slot_at(file, s) + kSlotTimestamp) && n-- == 0) return s;
    return -1;
}

short lookup_named_script(scr_file* file, ConstStr255Param name) {
    if (!file || !name) return -1;
    for (short s = 0; s < script_count(file); ++s) {
        // Compares exact bytes, so case matters. Names are stored with at most 31 characters by
        // set_script_name, and a longer one does not match its shortened form.
        const UInt8* h = file->header + slot_at(file, s);
        if (get32(file, slot_at(file, s) + kSlotTimestamp) && h[0] == name[0] &&
            std::memcmp(h + 1, name + 1, name[0]) == 0)
            return s;
    }
    return -1;
}

bool get_script_header(scr_file* file, short slot, dsf_script_header* header) {
    if (!slot_ok(file, slot) || !header) return false;
    const SInt32 at = slot_at(file, slot);
    std::memcpy(header->name, file->header + at, 32);
    header->first_map_entry = get16(file, at + kSlotFirst);
    header->last_map_entry = get16(file, at + kSlotLast);
    header->size = SInt32(get32(file, at + kSlotSize));
    header->thumbnail_offset = SInt32(get32(file, at + kSlotThumbnail));
    header->header_version = SInt16(get16(file, at + kSlotVersion));
    header->flags = get16(file, at + kSlotFlags);
    header->timestamp = get32(file, at + kSlotTimestamp);
    return true;
}

// Changes the header in memory only; the file follows at the next sync. A timestamp of 0 in
// `header` would turn the slot into a free one.
bool put_script_header(scr_file* file, short slot, const dsf_script_header* header) {
    if (!slot_ok(file, slot) || !header) return false;
    const SInt32 at = slot_at(file, slot);
    std::memcpy(file->header + at, header->name, 32);
    put16(file, at + kSlotFirst, header->first_map_entry);
    put16(file, at + kSlotLast, header->last_map_entry);
    put32(file, at + kSlotSize, UInt32(header->size));
    put32(file, at + kSlotThumbnail, UInt32(header->thumbnail_offset));
    put16(file, at + kSlotVersion, UInt16(header->header_version));
    put16(file, at + kSlotFlags, header->flags);
    put32(file, at + kSlotTimestamp, header->timestamp);
    return true;
}

void get_script_name(scr_file* file, short slot, unsigned char* name) {
    if (!name) return;
    name[0] = 0;
    if (!slot_ok(file, slot)) return;
    const UInt8* h = file->header + slot_at(file, slot);
    // The length is limited before copying so that the copy stays within the 32-byte name field.
    std::memcpy(name, h, size_t((h[0] > 31 ? 31 : h[0]) + 1));
    if (name[0] > 31) name[0] = 31;
}

SInt32 get_script_size(scr_file* file, short slot) {
    return slot_ok(file, slot) ? SInt32(get32(file, slot_at(file, slot) + kSlotSize)) : 0;
}

UInt32 get_script_timestamp(scr_file* file, short slot) {
    return slot_ok(file, slot) ? get32(file, slot_at(file, slot) + kSlotTimestamp) : 0;
}

UInt16 get_script_flags(scr_file* file, short slot) {
    return slot_ok(file, slot) ? get16(file, slot_at(file, slot) + kSlotFlags) : 0;
}

short get_script_info(scr_file* file, short slot, unsigned char* name, bool* has_thumbnail) {
    get_script_name(file, slot, name);
    if (has_thumbnail)
        *has_thumbnail = slot_ok(file, slot) && get32(file, slot_at(file, slot) + kSlotThumbnail);
    return 1;
}

void set_script_name(scr_file* file, short slot, ConstStr255Param name) {
    if (!slot_ok(file, slot)) return;
    const SInt32 at = slot_at(file, slot);
    // Clears the whole field first, so that no characters of a longer old name remain behind a
    // shorter new one.
    std::memset(file->header + at, 0, 32);
    const UInt8 n = name ? (name[0] > 31 ? 31 : name[0]) : 0;
    file->header[at] = n;
    if (n) std::memcpy(file->header + at + 1, name + 1, n);
    file->header_changed = true;
}

void set_script_flags(scr_file* file, short slot, UInt16 bits) {
    if (!slot_ok(file, slot)) return;
    const SInt32 at = slot_at(file, slot) + kSlotFlags;
    put16(file, at, UInt16(get16(file, at) | bits));
}

void clear_script_flags(scr_file* file, short slot, UInt16 bits) {
    if (!slot_ok(file, slot)) return;
    const SInt32 at = slot_at(file, slot) + kSlotFlags;
    put16(file, at, UInt16(get16(file, at) & ~bits));
}

short make_new_script_header(scr_file* file) {
    if (!file) return -1;
    short slot = 0;
    while (slot < script_count(file) && get32(file, slot_at(file, slot) + kSlotTimestamp)) ++slot;
    // A slot freed by an earlier deletion is reused first. The count grows only when there is no
    // gap, and never beyond the capacity.
    if (slot == script_count(file)) {
        if (script_count(file) >= script_capacity(file)) return -1;
        put16(file, kFieldScriptCount, UInt16(slot + 1));
    }
    const SInt32 at = slot_at(file, slot);
    std::memset(file->header + at, 0, kScriptHeaderBytes);
    put16(file, at + kSlotVersion, 1);
    // The nonzero timestamp is what makes the slot count as used; without it the next call would
    // hand out the same slot.
    put32(file, at + kSlotTimestamp, script_file_now());
    return slot;
}

void delete_script(scr_file* file, short slot) {
    if (!slot_ok(file, slot)) return;
    // The data goes first, because clearing the header loses the start of the chain and the
    // thumbnail's position.
    remove_script_data(file, slot);
    delete_script_header(file, slot);
}

// Returns the script's pages, map entries and thumbnail to their free lists but keeps the slot,
// with its name and timestamp, as an empty script.
void remove_script_data(scr_file* file, short slot) {
    if (!slot_ok(file, slot)) return;
    const SInt32 at = slot_at(file, slot);
    UInt16 entry = get16(file, at + kSlotFirst);
    for (UInt32 steps = 0; entry && steps < map_count(file); ++steps) {
        dsf_data_map_entry e{};
        if (!get_data_map_entry(file, entry, &e)) break;
        if (e.page) free_script_page(file, e.page);
        // `e` was read before this call, which overwrites the entry's next field with the free
        // list's link.
        free_data_map_entry(file, entry);
        entry = e.next;
    }
    const UInt32 thumb = get32(file, at + kSlotThumbnail);
    if (thumb && thumbnail_slot_ok(file, thumb)) {
        UInt8 next[4];
        WriteBigEndian32(next, get32(file, kFieldFreeThumbnail));
        // The slot first gets the old head as its link, and becomes the head only once that is in
        // the file. Otherwise the list would go on through old pixel data.
        if (write_at(file, thumb, 4, next) == noErr) put32(file, kFieldFreeThumbnail, thumb);
    }
    put16(file, at + kSlotFirst, 0);
    put16(file, at + kSlotLast, 0);
    put32(file, at + kSlotSize, 0);
    put32(file, at + kSlotThumbnail, 0);
}

void delete_script_header(scr_file* file, short slot) {
    if (!slot_ok(file, slot)) return;
    std::memset(file->header + slot_at(file, slot), 0, kScriptHeaderBytes);
    file->header_changed = true;
    SInt16 count = script_count(file);
    // Drops trailing free slots from the count. With slots used, free, used, deleting slot 2
    // brings the count from 3 down to 1.
    while (count > 0 && get32(file, slot_at(file, SInt16(count - 1)) + kSlotTimestamp) == 0)
        --count;
    put16(file, kFieldScriptCount, UInt16(count));
}

bool load_script_thumbnail(scr_file* file, short slot, script_thumbnail* buffer) {
    if (!slot_ok(file, slot) || !buffer) return false;
    const UInt32 at = get32(file, slot_at(file, slot) + kSlotThumbnail);
    if (!at || !thumbnail_slot_ok(file, at)) return false;
    UInt8 raw[kScriptThumbnailBytes];
    if (read_at(file, at, sizeof raw, raw, true)) return false;
    buffer->top = SInt16(ReadBigEndian16(raw));
    buffer->left = SInt16(ReadBigEndian16(raw + 2));
    buffer->bottom = SInt16(ReadBigEndian16(raw + 4));
    buffer->right = SInt16(ReadBigEndian16(raw + 6));
    // The stored form is four 16-bit bounds and then 4096 pixels of 32 bits, 16392 bytes in all,
    // converted to native order one value at a time.
    for (int i = 0; i < 64 * 64; ++i) buffer->pixels[i] = ReadBigEndian32(raw + 8 + 4 * i);
    return true;
}

bool add_script_thumbnail(scr_file* file, short slot, const script_thumbnail* buffer) {
    if (!slot_ok(file, slot) || !buffer) return false;
    const SInt32 at = slot_at(file, slot) + kSlotThumbnail;
    UInt32 position = get32(file, at);
    // A script that already has a thumbnail keeps its slot, and the new picture overwrites the old
    // one there.
    if (!position) {
        if (!get32(file, kFieldFreeThumbnail)) {
            const UInt16 page = get_new_script_page(file);
            if (!page) return false;
            // A fresh page becomes three free slots: the third links to the second, the second to
            // the first, and the first holds 0. The head is then set to the third, so that one is
            // given out first.
            std::vector<UInt8> carved(size_t(kScriptPageSize), 0);
            const UInt32 base = UInt32(page) * UInt32(kScriptPageSize);
            WriteBigEndian32(carved.data() + 2 * kScriptThumbnailBytes,
                             base + kScriptThumbnailBytes);
            WriteBigEndian32(carved.data() + kScriptThumbnailBytes, base);
            if (!save_script_page(file, page, carved.data())) {
                free_script_page(file, page);
                return false;
            }
            put32(file, kFieldFreeThumbnail, base + 2 * kScriptThumbnailBytes);
        }
        position = get32(file, kFieldFreeThumbnail);
        UInt8 next[4];
        if (read_at(file, position, 4, next, false)) return false;
        UInt32 following = ReadBigEndian32(next);
        // A link that does not lead to a proper slot ends the free list here, so that a later call
        // does not write a picture over other data.
        if (following && !thumbnail_slot_ok(file, following)) following = 0;
        put32(file, kFieldFreeThumbnail, following);
        put32(file, at, position);
    }
    UInt8 raw[kScriptThumbnailBytes];
    WriteBigEndian16(raw, UInt16(buffer->top));
    WriteBigEndian16(raw + 2, UInt16(buffer->left));
    WriteBigEndian16(raw + 4, UInt16(buffer->bottom));
    WriteBigEndian16(raw + 6, UInt16(buffer->right));
    for (int i = 0; i < 64 * 64; ++i) WriteBigEndian32(raw + 8 + 4 * i, buffer->pixels[i]);
    return write_at(file, position, sizeof raw, raw) == noErr;
}

// Gives out the lowest free page and marks it at once. In a new file that is page 1, which raises
// the page count to 2. Page 0 belongs to the header, so 0 can mean that none is left.
UInt16 get_new_script_page(scr_file* file) {
    if (!file) return 0;
    for (UInt32 page = UInt32(header_pages(file)); page < 65536; ++page) {
        if (bitmap_bit(file, page)) continue;
        set_bitmap_bit(file, page, true);
        if (page >= page_count(file)) put16(file, kFieldPageCount, UInt16(page + 1));
        return UInt16(page);
    }
    return 0;
}

void free_script_page(scr_file* file, UInt16 page) {
    // Header pages are refused silently. The page count is not lowered, so a freed page keeps its
    // place in the file until it is taken again.
    if (!file || !page_ok(file, page) || page < UInt16(header_pages(file))) return;
    set_bitmap_bit(file, page, false);
}

bool load_script_page(scr_file* file, UInt16 page, void* buffer) {
    if (!file || !buffer || !page_ok(file, page)) return false;
    // A page past the end of the file has been taken but not written, and reads as zeros.
    read_at(file, SInt64(page) * kScriptPageSize, kScriptPageSize, buffer, true);
    return true;
}

bool save_script_page(scr_file* file, UInt16 page, const void* buffer) {
    if (!file || !buffer || !page_ok(file, page)) return false;
    // The header pages are only ever written whole, by the header write.
    if (page < UInt16(header_pages(file))) {
        report(kErrPage);
        return false;
    }
    return write_at(file, SInt64(page) * kScriptPageSize, kScriptPageSize, buffer) == noErr;
}

bool get_data_map_entry(scr_file* file, UInt16 offset, dsf_data_map_entry* entry) {
    if (!file || !entry || !entry_ok(file, offset)) return false;
    entry->next = get16(file, offset);
    entry->page = get16(file, offset + 2);
    return true;
}

bool put_data_map_entry(scr_file* file, UInt16 offset, const dsf_data_map_entry* entry) {
    if (!file || !entry || !entry_ok(file, offset)) return false;
    put16(file, offset, entry->next);
    put16(file, offset + 2, entry->page);
    return true;
}

void free_data_map_entry(scr_file* file, UInt16 offset) {
    if (!file || !entry_ok(file, offset)) return;
    // The entry becomes the new head of the free list and links to the old one. Its old next is
    // gone afterwards, so a caller walking a chain has to read it first.
    const dsf_data_map_entry e{UInt16(get32(file, kFieldFreeMapEntry)), 0};
    put_data_map_entry(file, offset, &e);
    put32(file, kFieldFreeMapEntry, offset);
}

// Takes the first free entry and hangs it at the end of the script's chain. In a new file with its
// map at M, the first call sets first and last to M and the free head to M + 4; the second links M
// to M + 4 and makes that the last.
bool insert_map_at_script_end(scr_file* file, UInt16* out_entry, short slot, UInt16 page) {
    if (!file || !page_ok(file, page) || !slot_ok(file, slot)) return false;
    const UInt32 free_entry = get32(file, kFieldFreeMapEntry);
    if (!free_entry) {
        report(kErrNoMapEntry);
        return false;
    }
    dsf_data_map_entry e{};
    if (free_entry > 0xFFFF || !get_data_map_entry(file, UInt16(free_entry), &e)) return false;
    const UInt16 entry = UInt16(free_entry);
    const SInt32 at = slot_at(file, slot);
    const UInt16 last = get16(file, at + kSlotLast);
    if (last) {
        dsf_data_map_entry tail{};
        // Both reads that can fail come before the first change, so a false return leaves the
        // script's chain and the free list as they were.
        if (!get_data_map_entry(file, last, &tail)) return false;
        tail.next = entry;
        put_data_map_entry(file, last, &tail);
    } else {
        put16(file, at + kSlotFirst, entry);
    }
    // `e` still holds the free list's next entry here; the entry itself is overwritten with the
    // new page and an end mark only afterwards.
    put32(file, kFieldFreeMapEntry, e.next);
    put16(file, at + kSlotLast, entry);
    const dsf_data_map_entry made{0, page};
    put_data_map_entry(file, entry, &made);
    if (out_entry) *out_entry = entry;
    return true;
}

bool script_session_allocate(session_channel* channel, scr_file* file) {
    if (!channel || !file) return false;
    RIP_memory_prep(131072);
    Handle a = NewHandleClear(kScriptPageSize);
    // Two buffers let a recording fill one page while the other is being written. A channel gets
    // both or neither.
    Handle b = a ? NewHandleClear(kScriptPageSize) : nullptr;
    if (!b) {
        if (a) DisposeHandle(a);
        return false;
    }
    channel->page_buffers[0] = a;
    channel->page_buffers[1] = b;
    channel->buffer = a;
    channel->cursor = *a;
    channel->flags |= kChannelHoldsChunk;
    // A result of 0 means finished without error, so the first write finds both requests ready.
    channel->requests[0] = {0, a, channel};
    channel->requests[1] = {0, b, channel};
    channel->io_current = &channel->requests[0];
    channel->io_other = &channel->requests[1];
    channel->file = file;
    return true;
}

void script_session_free_buffers(session_channel* channel) {
    if (!channel) return;
    // The handles are cleared as they are freed, so a second call does nothing. Changed bytes
    // still in the buffer are not written here and must be flushed before.
    for (Handle& h : channel->page_buffers) {
        if (h) DisposeHandle(h);
        h = nullptr;
    }
    channel->buffer = nullptr;
    channel->cursor = nullptr;
    channel->readable = channel->room = 0;
    channel->flags &= UInt16(~kChannelHoldsChunk);
}

bool script_session_recordinit(scr_file* file, session_channel* channel) {
    if (!file || !channel || !channel->buffer) return false;
    const short slot = make_new_script_header(file);
    if (slot < 0) return false;
    const UInt16 page = get_new_script_page(file);
    UInt16 entry = 0;
    if (!page || !insert_map_at_script_end(file, &entry, slot, page)) {
        // Undoes the steps in reverse order, so that a failed start leaves no marked page and no
        // empty script behind. The file's use count rises only after this point.
        if (page) free_script_page(file, page);
        delete_script_header(file, slot);
        return false;
    }
    set_script_flags(file, slot, kScriptBeingRecorded);
    ++file->use_count;
    channel->file = file;
    channel->slot = slot;
    channel->map_entry = entry;
    channel->next_map_entry = 0;
    channel->page = page;
    channel->page_index = 0;
    channel->room = kScriptPageSize;
    channel->readable = 0;
    channel->position = 0;
    channel->cursor = *channel->buffer;
    channel->flags |= kChannelLastChunk;
    return true;
}

bool script_session_playinit(scr_file* file, session_channel* channel, short slot,
                             unsigned char* name) {
    if (!file || !channel || !channel->buffer || !slot_ok(file, slot)) return false;
    dsf_script_header h{};
    get_script_header(file, slot, &h);
    ++file->use_count;
    channel->file = file;
    channel->slot = slot;
    if (name) get_script_name(file, slot, name);
    channel->map_entry = h.first_map_entry;
    channel->page_index = 0;
    channel->room = kScriptPageSize;
    channel->position = 0;
    channel->cursor = *channel->buffer;
    dsf_data_map_entry e{};
    // An empty script still opens successfully. With nothing readable and the last-chunk flag set,
    // the first read of at least one byte returns false.
    if (!h.first_map_entry || !get_data_map_entry(file, h.first_map_entry, &e)) {
        channel->next_map_entry = 0;
        channel->flags |= kChannelLastChunk;
        channel->readable = 0;
        return true;
    }
    channel->next_map_entry = e.next;
    channel->page = e.page;
    load_script_page(file, e.page, *channel->buffer);
    if (e.next) {
        channel->readable = kScriptPageSize;
    } else {
        channel->flags |= kChannelLastChunk;
        channel->readable = clamp_readable(h.size, 0);
    }
    return true;
}

void script_session_clone_writer(session_channel* reader, session_channel* writer) {
    if (!reader || !writer || !writer->file || !reader->buffer) return;
    // The link and the file's use count are set up only the first time; a repeated call just moves
    // the reader to where the writer is now.
    if (writer->follower != reader) {
        writer->follower = reader;
        reader->file = writer->file;
        reader->slot = writer->slot;
        ++writer->file->use_count;
    }
    reader->map_entry = writer->map_entry;
    reader->next_map_entry = writer->next_map_entry;
    reader->page_index = writer->page_index;
    reader->page = writer->page;
    reader->position = writer->position;
    // Copies the cursor as an offset, since each channel has its own buffer. When the writer
    // stands at the very end of its page, the remainder makes the offset 0.
    reader->cursor = *reader->buffer + (writer->cursor - *writer->buffer) % kScriptPageSize;
    reader->flags |= kChannelLastChunk;
    // Earlier bytes of the page are not in the reader's buffer, so it starts with nothing to read
    // and sees only what is written from now on.
    reader->readable = 0;
}

void script_session_put_bytes(session_channel* channel, const void* bytes, short count) {
    if (!channel || !bytes || count <= 0 || !channel->buffer || !channel->file) return;
    if (!(channel->flags & kChannelMayWrite)) {
        report(kErrReadOnly);
        return;
    }
    if (channel->flags & kChannelEnded) return;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    SInt32 left = count;
    // With room for 100 bytes and 300 to write, 100 fill this page, it is saved, and 200 start the
    // next. If the bytes fit exactly, the page stays in the buffer with room 0 and is saved when
    // the next bytes arrive.
    if (channel->room < left) {
        const SInt32 n = channel->room;
        put_into_page(channel, p, n);
        grow_to_position(channel);
        p += n;
        left -= n;
        if (!write_current_page(channel)) return;
        if (!next_write_page(channel)) {
            // The file is full: the script keeps what found a page.
            channel->flags = UInt16((channel->flags | kChannelEnded) & ~kChannelReceivesBroadcast);
            return;
        }
    }
    put_into_page(channel, p, left);
    grow_to_position(channel);
}

// Reads across pages; a null destination skips the bytes. Bytes taken before a false return stay
// taken, so a caller that wants to try again has to go back to its earlier position.
bool script_session_get_bytes(session_channel* channel, void* bytes, SInt32 count) {
    if (!channel || !channel->buffer || !channel->file || count < 0) return false;
    UInt8* out = static_cast<UInt8*>(bytes);
    SInt32 wanted = count;
    scr_file* f = channel->file;
    // The bound exceeds the number of entries any chain can have, so the loop ends even if a chain
    // should run in a circle.
    for (UInt32 steps = 0; steps <= UInt32(map_count(f)) + 2; ++steps) {
        const SInt32 n = channel->readable < wanted ? channel->readable : wanted;
        if (n > 0) {
            if (out) {
                std::memcpy(out, channel->cursor, size_t(n));
                out += n;
            }
            channel->cursor += n;
            channel->position += n;
            channel->readable -= n;
            channel->room -= n;
            wanted -= n;
        }
        if (wanted == 0) return true;
        channel->room = kScriptPageSize;
        if (session_channel* writer = leader_of(channel)) {
            // The recording has not produced enough bytes yet. The channel stays on its page, and
            // a later call can succeed once the writer is further on.
            if (writer->position < channel->position + wanted) return false;
            channel->flags &= UInt16(~kChannelModified);
            dsf_data_map_entry e{};
            // The chain may have grown since this page was loaded, so the link is read again and
            // not taken from next_map_entry.
            if (!get_data_map_entry(f, channel->map_entry, &e) || !e.next) return false;
            if (e.next == writer->map_entry) {
                const SInt32 written = SInt32(writer->cursor - *writer->buffer);
                // The writer's current page may not be in the file yet, so its bytes are copied
                // from the writer's buffer, up to its cursor.
                std::memcpy(*channel->buffer, *writer->buffer, size_t(written));
                channel->cursor = *channel->buffer;
                channel->readable = written;
                channel->page_index = writer->page_index;
                channel->page = writer->page;
                channel->map_entry = writer->map_entry;
                channel->next_map_entry = writer->next_map_entry;
                channel->flags |= kChannelLastChunk;
                continue;
            }
            channel->next_map_entry = e.next;
            channel->flags &= UInt16(~kChannelLastChunk);
        }
        // Pages the writer has already left are read from the file like those of any finished
        // script, which is why the flag was cleared above.
        if ((channel->flags & kChannelLastChunk) || !channel->next_map_entry) return false;
        dsf_data_map_entry e{};
        if (!get_data_map_entry(f, channel->next_map_entry, &e)) return false;
        // A reading channel can hold overwritten bytes too, and they must be saved before the next
        // page replaces them.
        if (!write_current_page(channel)) return false;
        channel->map_entry = channel->next_map_entry;
        ++channel->page_index;
        channel->next_map_entry = e.next;
        if (!load_script_page(f, e.page, *channel->buffer)) return false;
        channel->cursor = *channel->buffer;
        channel->page = e.page;
        if (e.next) {
            channel->readable = kScriptPageSize;
        } else {
            channel->flags |= kChannelLastChunk;
            // In the last page only the rest of the script counts: for a script of one page and 10
            // bytes, 10 are readable here.
            channel->readable =
                clamp_readable(get_script_size(f, channel->slot) - channel->position, 0);
        }
    }
    return false;
}

long get_script_session_offset(session_channel* channel) { return channel ? channel->position : 0; }

bool script_session_address(session_channel* channel, long position) {
    if (!channel || !channel->buffer || !channel->file || position < 0 || position > 0x7FFFFFFF)
        return false;
    scr_file* f = channel->file;
    const SInt32 size = get_script_size(f, channel->slot);
    const SInt32 p = SInt32(position);
    // A writing channel may go past the end: it moves to the end and fills the gap with zeros, up
    // to 256 at a time. The inner call has p equal to the size, so it does not recurse further.
    if (p > size) {
        if (!(channel->flags & kChannelMayWrite)) {
            report(kErrPastEnd);
            return false;
        }
        if (!script_session_address(channel, size)) return false;
        static const UInt8 zeros[256] = {};
        while (channel->position < p) {
            const SInt32 before = channel->position;
            const SInt32 n = p - before < 256 ? p - before : 256;
            script_session_put_bytes(channel, zeros, short(n));
            // A position that has not moved means the channel has ended or may not write, and the
            // loop would not finish.
            if (channel->position == before) return false;
        }
        return true;
    }
    UInt32 ordinal = UInt32(p) / UInt32(kScriptPageSize);
    SInt32 place = p % kScriptPageSize;
    // The end of a script that fills its pages has no page of its own. For a size of two pages,
    // ordinal 2 becomes 1 with the place at that page's end and room 0, and the next write adds a
    // page.
    if (p == size && p != 0 && place == 0) {
        --ordinal;
        place = kScriptPageSize;
    }
    if (ordinal > 0xFFFF) return false;
    // When the page is already in the buffer nothing is loaded, so changes not yet saved remain in
    // view.
    if (ordinal != channel->page_index && !go_to_page(channel, UInt16(ordinal))) return false;
    channel->room = kScriptPageSize - place;
    channel->position = p;
    channel->cursor = *channel->buffer + place;
    channel->readable = (channel->flags & kChannelLastChunk) ? clamp_readable(size - p, place)
                                                             : kScriptPageSize - place;
    return true;
}

void script_session_truncate(session_channel* channel) {
    if (!channel || !channel->buffer || !slot_ok(channel->file, channel->slot)) return;
    scr_file* f = channel->file;
    const SInt32 at = slot_at(f, channel->slot);
    if (channel->position == get_script_size(f, channel->slot)) return;
    // The current position becomes the script's size; what follows returns the pages behind it to
    // the file.
    put32(f, at + kSlotSize, UInt32(channel->position));
    SInt32 place = channel->position % kScriptPageSize;
    // On a page boundary the channel steps back to the page before, so that the page it leaves is
    // freed too. At position 0 the first page is kept, and the script has size 0 with one page.
    if (channel->position > 0 && place == 0) {
        const UInt32 ordinal = UInt32(channel->position) / UInt32(kScriptPageSize) - 1;
        if (ordinal != channel->page_index && !go_to_page(channel, UInt16(ordinal))) return;
        place = kScriptPageSize;
    }
    channel->next_map_entry = 0;
    dsf_data_map_entry e{};
    if (channel->map_entry && get_data_map_entry(f, channel->map_entry, &e) && e.next) {
        UInt16 entry = e.next;
        // The chain is cut here and the last entry set before the rest is freed, so that a later
        // write appends after the current page.
        e.next = 0;
        put_data_map_entry(f, channel->map_entry, &e);
        put16(f, at + kSlotLast, channel->map_entry);
        for (UInt32 steps = 0; entry && steps < map_count(f); ++steps) {
            dsf_data_map_entry gone{};
            if (!get_data_map_entry(f, entry, &gone)) break;
            free_script_page(f, gone.page);
            free_data_map_entry(f, entry);
            entry = gone.next;
        }
    }
    channel->readable = 0;
    channel->room = kScriptPageSize - place;
    channel->cursor = *channel->buffer + place;
    channel->flags |= kChannelLastChunk;
    sync_script_file_header(f, false);
}

void script_session_flush_modified(session_channel* channel) {
    if (!channel || !channel->buffer || !channel->file) return;
    if (!(channel->flags & kChannelModified) || (channel->flags & kChannelEnded)) return;
    if (channel->flags & kChannelBackground)
        while (!test_buffer_IO_done(channel->io_other)) {
        }
    // Saves straight from the current buffer without swapping, so the cursor stays valid and
    // writing can go on in the same page. Header changes are not written here.
    if (!save_script_page(channel->file, channel->page, *channel->buffer))
        channel->flags |= kChannelLost;
    channel->flags &= UInt16(~kChannelModified);
}

void write_session_data_async(session_channel* channel, UInt16 page) {
    if (!channel || !channel->io_current || !channel->file) return;
    // The buffer being filled carries the result of its own previous write. An error there
    // surfaces now, one write later, and ends the recording before more is written.
    if (channel->io_current->result != 0) {
        end_after_failed_write(channel, channel->io_current->result);
        return;
    }
    ASyncDIOBuffer* written = channel->io_current;
    channel->io_current = channel->io_other;
    channel->io_other = written;
    // The channel goes on in the other buffer while `written` keeps the finished page.
    channel->buffer = channel->io_current->buffer;
    // The File Manager here completes the write before it returns; the request keeps its
    // result for the next poll all the same.
    written->result = 1;
    // The header's own pages and pages never given out are refused, and end the recording in the
    // same way as a failed write.
    const bool saved =
        page >= UInt16(header_pages(channel->file)) && page < page_count(channel->file);
    OSErr err = saved ? write_at(channel->file, SInt64(page) * kScriptPageSize, kScriptPageSize,
                                 *written->buffer)
                      : OSErr(paramErr);
    written->result = err;
    if (err) end_after_failed_write(channel, err);
}

// Results follow the File Manager: 1 while a write is under way, 0 or a negative error once it is
// over. A failed write therefore counts as done, and its error is left for
// write_session_data_async to find.
bool test_buffer_IO_done(const ASyncDIOBuffer* request) { return !request || request->result <= 0; }
