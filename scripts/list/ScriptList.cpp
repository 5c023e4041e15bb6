/*
 * Shows one script as a list of rows and lets the user select, open, edit, cut, copy and paste
 * them. No row table is kept: walk reads the script's token stream from the start and hands rows
 * to a visitor, and selection, row lookup and copying are each another walk with another visitor.
 * Whether a row is selected or opened is a flag bit in the token's own header, so such clicks
 * write to the stream. Visitors take no context argument and pass their wishes and results through
 * file-level variables set just before the walk. Scripts of a resource-file library go through a
 * temporary script file, so the rest of the code meets one kind of channel.
 */
#include "scripts/list/ScriptList.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"

// The script shown, or negative when none is. With a script-file library this is a slot; with a
// resource-file library it is the id of the script's first chunk.
short current_script = -1;
short scr_start_index = 0;
short scr_n_displayed = 0;
Handle script_list_scrap = nullptr;
long script_list_scrap_length = 0;
bool script_is_selected = false;
bool dont_scr_reset = false;
short scr_playback_last_index = -1;
// How many bytes of the background recording the list covers, fixed when that script is opened for
// listing. Zero means no limit.
long size_always_chan = 0;
// The channel of the walk in progress, or null outside one. RowChannel borrows it, so a visitor's
// row operation works on the walk's own channel instead of opening a second one.
session_channel* scr_chan = nullptr;
// Set by a visitor to end the walk early. A walk ended this way returns -1, the same answer as one
// whose header read failed, so visitors that stop on success report through variables of their
// own.
bool sl_abort = false;

namespace {

constexpr short kStrokeStart = 1, kStrokeEnd = 3, kLongChange = 5, kShortChange = 6;
constexpr short kValueLabels = 24, kOnOffList = 400, kOffItem = 107, kOnItem = 108, kRGBItem = 109;
constexpr short kScrapStep = 512;
constexpr short kPieceBytes = 256;

ScriptListServices gServices{};
UInt32 gDoubleClickTicks = 30;
UInt32 last_scr_click_time = 0;
Point last_scr_click_loc{};
short last_scr_click_index = -1;
// Set at the first failed allocation of a copy. From then on write_to_scrap refuses further
// pieces, so a scrap with a hole in it cannot build up; copy_script_elements clears it.
bool scrap_failed = false;

// A service that was not installed is a null pointer and is skipped, so the list also runs without
// a window behind it.
template <typename F, typename... A>
void call(F f, A... a) {
    if (f) f(a...);
}

void message(short n) { call(script_services().error_scripting, n); }
void beep() { call(gServices.beep); }
void menu_update() { call(gServices.menu_update); }
void redraw_list() { call(gServices.redraw_list); }
void redraw_row(short index, const script_list_element* e) { call(gServices.redraw_row, index, e); }

// True for rows whose offset is that of a token header. Selecting and opening rewrite eight header
// bytes at that offset; for a value row the offset is that of the value itself, which such a write
// would damage.
bool row_selectable(const script_list_element& e) { return e.type == 0 || e.type == 18; }

// A script of a resource-file library is listed and edited in a copy, kept in a script file
// of its own in the new header form, made when the script is first walked and written back
// into the script's resource chunks whenever a channel that may write closes.
struct ResourceCopy {
    scr_file* file = nullptr;
    short slot = -1;
    short library = -1, id = -1;  // the resource file and the script's first chunk
    std::string path;
    int open = 0;  // channels on the copy
} gCopy;

// The file may have been closed elsewhere, which would leave the kept pointer dangling. The ring
// of open files is searched for the same address, and the pointer is compared without being
// followed.
bool copy_file_open() {
    for (queue* q = script_files.next; gCopy.file && q && q != &script_files; q = q->next)
        if (reinterpret_cast<scr_file*>(q) == gCopy.file) return true;
    return false;
}

// Runs f with the copy's file as the library's script file.
template <typename F>
auto in_copy(F f) {
    // Opening and starting a script act on the library's current script file, so the copy's file
    // takes that place for the length of the call. The earlier file is put back before the result
    // is returned. The callable has to return a value.
    scr_file* const kept = GetSessionScriptFile();
    SetSessionScriptFile(gCopy.file);
    auto result = f();
    SetSessionScriptFile(kept);
    return result;
}

// Closes the file before removing it from disk, then resets the record, so that a later make_copy
// finds neither a matching id nor a path to remove.
void drop_copy() {
    if (copy_file_open()) close_script_file(gCopy.file);
    if (!gCopy.path.empty()) std::remove(gCopy.path.c_str());
    gCopy = ResourceCopy{};
}

// The resource stream read token by token (an old stream's headers come out in the new form)
// into a new script of the copy's file; false when it cannot be read whole.
bool copy_stream(short id) {
    session_channel* in = session_init(0, id, 1, nullptr);
    if (!in) return false;
    session_channel* out = in_copy([] { return token_start(1, 1); });
    bool ok = out != nullptr;
    std::unique_ptr<char[]> piece(new (std::nothrow) char[kMoveBufferBytes]);
    ok = ok && piece;
    for (token_header h{}; ok;) {
        // Zero means a header was read, a positive answer is the end of the stream and a negative
        // one a failure. Only the end of the stream leaves ok true.
        const short got = session_get_bytes(in, reinterpret_cast<char*>(&h), 8, kElementHeader);
        if (got != 0) {
            ok = got > 0;
            break;
        }
        token_put_inner(out, reinterpret_cast<const char*>(&h), 8, kElementHeader);
        // The token's length counts its 8 header bytes, which were written just above. A token of
        // length 20 thus has 12 bytes left to move, in pieces no larger than the buffer.
        for (SInt32 left = h.length - 8; ok && left > 0;) {
            const short n = short(left < kMoveBufferBytes ? left : kMoveBufferBytes);
            ok = session_get_bytes(in, piece.get(), n, kElementBytes) == 0;
            if (ok) token_put_inner(out, piece.get(), n, kElementBytes);
            left -= n;
        }
    }
    session_term(in);
    session_free(in);
    // The new script is ended and its slot noted even after a failed read, so that the channel is
    // finished either way. The caller drops the whole copy when the answer is false.
    if (out) {
        token_end(out);
        gCopy.slot = out->slot;
        session_free(out);
    }
    return ok && gCopy.slot >= 0;
}

bool make_copy(short id) {
    // While a channel is open on the copy it cannot be replaced, so the request succeeds only for
    // the script already held. The resource file is compared along with the id, since two
    // libraries can use the same id.
    if (gCopy.open > 0) return gCopy.id == id && gCopy.library == GetSessionRsrcid();
    if (copy_file_open() && gCopy.id == id && gCopy.library == GetSessionRsrcid()) return true;
    drop_copy();
    const char* folder = std::getenv("TMPDIR");
    std::string name =
        std::string(folder && *folder ? folder : "/tmp") + "/lumivar-listed-script-XXXXXX";
    // mkstemp fills in the X's of the name in place and creates the file, which reserves the name.
    // Its descriptor is of no further use, because the file is opened again through its
    // specification.
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    gCopy.path = name;
    // Made from the path itself, so that a temporary folder deeper than a Pascal string holds
    // still takes the copy.
    FSSpec spec{};
    if (FSPathMakeFSSpec(name.c_str(), &spec) != noErr) return drop_copy(), false;
    create_script_file(&spec);
    gCopy.file = open_script_file(&spec, 3);
    if (!gCopy.file || !copy_stream(id)) return drop_copy(), false;
    // Set last, once the stream has been copied whole. A copy that failed halfway therefore never
    // matches the test for reuse at the top.
    gCopy.library = GetSessionRsrcid();
    gCopy.id = id;
    return true;
}

// The copy's bytes as the script's chunks, its first chunk keeping its name. A stream that has
// grown into a continuation id another script holds is not written.
bool write_back() {
    // The whole stream is read into memory before the first resource chunk is touched, so a copy
    // that cannot be read, or is empty, leaves the library's chunks as they were.
    const SInt32 size = get_script_size(gCopy.file, gCopy.slot);
    std::vector<UInt8> bytes(size_t(size > 0 ? size : 0));
    session_channel* r = in_copy([] { return session_init(1, gCopy.slot, 1, nullptr); });
    const bool read = r && (size <= 0 || script_session_get_bytes(r, bytes.data(), size));
    if (r) {
        session_term(r);
        session_free(r);
    }
    if (!read || bytes.empty()) return false;
    const short file = GetSessionRsrcid(), id = gCopy.id;
    SInt32 old_chunks = 1;
    while (stream_chunk_exists(file, 'RECC', short(id + old_chunks))) ++old_chunks;
    // Rounded up: a stream one byte longer than a chunk takes two chunks. Chunk k gets the id of
    // the first plus k, and since resource ids are signed 16-bit numbers the last may not pass
    // 32767. A script with id 32766 can therefore have two chunks but not three.
    const SInt32 chunks = (SInt32(bytes.size()) + kChannelChunkSize - 1) / kChannelChunkSize;
    if (id + chunks - 1 > 32767) return false;
    unsigned char name[256] = {};
    // Loaded just for its name, which would be lost with the chunk when it is removed below. The
    // data in the handle is not needed.
    Handle first = load_stream_chunk(file, 'RECS', id, name);
    if (!first) return false;
    DisposeHandle(first);
    // All the old chunks go, not just those about to be replaced. If the stream shrank from three
    // chunks to two, a third one left behind would still follow on by id and be counted as part of
    // the script.
    for (SInt32 k = 0; k < old_chunks; ++k)
        remove_stream_chunk(file, k ? 'RECC' : 'RECS', short(id + k));
    bool ok = true;
    for (SInt32 k = 0; ok && k < chunks; ++k) {
        const SInt32 at = k * kChannelChunkSize;
        const SInt32 n = std::min<SInt32>(kChannelChunkSize, SInt32(bytes.size()) - at);
        ok = add_stream_chunk(file, k ? 'RECC' : 'RECS', short(id + k), bytes.data() + at, n);
    }
    return ok && name_stream_chunk(file, 'RECS', id, name);
}

// The script's channel, opened for reading and writing; null when there is none.
session_channel* open_channel(short script, bool write) {
    if (script < 0) return nullptr;
    unsigned char name[256];
    // Either branch gives a script-file channel (kind 1), which the byte-moving functions below
    // insist on. For a resource-file library the slot is that of the copy, not the id passed in.
    if (session_storage_type != 1) {
        if (!make_copy(script)) return nullptr;
        session_channel* c = in_copy([&name] { return session_init(1, gCopy.slot, 1, name); });
        if (!c) return nullptr;
        ++gCopy.open;
        if (write) c->flags |= kChannelMayWrite;
        return c;
    }
    session_channel* c = session_init(1, script, 1, name);
    if (c && write) c->flags |= kChannelMayWrite;
    return c;
}

void close_channel(session_channel* c) {
    if (!c) return;
    // Both facts are taken from the channel before session_free, since it cannot be looked at
    // afterwards. The write flag may have been added after opening, by a row operation that
    // borrowed the channel.
    const bool copy = c->kind == 1 && gCopy.file && c->file == gCopy.file;
    const bool wrote = c->flags & kChannelMayWrite;
    session_term(c);
    session_free(c);
    if (!copy) return;
    --gCopy.open;
    // Written back once the outermost channel closes, so a walk's edits go out together.
    if (wrote && gCopy.open == 0 && !write_back()) beep();
}

bool read_at(session_channel* c, long at, void* bytes, SInt32 n) {
    return session_address(c, at) && script_session_get_bytes(c, bytes, n);
}

// Writes in pieces because the put call takes a short count. That call's outcome is judged by the
// channel's position: if it has not moved on by the size of the piece, the write failed. Pieces
// written before that stay written.
bool write_at(session_channel* c, long at, const void* bytes, SInt32 n) {
    if (!session_address(c, at)) return false;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    while (n > 0) {
        const short piece = short(n > kMoveBufferBytes ? kMoveBufferBytes : n);
        const SInt32 before = c->position;
        script_session_put_bytes(c, p, piece);
        if (c->position != before + piece) return false;
        p += piece;
        n -= piece;
    }
    return true;
}

// A channel for one row operation: the walk's own when one is open, else a new one on the script
// shown (closed again by the holder).
struct RowChannel {
    session_channel* c = nullptr;
    bool own = false;
    // Where the walk stood when its channel was borrowed. The destructor goes back there, so a
    // visitor's reads and writes do not make the walk lose its place.
    long saved = 0;
    explicit RowChannel(bool write) {
        if (scr_chan) {
            c = scr_chan;
            saved = get_session_offset(c);
            // The flag stays on the walk's channel after this operation ends. It is what makes
            // close_channel write a resource script's copy back when the walk is over.
            if (write) c->flags |= kChannelMayWrite;
        } else {
            c = open_channel(current_script, write);
            own = c != nullptr;
        }
    }
    ~RowChannel() {
        if (own)
            close_channel(c);
        else if (c)
            session_address(c, saved);
    }
};

// Sets and clears header flag bits of the token at `at`. A failed positioning or read leaves the
// header as it was.
bool change_header_flags(long at, UInt16 set, UInt16 clear, UInt16* flip = nullptr) {
    RowChannel rc(true);
    if (!rc.c) return false;
    if (!session_address(rc.c, at)) {
        message(22);
        return false;
    }
    UInt8 h[8];
    if (!script_session_get_bytes(rc.c, h, 8)) {
        message(23);
        return false;
    }
    // The header is read as raw big-endian bytes: flags at bytes 2 and 3, the length at 4 to 7.
    // Bits are set first, then cleared, then flipped, so a bit in both masks ends up clear. Flags
    // 5 with set 2 and clear 1 give 7, then 6.
    UInt16 flags = ReadBigEndian16(h + 2);
    flags = UInt16((flags | set) & ~clear);
    if (flip) flags ^= *flip;
    WriteBigEndian16(h + 2, flags);
    if (!write_at(rc.c, at, h, 8)) {
        message(24);
        return false;
    }
    return true;
}

// --- The walk -----------------------------------------------------------------------------

bool is_background_script(short script) {
    return always_chan && always_chan->kind == 1 && always_chan->slot == script;
}

// Lists the script's tokens in stream order, calling the visitor through the add_sl_ functions.
// The answer is the number of rows, 0 when no channel could be opened, or -1 when a visitor set
// sl_abort or a header could not be read. A token that cannot be listed ends the walk with the
// rows so far and does not count as an abort. With a null visitor the walk just counts.
short walk(short script, script_list_element_proc visitor, short level, bool write) {
    sl_abort = false;
    session_channel* const kept = scr_chan;
    session_channel* c = open_channel(script, write);
    if (!c) {
        scr_chan = kept;
        return 0;
    }
    scr_chan = c;
    // A visitor may walk again: the walk state of the caller comes back afterwards.
    const script_list_element_proc kept_proc = sl_elt_proc;
    const short kept_index = sl_index;
    const UInt16 kept_level = script_group_level;
    UInt8 kept_display[256];
    std::memcpy(kept_display, display_element, sizeof kept_display);

    sl_elt_proc = visitor;
    sl_index = 0;
    script_group_level = UInt16(level);
    // The top level is shown unconditionally; deeper levels are derived from it as tokens are met.
    // The mask keeps the index within the 256 entries.
    display_element[level & 0xFF] = 1;
    // The background recording may still be growing while it is listed. Stopping at the size noted
    // when it was opened keeps the list to bytes that had been flushed by then.
    const bool limited = is_background_script(script) && size_always_chan > 0;
    const SInt32 size = get_script_size(c->file, c->slot);
    for (;;) {
        if (sl_abort) break;
        const long at = get_session_offset(c);
        if (limited && at >= size_always_chan) break;
        token_header h{};
        const short got = session_get_bytes(c, reinterpret_cast<char*>(&h), 8, kElementHeader);
        if (got < 0) {
            sl_abort = true;
            break;
        }
        if (got != 0) break;
        const bool open = UInt16(h.flags) & kTokenRowOpen;
        const bool selected = UInt16(h.flags) & kTokenRowSelected;
        script_handler handler = nullptr;
        if (h.token == kLongChange || h.token == kShortChange) {
            // For a parameter token the low byte of the flags is the parameter's number. The table
            // tells whether that parameter is long or short; if the token says otherwise, its
            // value would be read at the wrong width, so the walk ends here.
            const short p = short(h.flags & 0xFF);
            bool is_long = false;
            handler = script_parameter_handler(p, &is_long);
            if (is_long != (h.token == kLongChange)) {
                if (!handler) message(h.token == kLongChange ? 17 : 18);
                break;
            }
            if (!handler) {
                message(h.token == kLongChange ? 17 : 18);
                break;
            }
            add_sl_parameter(p, at, is_long, open, selected);
        } else if (h.token == kStrokeStart) {
            // The stroke runs to its end's header, or to the last header that could be read.
            long end = at + 8, q = at + h.length;
            // A header takes 8 bytes, so a script of 80 bytes holds at most 10 of them and the
            // scan is given 12 steps. The bound matters for a damaged length: one of zero would
            // otherwise read the same header for ever.
            for (SInt32 steps = 0; steps < size / 8 + 2; ++steps) {
                token_header s{};
                if (!session_address(c, q) ||
                    session_get_bytes(c, reinterpret_cast<char*>(&s), 8, kElementHeader) != 0)
                    break;
                // The end lies behind the 8-byte header last read, so the stroke's end token is
                // included. With a stroke start of length 8 at 100, one token of length 12 at 108
                // and the end token at 120, the end is 128 and the closed row covers 28 bytes.
                end = q + 8;
                if (s.token == kStrokeEnd) break;
                q += s.length;
            }
            // An opened stroke's row stands for its 8-byte header alone, and the walk goes on
            // inside it, one level deeper, giving its tokens rows of their own. A closed one is a
            // single row for the whole stroke. Copying or deleting the row therefore takes
            // different byte counts in the two states.
            if (open) {
                add_sl_command(kStrokeStart, at, 8, false, true, selected);
                if (!session_address(c, at + 8)) break;
                ++script_group_level;
                display_element[script_group_level & 0xFF] = 1;
            } else {
                add_sl_command(kStrokeStart, at, end - at, false, false, selected);
                if (!session_address(c, end)) break;
            }
            continue;
        } else {
            const token_table_entry* entry = script_token_entry(h.token);
            handler = entry ? entry->handler : nullptr;
            if (!handler) {
                message(19);
                break;
            }
            add_sl_command(h.token, at, h.length, UInt16(h.flags) & kTokenAlternateLabel, open,
                           selected);
            // Lowered after the end token's row was added, so that row still stands at the
            // stroke's inner level. The test keeps an end token without an opened start from
            // taking the level below the one the walk began with.
            if (h.token == kStrokeEnd && script_group_level > UInt16(level)) --script_group_level;
        }
        // The values, one level deeper, shown only below an opened token.
        const UInt16 deeper = UInt16(script_group_level + 1);
        // A value is visible when its token is open and the token's own level is visible too, so a
        // closed level hides all that lies below it.
        display_element[deeper & 0xFF] =
            UInt8(open && display_element[script_group_level & 0xFF]);
        bool ok = true;
        if (open && display_element[deeper & 0xFF]) {
            script_group_level = deeper;
            // In this mode the handler lists the token's values as rows instead of playing them.
            // It works at the deeper level, which is taken back straight afterwards for the next
            // token.
            ok = handler(kScriptListElements, c, &h, nullptr, UInt16(h.flags) & kTokenAlternateLabel);
            script_group_level = UInt16(deeper - 1);
        }
        // A closed token is stepped over where it lies; after its handler the channel goes back
        // to the token's end, whatever the handler read.
        if (!(open ? session_address(c, at + h.length) : skip_token(c, &h))) break;
        if (!ok) {
            message(20);
            break;
        }
    }
    // Taken before sl_index goes back to the value of an outer walk, which would otherwise be
    // returned as this walk's count.
    const short rows = sl_index;
    close_channel(c);
    scr_chan = kept;
    sl_elt_proc = kept_proc;
    sl_index = kept_index;
    script_group_level = kept_level;
    std::memcpy(display_element, kept_display, sizeof kept_display);
    return sl_abort ? short(-1) : rows;
}

// --- Visitors ------------------------------------------------------------------------------

short gWanted = -1;
// The variables from here to the buttons' code carry a visitor's input and results. A function
// sets them, walks, then reads them, so they hold good just until the next walk with the same
// visitor.
script_list_element* gFound = nullptr;
bool gFoundAny = false;
long gOffset = -1;

// Copies the wanted row out and stops the walk. Since the walk then answers -1, success is told by
// gFoundAny.
void sfp_proc(script_list_element* e, short index) {
    if (index != gWanted) return;
    *gFound = *e;
    gFoundAny = true;
    sl_abort = true;
}

// Remembers the latest row of type 0 up to and including the wanted one. For a value row this
// gives the header of the token it belongs to: with tokens at rows 0 and 3 and values at 1 and 2,
// asking for row 2 gives row 0's offset.
void gth_proc(script_list_element* e, short index) {
    if (e->type == 0) gOffset = e->offset;
    if (index >= gWanted) sl_abort = true;
}

short gSelectedCount = 0, gFirstSelected = -1, gLastSelected = -1;
long gFirstSelectedOffset = -1;

// Does not stop at the first hit, because the count and the last selected row are wanted as well.
void find_first_selected(script_list_element* e, short index) {
    if (!(e->flags & kElementSelected)) return;
    if (gSelectedCount++ == 0) {
        gFirstSelected = index;
        gFirstSelectedOffset = e->offset;
    }
    gLastSelected = index;
}

short gFirst = 0, gLast = -1;
void ssi_proc(script_list_element* e, short index) {
    if (index >= gFirst && index <= gLast) set_selected(e);
}

void sel_proc(script_list_element* e, short) {
    if (row_selectable(*e) && !(e->flags & kElementSelected)) set_selected(e);
}

// Copy: the first unbroken run of selected rows.
long gRunEnd = -1;
void copy_script_element_visit(script_list_element* e, short index) { copy_script_element(e, index); }

// Delete: the first run of selected rows, from its first row to the end of its last.
long gClearFrom = -1, gClearTo = -1;

// Marks where playback stands: the first selectable row that begins at or after the playing
// channel's offset. The mark of the previous pause is taken off on the way, before the new row is
// tested, so pausing twice at one row selects it again. Without a playing channel the offset is 0,
// which picks the first selectable row.
void spp_proc(script_list_element* e, short index) {
    if (index == scr_playback_last_index && (e->flags & kElementSelected))
        deselect_script_element(e, index);
    const long at = global_pbs && global_pbs->channel ? get_session_offset(global_pbs->channel) : 0;
    if (e->offset >= at && row_selectable(*e)) {
        if (!(e->flags & kElementSelected)) select_script_element(e, index);
        scr_playback_last_index = index;
        sl_abort = true;
    }
}

void deselect_visit(script_list_element* e, short index) { deselect_script_element(e, index); }

}  // namespace

void install_script_list_services(const ScriptListServices* services) {
    gServices = services ? *services : ScriptListServices{};
}

void set_script_list_double_click_ticks(UInt32 ticks) { gDoubleClickTicks = ticks; }

// The public form of the walk. A visitor may set sl_abort, change the current row's header flags
// or start a walk of its own, but it must not insert or delete bytes, since the walk steps on by
// the token lengths it has already read.
short for_all_script_list_elements(short script, script_list_element_proc visitor, short level,
                                   bool write) {
    return walk(script, visitor, level, write);
}

short number_of_script_elements() {
    if (current_script < 0) return 0;
    const short n = walk(current_script, nullptr, 0, false);
    // A walk that broke off counts as no rows, so callers can use the answer as a limit without
    // testing for -1.
    return n < 0 ? 0 : n;
}

// Finds the row by walking from the start, so the cost grows with the index. The caller's element
// is written just when the row is found.
bool get_indexed_script_element(short index, script_list_element* out) {
    if (current_script < 0 || index < 0 || !out) return false;
    gWanted = index;
    gFound = out;
    gFoundAny = false;
    walk(current_script, sfp_proc, 1, false);
    return gFoundAny;
}

long get_token_header_offset(short index) {
    gWanted = index;
    gOffset = -1;
    walk(current_script, gth_proc, 1, false);
    return gOffset;
}

// Any of the three pointers may be null. The results are reset before the walk, so with no script
// shown they come out as 0, -1 and -1.
bool script_element_selection(short* n, short* first, long* first_offset) {
    gSelectedCount = 0;
    gFirstSelected = gLastSelected = -1;
    gFirstSelectedOffset = -1;
    if (current_script >= 0) walk(current_script, find_first_selected, 1, false);
    if (n) *n = gSelectedCount;
    if (first) *first = gFirstSelected;
    if (first_offset) *first_offset = gFirstSelectedOffset;
    return gSelectedCount > 0;
}

// Left over from the latest script_element_selection, so that has to be called first; changing the
// selection does not update it.
short last_selected_script_element() { return gLastSelected; }

// --- Selection and opening ------------------------------------------------------------------

void select_script_element(script_list_element* e, short index) {
    if (!e || !row_selectable(*e) || (e->flags & kElementSelected)) return;
    // The stream is changed first. If that fails, neither the element nor the screen claims a
    // selection that was not stored.
    if (!change_header_flags(e->offset, kTokenRowSelected, 0)) return;
    e->flags |= kElementSelected;
    redraw_row(index, e);
}

void deselect_script_element(script_list_element* e, short index) {
    if (!e || !row_selectable(*e) || !(e->flags & kElementSelected)) return;
    if (!change_header_flags(e->offset, 0, kTokenRowSelected)) return;
    e->flags &= UInt16(~kElementSelected);
    redraw_row(index, e);
}

// Writes the bit in the stream and leaves both the element and the screen alone. It suits marking
// many rows at once, with one redraw of the list by the caller at the end.
void set_selected(script_list_element* e) {
    if (e && row_selectable(*e)) change_header_flags(e->offset, kTokenRowSelected, 0);
}

void set_select_indices(short first, short last) {
    gFirst = first;
    gLast = last;
    walk(current_script, ssi_proc, 1, true);
}

void select_all_script_proc() {
    walk(current_script, sel_proc, 1, true);
    scr_reset(true);
}

void deselect_all_script_elements(short) { walk(current_script, deselect_visit, 1, true); }

bool deselect_script_proc() {
    if (current_script < 0) return true;
    // A trial walk before any flag is written: a script that cannot be read through answers false,
    // and the callers then close it.
    if (walk(current_script, nullptr, 0, false) < 0) return false;
    deselect_all_script_elements(0);
    scr_reset(true);
    return true;
}

void toggle_open(script_list_element* e) {
    if (!e || !row_selectable(*e)) return;
    // Flipped from the bit in the stream, not from the element, whose own flags are not updated.
    // Rows appear or vanish below this one, so row numbers obtained earlier no longer hold.
    UInt16 flip = kTokenRowOpen;
    change_header_flags(e->offset, 0, 0, &flip);
}

// --- Row texts --------------------------------------------------------------------------------

void script_row_label(const script_list_element& e, unsigned char* label) {
    std::memcpy(label, e.name, size_t(e.name[0]) + 1);
    if (e.type != 3) return;
    // A radio group is labelled with the choice it holds.
    RowChannel rc(false);
    SInt16 c = 0;
    if (!rc.c || !session_address(rc.c, e.offset) ||
        session_get_bytes(rc.c, reinterpret_cast<char*>(&c), 2, kElementShorts) != 0)
        return;
    unsigned char s[256] = {};
    // The stored choice counts from 0 and is added to the row's first label number: with item 5
    // and a stored 2, string 7 is fetched. An empty string leaves the row's own name as the label.
    if (script_services().get_index_string)
        script_services().get_index_string(s, kValueLabels, short(e.item + c));
    if (s[0]) std::memcpy(label, s, size_t(s[0]) + 1);
}

void script_row_value_text(const script_list_element& e, char* text, size_t size) {
    if (!size) return;
    text[0] = 0;
    // These rows have no value text and give an empty string. A failed read below does the same,
    // as the text was emptied first.
    if (e.type == 0 || e.type == 3 || e.type == 17 || e.type == 18 || e.type == 20) return;
    RowChannel rc(false);
    if (!rc.c || !session_address(rc.c, e.offset)) return;
    char raw[16] = {};
    auto get = [&](short n, short type) {
        return session_get_bytes(rc.c, raw, n, type) == 0;
    };
    SInt16 s = 0;
    SInt32 l = 0;
    float f = 0;
    double d = 0;
    unsigned char word[256] = {};
    switch (e.type) {
        case 1:
        case 2: {
            if (!get(e.type == 1 ? 1 : 2, e.type == 1 ? kElementBytes : kElementShorts)) return;
            // A two-byte switch is on when either byte is non-zero, which makes the test
            // independent of byte order.
            const bool on = e.type == 1 ? raw[0] != 0 : (raw[0] | raw[1]) != 0;
            if (script_services().get_index_string)
                script_services().get_index_string(word, kOnOffList, on ? kOnItem : kOffItem);
            std::snprintf(text, size, " %.*s", word[0], reinterpret_cast<char*>(word + 1));
            return;
        }
        case 4:
        case 5:
        case 8:
            if (!get(2, kElementShorts)) return;
            std::memcpy(&s, raw, 2);
            std::snprintf(text, size, " %d", int(s));
            return;
        case 6:
        case 10:
        case 11:
        case 12:
            if (!get(4, kElementLongs)) return;
            std::memcpy(&l, raw, 4);
            // Type 11 is a whole number and type 12 has 30 fraction bits, so 536870912 shows as
            // 0.500000. The others have 16 fraction bits: 98304 shows as 1.500000.
            if (e.type == 11)
                std::snprintf(text, size, " %ld", long(l));
            else
                std::snprintf(text, size, " %f", double(l) / (e.type == 12 ? 1073741824.0 : 65536.0));
            return;
        case 9:
        case 13:
            if (!get(4, kElementLongs)) return;
            std::memcpy(&f, raw, 4);
            std::snprintf(text, size, " %f", double(f));
            return;
        case 7:
        case 14:
            if (!get(12, kElementExtended)) return;
            std::memcpy(&d, raw, 8);
            std::snprintf(text, size, " %f", d);
            return;
        case 15: {
            if (!get(4, kElementLongs)) return;
            UInt32 p;
            std::memcpy(&p, raw, 4);
            if (script_services().get_index_string)
                script_services().get_index_string(word, kOnOffList, kRGBItem);
            // The text fetched here is used as a printf format, so it is checked first. Anything
            // but %d and %% would make snprintf read arguments that were not passed; such a
            // format, or a fourth %d, leaves the row's text empty. With fewer than three, a plain
            // format takes its place, and pixel 0x00FF8000 shows as " 255, 128, 0".
            char format[256];
            std::snprintf(format, sizeof format, "%.*s", word[0], reinterpret_cast<char*>(word + 1));
            // The format holds three integer conversions and nothing else of its own.
            int conversions = 0;
            for (const char* q = format; *q; ++q)
                if (*q == '%') {
                    if (q[1] == '%') {
                        ++q;
                        continue;
                    }
                    if (q[1] != 'd' || ++conversions > 3) return;
                }
            if (conversions != 3) std::snprintf(format, sizeof format, " %%d, %%d, %%d");
            std::snprintf(text, size, format, int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF));
            return;
        }
        case 16: {
            if (session_get_pstring2(rc.c, word) != 0) return;
            std::snprintf(text, size, " \"%.*s\"", word[0], reinterpret_cast<char*>(word + 1));
            return;
        }
        default:
            return;
    }
}

// --- Value dialogs ----------------------------------------------------------------------------

namespace {

struct NumberContext {
    short kind;  // 0 short, 1 long, 2 16.16, 3 2.30, 4 float, 5 double
    // Limits and result are in the stored unit of the kind, not in what the user sees: for 16.16 a
    // limit of 131072 means 2.0.
    double low, high;
    bool bounded;
    double value;
};

// Called by the dialog with what was typed; false refuses the entry and leaves the value in the
// context alone. Text without a leading number is refused, and for the non-integer kinds so is
// infinity or not-a-number.
bool parse_number(char (*fields)[256], void* context) {
    auto* n = static_cast<NumberContext*>(context);
    const char* t = fields[0];
    char* end = nullptr;
    double v;
    if (n->kind <= 1) {
        const long long w = std::strtoll(t, &end, 10);
        if (end == t) return false;
        // Integers are cut to the width of the value before the limits are tested, so 65537 typed
        // for a short becomes 1.
        v = n->kind == 0 ? double(SInt16(UInt16(w & 0xFFFF))) : double(SInt32(UInt32(w)));
    } else {
        v = std::strtod(t, &end);
        if (end == t || !std::isfinite(v)) return false;
        // Adding one half before the cut rounds a positive entry to the nearest step: 0.1 gives
        // 6554.1 and is stored as 6554. The next line does the same with 30 fraction bits, 16384
        // times 65536 being 2 to the 30th.
        if (n->kind == 2) v = double(SInt32(std::trunc(v * 65536.0 + 0.5))) ;
        if (n->kind == 3) v = double(SInt32(std::trunc(v * 16384.0 * 65536.0 + 0.5)));
        if (n->kind == 4) v = double(float(v));
    }
    if (n->bounded && (v < n->low || v > n->high)) return false;
    n->value = v;
    return true;
}

bool run_number(const unsigned char* label, NumberContext& n, double shown, const char* format) {
    if (!gServices.value_dialog) return false;
    char fields[1][256];
    std::snprintf(fields[0], 256, format, shown);
    char low[64], high[64];
    // Brings the limits from the stored unit to the one shown, so the dialog names them in the
    // same form as the value. Dialog 312 is the one with limits, 311 the one without.
    double scale = n.kind == 2 ? 65536.0 : n.kind == 3 ? 1073741824.0 : 1.0;
    std::snprintf(low, sizeof low, format, n.low / scale);
    std::snprintf(high, sizeof high, format, n.high / scale);
    return gServices.value_dialog(n.bounded ? 312 : 311, label, fields, 1, n.bounded ? low : nullptr,
                                  n.bounded ? high : nullptr, parse_number, &n);
}

bool range_guard(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

// The six number functions share one pattern: the caller's value is written after the dialog was
// accepted and is untouched otherwise. Limits apply when low is less than high; passing two equal
// numbers means no limits.
bool get_short_value(const unsigned char* label, short* value, short low, short high) {
    NumberContext n{0, double(low), double(high), low < high, 0};
    if (!run_number(label, n, double(*value), "%.0f")) return false;
    *value = short(n.value);
    return true;
}

bool get_long_value(const unsigned char* label, SInt32* value, SInt32 low, SInt32 high) {
    NumberContext n{1, double(low), double(high), low < high, 0};
    if (!run_number(label, n, double(*value), "%.0f")) return false;
    *value = SInt32(n.value);
    return true;
}

// The value and both limits are 16.16 numbers; the division is just for showing the current value.
bool get_Fixed_value(const unsigned char* label, SInt32* value, SInt32 low, SInt32 high) {
    NumberContext n{2, double(low), double(high), low < high, 0};
    if (!run_number(label, n, double(*value) / 65536.0, "%f")) return false;
    *value = SInt32(n.value);
    return true;
}

bool get_Fract_value(const unsigned char* label, SInt32* value, SInt32 low, SInt32 high) {
    NumberContext n{3, double(low), double(high), low < high, 0};
    if (!run_number(label, n, double(*value) / 1073741824.0, "%f")) return false;
    *value = SInt32(n.value);
    return true;
}

bool get_float_value(const unsigned char* label, float* value, double low, double high) {
    NumberContext n{4, low, high, low < high, 0};
    if (!run_number(label, n, double(*value), "%f")) return false;
    *value = float(n.value);
    return true;
}

bool get_double_value(const unsigned char* label, double* value, double low, double high) {
    NumberContext n{5, low, high, low < high, 0};
    if (!run_number(label, n, *value, "%f")) return false;
    *value = n.value;
    return true;
}

bool get_check_box_value(const unsigned char* label, short* value) {
    if (!gServices.value_dialog) return false;
    char fields[1][256];
    std::snprintf(fields[0], 256, "%d", *value ? 1 : 0);
    short result = 0;
    // The dialog's field is text, so the box's state travels as "0" or "1". The answer goes to a
    // local variable, and the caller's value changes after acceptance alone.
    auto accept = [](char (*f)[256], void* context) {
        *static_cast<short*>(context) = short(std::atoi(f[0]) != 0);
        return true;
    };
    if (!gServices.value_dialog(310, label, fields, 1, nullptr, nullptr, accept, &result)) return false;
    *value = result;
    return true;
}

// The three fields are the pixel's bytes from bit 16 down to bit 0. On the way back they are
// shifted in one by one: 255, 128 and 0 build 0xFF, 0xFF80, then 0xFF8000. The top byte comes out
// as zero, and one field outside 0 to 255 refuses the whole entry.
bool get_Pixel_value(const unsigned char* label, UInt32* pixel) {
    if (!gServices.value_dialog) return false;
    char fields[3][256];
    for (int i = 0; i < 3; ++i) std::snprintf(fields[i], 256, "%u", unsigned(*pixel >> (16 - 8 * i) & 0xFF));
    UInt32 result = 0;
    auto accept = [](char (*f)[256], void* context) {
        UInt32 v = 0;
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            const long c = std::strtol(f[i], &end, 10);
            if (end == f[i] || !range_guard(double(c), 0, 255)) return false;
            v = v << 8 | UInt32(c);
        }
        *static_cast<UInt32*>(context) = v;
        return true;
    };
    if (!gServices.value_dialog(313, label, fields, 3, nullptr, nullptr, accept, &result)) return false;
    *pixel = result;
    return true;
}

// The caller's buffer must have room for 256 bytes, as up to 255 characters and the length byte
// are copied back. Longer text is cut at 255, the most a Pascal string's length byte can tell.
bool get_pascal_string_value(const unsigned char* label, unsigned char* string) {
    if (!gServices.value_dialog) return false;
    char fields[1][256];
    std::snprintf(fields[0], 256, "%.*s", string[0], reinterpret_cast<const char*>(string + 1));
    unsigned char result[256] = {};
    auto accept = [](char (*f)[256], void* context) {
        auto* out = static_cast<unsigned char*>(context);
        const size_t n = strnlen(f[0], 255);
        out[0] = UInt8(n);
        std::memcpy(out + 1, f[0], n);
        return true;
    };
    if (!gServices.value_dialog(314, label, fields, 1, nullptr, nullptr, accept, result)) return false;
    std::memcpy(string, result, size_t(result[0]) + 1);
    return true;
}

// --- Editing a value --------------------------------------------------------------------------

namespace {

bool edit_string(session_channel* c, const script_list_element& e, short index) {
    unsigned char s[256] = {};
    if (!session_address(c, e.offset) || session_get_pstring2(c, s) != 0) return false;
    unsigned char label[256];
    script_row_label(e, label);
    if (!get_pascal_string_value(label, s)) return false;
    // The length byte plus the characters, rounded up to an even number: 3 characters take 4
    // bytes, 4 take 6. When the size is the same as before, nothing has to move and the header
    // keeps its length.
    const SInt32 size = (SInt32(s[0]) + 2) & ~1;
    const SInt32 d = size - e.length;
    if (d != 0) {
        // The header lies before the value, so its offset still holds after bytes are inserted or
        // removed at the value. It is found through the row index, as the element knows just where
        // its value is.
        const long header_at = get_token_header_offset(index);
        UInt8 h[8];
        if (header_at < 0 || !read_at(c, header_at, h, 8)) return false;
        // The bytes move first: when they cannot, the header still tells the old length.
        if (d > 0) {
            std::unique_ptr<UInt8[]> zeros(new (std::nothrow) UInt8[size_t(d)]());
            if (!zeros || !insert_session_bytes(c, e.offset, zeros.get(), d)) return false;
        } else if (!delete_session_bytes(c, e.offset, -d)) {
            return false;
        }
        // The token has grown or shrunk with its string. Going from 3 to 5 characters takes 6
        // bytes instead of 4, so a token length of 12 becomes 14; with the old length the next
        // walk would look for the following token in the wrong place.
        WriteBigEndian32(h + 4, UInt32(SInt32(ReadBigEndian32(h + 4)) + d));
        if (!write_at(c, header_at, h, 8)) return false;
    }
    // Zeroed so that the padding byte of an even-sized string has a fixed value. The longest
    // string, 255 characters, fills 256 bytes.
    UInt8 bytes[258] = {};
    std::memcpy(bytes, s, size_t(s[0]) + 1);
    return write_at(c, e.offset, bytes, size);
}

template <typename T>
bool put_value(session_channel* c, long at, T v, short type) {
    if (!session_address(c, at)) return false;
    session_put_bytes(c, reinterpret_cast<char*>(&v), short(type == kElementExtended ? 8 : sizeof v),
                      type);
    return true;
}

template <typename T>
bool get_value(session_channel* c, long at, T* v, short type) {
    return session_address(c, at) &&
           session_get_bytes(c, reinterpret_cast<char*>(v), short(type == kElementExtended ? 8 : sizeof *v),
                             type) == 0;
}

}  // namespace

// Finds the row, reads its value, runs the dialog that fits its type and writes the value back in
// place. Just strings can change the token's length. The answer is false when the dialog was
// cancelled, the row's type has no dialog or the value could not be read.
bool edit_script_element(short index) {
    script_list_element e{};
    if (!get_indexed_script_element(index, &e)) return false;
    session_channel* c = open_channel(current_script, true);
    if (!c) return false;
    unsigned char label[256];
    script_row_label(e, label);
    bool wrote = false;
    const long at = e.offset;
    switch (e.type) {
        case 1: {
            UInt8 v = 0;
            short b;
            if (!get_value(c, at, &v, kElementBytes)) break;
            b = v;
            if (get_check_box_value(label, &b)) wrote = put_value(c, at, UInt8(b ? 1 : 0), kElementBytes);
            break;
        }
        case 2:
        case 3:
        case 4:
        case 5:
        case 8: {
            SInt16 v = 0;
            if (!get_value(c, at, &v, kElementShorts)) break;
            bool ok;
            if (e.type == 2) {
                ok = get_check_box_value(label, &v);
            } else if (e.type == 3) {
                // The limits depend on the row's type: a radio choice counts from 0 to count - 1,
                // type 4 from 1 to count, type 5 from item to count. For type 8 the limits are
                // held as 16.16 and are brought down to whole numbers, 655360 becoming 10.
                ok = get_short_value(label, &v, 0, short(e.count - 1));
            } else if (e.type == 4) {
                ok = get_short_value(label, &v, 1, e.count);
            } else if (e.type == 5) {
                ok = get_short_value(label, &v, e.item, e.count);
            } else {
                ok = get_short_value(label, &v, short(e.low / 65536), short(e.high / 65536));
            }
            if (ok) wrote = put_value(c, at, v, kElementShorts);
            break;
        }
        case 6:
        case 10:
        case 11:
        case 12: {
            SInt32 v = 0;
            if (!get_value(c, at, &v, kElementLongs)) break;
            const bool ok = e.type == 11   ? get_long_value(label, &v, e.low, e.high)
                            : e.type == 12 ? get_Fract_value(label, &v, e.low, e.high)
                                           : get_Fixed_value(label, &v, e.low, e.high);
            if (ok) wrote = put_value(c, at, v, kElementFixed);
            break;
        }
        case 9:
        case 13: {
            float v = 0;
            if (!get_value(c, at, &v, kElementLongs)) break;
            if (get_float_value(label, &v, e.low_real, e.high_real))
                wrote = put_value(c, at, v, kElementFraction);
            break;
        }
        case 7:
        case 14: {
            double v = 0;
            if (!get_value(c, at, &v, kElementExtended)) break;
            if (get_double_value(label, &v, e.low_real, e.high_real))
                wrote = put_value(c, at, v, kElementExtended);
            break;
        }
        case 15: {
            UInt32 v = 0;
            if (!get_value(c, at, &v, kElementLongs)) break;
            // Keeps the three colour bytes and stores the top byte as zero.
            if (get_Pixel_value(label, &v)) wrote = put_value(c, at, v & 0x00FFFFFF, kElementLongs);
            break;
        }
        case 16: {
            session_channel* kept = scr_chan;
            scr_chan = c;
            wrote = edit_string(c, e, index);
            scr_chan = kept;
            break;
        }
        default:
            break;
    }
    // Closed before the row is redrawn, so that the change has left this channel, and for a
    // resource script has been written back, by the time the row is shown again.
    close_channel(c);
    redraw_row(index, nullptr);
    return wrote;
}

// --- Clicks -----------------------------------------------------------------------------------

bool scr_list_click(Point local, short width, short height, UInt16 modifiers, UInt32 when) {
    // With no script shown the click counts as handled. After that, false means that the point
    // lies outside the list.
    if (current_script < 0) return true;
    if (local.h < 0 || local.v < 0 || local.h >= width || local.v >= height) return false;
    const short count = number_of_script_elements();
    const short index = short(scr_start_index + local.v / kScriptRowHeight);
    const bool on_row = index < count && index >= scr_start_index;
    script_list_element e{};
    bool flipped = false;
    if (on_row && get_indexed_script_element(index, &e)) {
        const short indent = short(kScriptRowIndent * e.level);
        // The strip that opens and closes a row is one indent wide and lies directly left of the
        // row's text, so it moves right with the row's level. Value rows have none.
        if (row_selectable(e) && local.h >= indent - kScriptRowIndent && local.h < indent) {
            toggle_open(&e);
            flipped = true;
        }
    }
    short n = 0, first = -1;
    long first_offset = 0;
    // Taken after a possible flip, but with the row number from before it. The last selected row
    // has to be asked for after this call, which sets it.
    const bool any = script_element_selection(&n, &first, &first_offset);
    const short last = last_selected_script_element();
    if (!on_row) {
        if (any) {
            deselect_all_script_elements(n);
            scr_reset(true);
        }
        return true;
    }
    if ((modifiers & shiftKey) && any) {
        // A row next to the selection is simply added. Otherwise the selection is stretched to the
        // clicked row: with rows 3 to 5 selected, a click on 9 selects 3 to 9 and a click on 0
        // selects 0 to 5.
        if (index == last + 1 || index == first - 1) {
            select_script_element(&e, index);
        } else {
            set_select_indices(index < first ? index : first, index < first ? last : index);
            scr_reset(true);
        }
    } else {
        if (!(n == 1 && first == index)) {
            // While this is set, scr_reset returns at once, so redrawing the deselected rows
            // cannot rebuild the list or update the menus halfway through.
            dont_scr_reset = true;
            deselect_all_script_elements(n);
            dont_scr_reset = false;
            // Read again because deselecting changed the flags in the stream. The older element
            // could still say selected, and select_script_element would then do nothing.
            get_indexed_script_element(index, &e);
            select_script_element(&e, index);
        }
        // The tick difference is unsigned, so it still comes out right when the tick counter wraps
        // around. The second click must be less than 3 pixels away in both directions and on the
        // same row.
        const bool double_click = when - last_scr_click_time <= gDoubleClickTicks &&
                                  std::abs(local.h - last_scr_click_loc.h) < 3 &&
                                  std::abs(local.v - last_scr_click_loc.v) < 3 &&
                                  index == last_scr_click_index;
        last_scr_click_time = when;
        last_scr_click_loc = local;
        last_scr_click_index = index;
        // A flip goes before a double click, so two quick clicks on the opening strip open and
        // close the row without bringing up the editor.
        if (flipped)
            scr_reset(true);
        else if (double_click)
            edit_script_element(index);
    }
    scr_reset(false);
    return true;
}

// --- Scrolling --------------------------------------------------------------------------------

short get_scr_start_index() { return scr_start_index; }
short get_scr_n_displayed() { return scr_n_displayed; }

// Brings a row into view, in the middle if possible, and answers whether the start was set anew;
// drawing is left to the caller. With 10 rows shown of 100, row 50 starts the list at 45, row 3 at
// 0 and row 97 at 90. The two end cases keep the list from starting before the first row or
// leaving blank rows at the bottom.
bool accomodate_script_element(short index) {
    const short n = scr_n_displayed;
    if (index >= scr_start_index && index < scr_start_index + n) return false;
    const short count = number_of_script_elements();
    if (index < n / 2)
        scr_start_index = 0;
    else if (index > count - n + n / 2)
        scr_start_index = short(count - n < 0 ? 0 : count - n);
    else
        scr_start_index = short(index - n / 2);
    return true;
}

void init_scr_list() {
    const short before = scr_start_index;
    if (current_script < 0) {
        scr_start_index = 0;
        redraw_list();
        return;
    }
    const short count = number_of_script_elements();
    // After rows were removed or closed, the list moves back to keep its last page full: with 12
    // rows left, 10 shown and a start of 5, the new start is 2.
    if (count < scr_start_index + scr_n_displayed && scr_start_index > 0)
        scr_start_index = short(count - scr_n_displayed < 0 ? 0 : count - scr_n_displayed);
    if (scr_start_index != before) redraw_list();
}

bool scr_scroll_step(short part, short thumb) {
    const short count = number_of_script_elements();
    const short maximum = short(count - scr_n_displayed < 0 ? 0 : count - scr_n_displayed);
    // Held as an int so that a step past either end is brought back by the tests below and does
    // not wrap as a short.
    int value = scr_start_index;
    switch (part) {
        case 20: value -= 1; break;
        case 21: value += 1; break;
        // Parts 22 and 23 move by one row less than is shown, so one row stays in view for
        // orientation. With 10 rows shown from row 30, they lead to 21 and 39.
        case 22: value += 1 - scr_n_displayed; break;
        case 23: value += scr_n_displayed - 1; break;
        case 129: value = thumb; break;
        default: return false;
    }
    if (value < 0) value = 0;
    if (value > maximum) value = maximum;
    if (value == scr_start_index) return false;
    scr_start_index = short(value);
    redraw_list();
    return true;
}

// --- The scrap and moving bytes ---------------------------------------------------------------

bool write_to_scrap(const void* bytes, short n) {
    if (scrap_failed || n < 0) return false;
    if (!script_list_scrap) {
        script_list_scrap = NewHandle(kScrapStep);
        if (!script_list_scrap) return scrap_failed = true, false;
        script_list_scrap_length = 0;
    }
    const long size = GetHandleSize(script_list_scrap);
    // Grows when the free space is not larger than the piece. The new size is the largest of the
    // need plus 512, the old size plus 512 and twice the old size: with 500 of 512 bytes used, a
    // piece of 256 gives 1268.
    if (size - script_list_scrap_length <= n) {
        // Doubling keeps copying a long run from copying the scrap over and over.
        long wanted = script_list_scrap_length + n + kScrapStep > size + kScrapStep
                          ? script_list_scrap_length + n + kScrapStep
                          : size + kScrapStep;
        if (wanted < 2 * size) wanted = 2 * size;
        SetHandleSize(script_list_scrap, Size(wanted));
        if (MemError() != noErr || GetHandleSize(script_list_scrap) != wanted)
            return scrap_failed = true, false;
    }
    // The handle is followed anew here, since resizing may have moved its block.
    std::memcpy(*script_list_scrap + script_list_scrap_length, bytes, size_t(n));
    script_list_scrap_length += n;
    return true;
}

// Closes a gap in the stream and leaves the channel at the place of the cut. It knows nothing of
// tokens: the caller must remove whole tokens or correct the length in the header around them.
bool delete_session_bytes(session_channel* c, long at, long count) {
    if (count == 0) return true;
    if (!c || c->kind != 1 || at < 0 || count < 0) return false;
    const long size = get_script_size(c->file, c->slot);
    if (at + count > size) return false;
    std::unique_ptr<UInt8[]> buffer(new (std::nothrow) UInt8[kMoveBufferBytes]);
    if (!buffer) return false;
    // The tail moves down from its front to its back, so no byte is overwritten before it was
    // read. Removing 10 bytes at 20 from a script of 100 moves 30 to 99 onto 20 to 89, and the
    // script is then cut at 90.
    for (long from = at + count; from < size;) {
        const SInt32 n = SInt32(size - from < kMoveBufferBytes ? size - from : kMoveBufferBytes);
        if (!read_at(c, from, buffer.get(), n) || !write_at(c, from - count, buffer.get(), n))
            return false;
        from += n;
    }
    if (!session_address(c, size - count)) return false;
    script_session_truncate(c);
    return session_address(c, at);
}

bool insert_session_bytes(session_channel* c, long at, const void* bytes, long count) {
    if (count == 0) return true;
    if (!c || c->kind != 1 || count < 0 || !bytes) return false;
    const long size = get_script_size(c->file, c->slot);
    if (at < 0 || at > size) return false;
    std::unique_ptr<UInt8[]> buffer(new (std::nothrow) UInt8[kMoveBufferBytes]);
    if (!buffer) return false;
    // The tail moves up, so this goes from the back to the front; the other direction would
    // overwrite bytes not yet read. Inserting 10 bytes at 20 into a script of 100 first moves 20
    // to 99 onto 30 to 109, then fills the gap. With the place at the very end nothing moves and
    // the bytes are appended.
    for (long left = size - at; left > 0;) {
        const SInt32 n = SInt32(left < kMoveBufferBytes ? left : kMoveBufferBytes);
        const long from = at + left - n;
        if (!read_at(c, from, buffer.get(), n) || !write_at(c, from + count, buffer.get(), n))
            return false;
        left -= n;
    }
    return write_at(c, at, bytes, SInt32(count));
}

void copy_script_element(script_list_element* e, short) {
    if (!row_selectable(*e) || !(e->flags & kElementSelected)) return;
    // The scrap holds one unbroken stretch of the stream. After rows at 0 (20 bytes) and 20 (12
    // bytes) the run ends at 32; a selected row at 60 does not join on, so it is reported and left
    // out.
    if (gRunEnd >= 0 && e->offset != gRunEnd) {
        message(25);
        return;
    }
    RowChannel rc(false);
    if (!rc.c) return;
    UInt8 piece[kPieceBytes];
    for (long done = 0; done < e->length;) {
        const SInt32 n = SInt32(e->length - done < kPieceBytes ? e->length - done : kPieceBytes);
        if (!read_at(rc.c, e->offset + done, piece, n)) {
            message(23);
            return;
        }
        write_to_scrap(piece, short(n));
        done += n;
    }
    gRunEnd = e->offset + e->length;
}

// Notes a range and deletes nothing, as removing bytes under the walk would shift the tokens still
// to come. Value rows below an opened token cannot be selected and so do not end the run; the
// first selectable row that is not selected does.
void clear_script_element(script_list_element* e, short) {
    const bool selected = row_selectable(*e) && (e->flags & kElementSelected);
    if (gClearFrom < 0) {
        if (!selected) return;
        gClearFrom = e->offset;
        gClearTo = e->offset + e->length;
        return;
    }
    if (selected) {
        gClearTo = e->offset + e->length;
    } else if (row_selectable(*e)) {
        sl_abort = true;
    }
}

void copy_script_elements() {
    if (script_list_scrap) DisposeHandle(script_list_scrap);
    script_list_scrap = NewHandle(kScrapStep);
    script_list_scrap_length = 0;
    scrap_failed = !script_list_scrap;
    gRunEnd = -1;
    walk(current_script, copy_script_element_visit, 1, false);
    // A copy that ran out of memory is thrown away whole, since part of a token pasted later would
    // make the stream unreadable.
    if (scrap_failed) {
        beep();
        if (script_list_scrap) DisposeHandle(script_list_scrap);
        script_list_scrap = nullptr;
        script_list_scrap_length = 0;
        scrap_failed = false;
        return;
    }
    // Gives back the room left by the growth steps, so the handle's size matches the scrap's
    // length.
    SetHandleSize(script_list_scrap, Size(script_list_scrap_length));
}

void clear_script_elements() {
    // Each pass removes the first run of selected rows.
    for (int guard = 0; guard < 32767 && script_element_selection(nullptr, nullptr, nullptr); ++guard) {
        // The range is found afresh on each pass, because the deletion before it moved the offsets
        // of all later rows. The deletion uses a new channel after the walk's own has closed.
        gClearFrom = gClearTo = -1;
        walk(current_script, clear_script_element, 1, true);
        if (gClearFrom < 0) return;
        session_channel* c = open_channel(current_script, true);
        const bool ok = c && delete_session_bytes(c, gClearFrom, gClearTo - gClearFrom);
        close_channel(c);
        if (!ok) return;
    }
}

namespace {
void busy(bool on) { call(gServices.watch_cursor, on); }
}  // namespace

void copy_script_btn_proc() {
    if (current_script < 0 || !script_element_selection(nullptr, nullptr, nullptr)) return;
    busy(true);
    copy_script_elements();
    busy(false);
    // Copying changes no row, so the list is not rebuilt and just the selection state and the
    // menus are brought up to date.
    scr_reset(false);
}

void cut_script_btn_proc() {
    if (current_script < 0 || !script_element_selection(nullptr, nullptr, nullptr)) return;
    busy(true);
    copy_script_elements();
    clear_script_elements();
    busy(false);
    scr_reset(true);
}

void clear_script_btn_proc() {
    if (current_script < 0) return;
    busy(true);
    clear_script_elements();
    busy(false);
    scr_reset(true);
}

void paste_script_btn_proc() {
    if (current_script < 0 || !script_list_scrap || script_list_scrap_length <= 0) return;
    busy(true);
    long at = 0;
    const short count = number_of_script_elements();
    if (count > 0) {
        short n = 0, first = -1;
        long first_offset = 0;
        script_element_selection(&n, &first, &first_offset);
        // In a script with rows, exactly one must be selected, and the scrap goes in front of it.
        // An empty script takes the scrap at offset 0.
        if (n != 1) {
            busy(false);
            return;
        }
        at = first_offset;
        // Changes flag bits but no lengths, so the offset taken above still holds. The copied
        // bytes carry their own selected bits, so after the paste the new rows are the selected
        // ones.
        deselect_all_script_elements(n);
    }
    session_channel* c = open_channel(current_script, true);
    if (c) {
        // Locked because the insertion is given a plain pointer into the block, which must not
        // move while other memory is being allocated.
        HLock(script_list_scrap);
        insert_session_bytes(c, at, *script_list_scrap, script_list_scrap_length);
        HUnlock(script_list_scrap);
    }
    close_channel(c);
    busy(false);
    scr_reset(true);
}

void drop_listed_script_copy() {
    // Clears the count of open channels so that the copy is dropped in any case. Channels on the
    // copy must not be used after this.
    gCopy.open = 0;
    drop_copy();
}

// --- Buttons and state ------------------------------------------------------------------------

void show_script(short script) {
    // A resource-file library's script is copied afresh: the library may have changed.
    if (gCopy.open == 0) drop_copy();
    current_script = script;
    scr_start_index = 0;
    scr_playback_last_index = -1;
    // The selected bits are stored in the script itself and may be left from an earlier showing,
    // so they are cleared now. A script that cannot be walked to its end is closed again.
    if (!deselect_script_proc()) close_script_btn_proc();
}

void open_script_btn_proc() {
    if (!gServices.choose_script) return;
    const short script = gServices.choose_script();
    if (script < 0) return;
    busy(true);
    // The script being recorded is flushed first, so that its size covers the bytes recorded up to
    // now. That size becomes the limit of later walks and has to be set before show_script, which
    // already walks.
    if (is_background_script(script)) {
        script_session_flush_modified(always_chan);
        sync_script_file_header(always_chan->file, false);
        size_always_chan = get_script_size(always_chan->file, script);
    } else {
        size_always_chan = 0;
    }
    show_script(script);
    busy(false);
}

void new_script_btn_proc() {
    scr_file* file = GetSessionScriptFile();
    if (session_storage_type != 1 || !file) return;
    session_channel* c = token_start(1, 1);
    if (!c) return;
    // Started and ended at once, which leaves an empty script whose slot can be named. If the user
    // gives no name, the script is deleted again, while the channel still tells which one it is.
    token_end(c);
    const short slot = c->slot;
    unsigned char name[256] = {};
    if (!choose_script_name(file, slot, name)) {
        delete_last_recording(c);
        sync_script_file_header(file, false);
        session_free(c);
        return;
    }
    set_script_name(file, slot, name);
    sync_script_file_header(file, false);
    session_free(c);
    save_blank_thumbnail(slot);
    size_always_chan = 0;
    show_script(slot);
    call(gServices.scripts_changed);
    scr_reset(true);
}

void close_script_btn_proc() {
    if (gCopy.open == 0) drop_copy();
    current_script = -1;
    scr_playback_last_index = -1;
    scr_reset(true);
}

void scr_playback_paused() {
    // Playback that does not come from a script file has no slot that the list could show.
    if (!global_pbs || !global_pbs->channel || global_pbs->channel->kind != 1) return;
    const short playing = global_pbs->channel->slot;
    // The list changes over to the script being played. The state is set before
    // deselect_script_proc, which walks current_script; if that fails, the list is closed and no
    // row is marked.
    if (current_script != playing) {
        close_script_btn_proc();
        size_always_chan = 0;
        current_script = playing;
        scr_start_index = 0;
        scr_playback_last_index = -1;
        if (!deselect_script_proc()) {
            close_script_btn_proc();
            return;
        }
    }
    // Opened for writing, as the visitor moves the selection mark in the token headers.
    walk(current_script, spp_proc, 1, true);
    if (accomodate_script_element(scr_playback_last_index)) scr_reset(true);
    else redraw_list();
}

// Brings the selection state and the menus up to date, after rebuilding the list if asked. The
// selection is looked up by a walk after the rebuild, so it matches the rows now stored.
void scr_reset(bool rebuild) {
    if (dont_scr_reset) return;
    if (rebuild) redo_scr_list();
    script_is_selected = current_script >= 0 && script_element_selection(nullptr, nullptr, nullptr);
    menu_update();
}

// Corrects the start row before drawing, so that the rows are drawn from a start that fits their
// present number.
void redo_scr_list() {
    init_scr_list();
    redraw_list();
}
