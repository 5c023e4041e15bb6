/*
 * Carries path selections and selection moves between script text, tokens on a session channel and
 * the live paths of the main canvas. One handler per command switches on a mode: text is parsed
 * into a packed block and written as a token, a token is printed as text, or a token is played on
 * the canvas. The packed block is the common form: big-endian words with a code, a path count and
 * a table of offsets to path records, whose holes are further records reached by offset. Token
 * lengths, field order and the order of words in the text are fixed by the writers here and relied
 * on by the readers, so both sides must change together. Playing a selection or a move also
 * records it again.
 */
#include "editing/selection/PathScripts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FrisketMapping.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Largest run of block bytes passed in one call. The byte count travels as a short, so it must
// stay below 32,768; a block of 70,000 bytes goes as 32,000, 32,000 and 6,000.
constexpr long kPiece = 32000;
// One curve point is seven 4-byte words: its flags, then x, y and the two control points.
constexpr long kCptBytes = 28;
constexpr short kMemoryAlert = 11;
// Bytes asked for on top of the block's own size before a token is played.
constexpr long kPlaybackReserve = 128000;
constexpr short kFeatherLabel = 120, kDxLabel = 154, kDyLabel = 155;
constexpr short kUndoPathsOnly = 240, kUndoSelectionMove = 249;
constexpr double kMaxTokenFeather = 50.0;

const SelectionServices& svc() { return selection_services(); }
// A queue whose links are still null has not been through initqueue. The loops here stop on
// reaching the queue head again, so the callers test this and initialise the queue before they
// link into it or walk it.
bool initialised(const queue& q) { return q.next && q.previous; }
bool empty_rect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer: vsnprintf cuts a line at 511 characters and keeps it terminated.
// The format attribute on the declaration lets the compiler check the arguments, which is why
// longs are cast explicitly at the calls.
void out(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    script_output(line);
}

// Flag bits the text form names, in the order it writes them.
struct named_flag {
    const char* word;
    UInt32 bit;
};
// Both directions walk this one table, so the parser tests for the words in the same order in
// which the writer puts them out. A new flag added here is read and written without further
// change.
constexpr named_flag kNamedFlags[] = {
    {"inverted", kPackedInverted},           {"open", kPackedOpen},
    {"group", kPackedGroup},                 {"bezier_closed", kPackedBezierClosed},
    {"control_points", kPackedControlPoints}, {"winding", kPackedWinding},
};

// Big-endian words of a block, every read checked against its size.
struct words {
    const char* b;
    long size;
    // Compares n with the space left instead of adding at and n, so a huge offset taken from the
    // block cannot overflow the sum. With size 100, four bytes at 96 fit and four at 97 do not;
    // zero bytes at 100 also fit.
    bool fits(long at, long n) const { return at >= 0 && n >= 0 && at <= size && n <= size - at; }
    // On failure v keeps its old value, so callers set it to a default beforehand.
    bool get(long at, UInt32& v) const {
        if (!fits(at, 4)) return false;
        v = ReadBigEndian32(b + at);
        return true;
    }
};

// Makes no size check of its own: the block must already reach at + 4, through grow or the assign
// in parse_paths.
void put_word(std::vector<char>& block, long at, UInt32 v) { WriteBigEndian32(block.data() + at, v); }

// Ensures at least needed bytes and never shrinks. The extra 8,192 bytes leave room for 1,024 more
// 8-byte points before the next resize, so the block's size runs ahead of what is filled; the
// parser keeps its own end position and parse_paths trims the rest. Resizing may move the storage,
// so records are addressed by offset, not by pointer.
bool grow(std::vector<char>& block, long needed) {
    if (long(block.size()) >= needed) return true;
    try {
        block.resize(size_t(needed + 8192));
    } catch (const std::bad_alloc&) {
        set_script_text_error(kTextNoMemory);
        return false;
    }
    return true;
}

// Nesting level of the record being handled, shared by the parser and the text writer, which both
// call themselves for holes. Their guards lower it again on each return path, failures included.
int g_parse_depth = 0;

bool next_line(char** text, char* line, const char* keyword) { return continuation_line(text, line, keyword); }

}  // namespace

// ---- The text form ----

long parse_a_frisket(char** text, char* line, std::vector<char>& block, long offset) {
    if (g_parse_depth >= kPackedFrisketMaxDepth) return -1;
    struct depth_guard {
        depth_guard() { ++g_parse_depth; }
        ~depth_guard() { --g_parse_depth; }
    } guard;
    char kind[63];
    while (**text == ' ' || **text == '\t') ++*text;
    if (!getid(text, kind, false)) return -1;
    // A path is given either by curve points or by polygon points, never both; the kind decides
    // which of the two counts in the record is nonzero.
    const bool cpoints = std::strcmp(kind, "cpoints") == 0;
    if (!cpoints && std::strcmp(kind, "points") != 0) return -1;
    long count = 0;
    short holes = 0;
    if (!kw_long(text, nullptr, &count, 0, 10000000) || !kw_short(text, "holes", &holes, 0, 32767)) return -1;
    long grouplevel = 0, opacity = kFrisketNoOpacity, feather = 0;
    unsigned char name[256] = {0};
    bool named = false;
    if (kw_optional(text, "grouplevel") && !kw_long(text, nullptr, &grouplevel, 0, 100)) return -1;
    if (kw_optional(text, "opacity")) {
        if (!kw_long(text, nullptr, &opacity, 0, 65536)) return -1;
        // Full opacity is stored as no opacity at all, so a path read with "opacity 65536" is
        // written back without the word.
        if (opacity == 65536) opacity = kFrisketNoOpacity;
    }
    if (kw_optional(text, "feather_radius") && !kw_long(text, nullptr, &feather, 0, 0x7FFFFFFF)) return -1;
    if (kw_optional(text, "name")) {
        if (!input_qstring(text, name)) return -1;
        named = true;
        // The name is a length byte followed by its characters. Lowering the length byte is enough
        // to shorten it, since the copy below takes only that many.
        name[0] = std::min<unsigned char>(name[0], kFrisketNameLength);
    }
    // The hole count fills the low 16 bits of the flags word and the named bits are added to it.
    // The limit of 32,767 put on holes above keeps the count inside its half.
    UInt32 flags = UInt32(holes);
    for (const named_flag& f : kNamedFlags)
        if (kw_optional(text, f.word)) flags |= f.bit;
    if (!assure_eol(text)) return -1;
    // An empty name is no name: the record keeps no name area.
    if (named && name[0]) flags |= kPackedNamed;
    // The length byte and the characters are rounded up to a multiple of four to keep the
    // following words aligned: a name of 3 letters takes 4 bytes, one of 4 letters takes 8.
    const long name_size = named && name[0] ? (name[0] + 1 + 3) & ~3L : 0;
    const long K = cpoints ? count : 0, P = cpoints ? 0 : count;
    const long G = offset + 12 + 4L * holes;
    // For a path at offset 16 with two curve points, no holes and a 3-letter name, G is 28 and
    // this gives 28 + 16 + 4 + 56 = 104. A polygon path has K 0, so its points start directly
    // after the name. The result always lies at least 16 bytes past G, which is how a reader knows
    // that the settings words are present.
    const long points_at = G + 16 + name_size + kCptBytes * K;
    if (!next_line(text, line, "frisket_start_points")) return -1;
    if (!assure_eol(text)) return -1;
    // Room for the fixed part now; points are added as their lines come.
    if (!grow(block, points_at)) return -1;
    put_word(block, offset, UInt32(P));
    put_word(block, offset + 4, UInt32(points_at));
    put_word(block, offset + 8, flags);
    put_word(block, G, UInt32(grouplevel));
    put_word(block, G + 4, UInt32(opacity));
    put_word(block, G + 8, UInt32(feather));
    put_word(block, G + 12, UInt32(K));
    if (name_size) {
        // The whole area is cleared first, so the padding after the name is zero whatever the
        // block held there.
        std::memset(block.data() + G + 16, 0, size_t(name_size));
        std::memcpy(block.data() + G + 16, name, size_t(name[0]) + 1);
    }
    // From here on this is the end of the filled part: each point and each hole record moves it
    // on, and the difference from offset is the size returned.
    long at = G + 16 + name_size;
    for (long i = 0; i < count; ++i) {
        if (cpoints) {
            long fl = 0;
            SInt32 v[6];
            if (!next_line(text, line, "cpt") || !kw_long(text, "fl", &fl, 1, 0)) return -1;
            const char* const keys[6] = {"x", "y", "c1x", "c1y", "c2x", "c2y"};
            for (int k = 0; k < 6; ++k)
                if (!kw_fixed_in(text, keys[k], &v[k])) return -1;
            // The line is checked to its end and the room secured before any word of the point is
            // stored.
            if (!assure_eol(text) || !grow(block, at + kCptBytes)) return -1;
            put_word(block, at, UInt32(fl));
            for (int k = 0; k < 6; ++k) put_word(block, at + 4 + 4 * k, UInt32(v[k]));
            at += kCptBytes;
        } else {
            SInt32 x = 0, y = 0;
            if (!next_line(text, line, "fpnt") || !kw_fixed_in(text, "x", &x) || !kw_fixed_in(text, "y", &y) ||
                !assure_eol(text) || !grow(block, at + 8))
                return -1;
            put_word(block, at, UInt32(x));
            put_word(block, at + 4, UInt32(y));
            at += 8;
        }
    }
    if (!next_line(text, line, "frisket_end_points") || !assure_eol(text)) return -1;
    for (short i = 0; i < holes; ++i) {
        long n = 0;
        if (!next_line(text, line, "frisket_hole")) return -1;
        // The hole's number must be there but its value is not used; holes are taken in the order
        // they come. The different failure value passes up unchanged through outer holes, while
        // parse_paths treats every negative result alike.
        if (!kw_long(text, nullptr, &n, 1, 0)) return -12;
        if (!assure_eol(text) || !next_line(text, line, "frisket")) return -1;
        // Offsets count from the start of the block, not from the parent record, so records can be
        // reached directly at any depth. The hole is written right after everything stored so far.
        put_word(block, offset + 12 + 4L * i, UInt32(at));
        const long size = parse_a_frisket(text, line, block, at);
        if (size < 0) return size;
        at += size;
        if (!next_line(text, line, "frisket_end_hole")) return -1;
        if (!kw_long(text, nullptr, &n, 1, 0)) return -12;
        if (!assure_eol(text)) return -1;
    }
    if (!next_line(text, line, "end_frisket") || !assure_eol(text)) return -1;
    return at - offset;
}

// The reverse of parse_a_frisket: prints the record at offset and calls itself for each hole.
// Lines go out as they are made, so a failure part way leaves text already written;
// packed_block_to_text therefore checks the block beforehand.
bool unpack_frisket_to_text(const char* block, long size, long offset) {
    if (g_parse_depth >= kPackedFrisketMaxDepth) return false;
    struct depth_guard {
        depth_guard() { ++g_parse_depth; }
        ~depth_guard() { --g_parse_depth; }
    } guard;
    const words w{block, size};
    UInt32 P = 0, points_at = 0, cword = 0;
    if (!w.get(offset, P) || !w.get(offset + 4, points_at) || !w.get(offset + 8, cword)) return false;
    const long C = long(cword & 0xFFFF);
    const long G = offset + 12 + 4 * C;
    if (!w.fits(offset + 12, 4 * C)) return false;
    // A short record stores its points right after its child offsets.
    const bool full = long(points_at) != G;
    UInt32 grouplevel = 0, opacity = kFrisketNoOpacity, feather = 0, K = 0;
    if (full && (!w.get(G, grouplevel) || !w.get(G + 4, opacity) || !w.get(G + 8, feather) || !w.get(G + 12, K)))
        return false;
    // A record that has polygon points is written by them even if it also holds curve points; the
    // curve is used only when there is no polygon. A record with neither comes out as "cpoints 0".
    const bool cpoints = P == 0;
    const long count = cpoints ? long(K) : long(P);
    out("frisket %s %ld holes %ld", cpoints ? "cpoints" : "points", count, C);
    if (SInt32(grouplevel) != 0) out(" grouplevel %ld", long(SInt32(grouplevel)));
    if (opacity != kFrisketNoOpacity) out(" opacity %ld", long(opacity));
    if (feather != 0) out(" feather_radius %ld", long(SInt32(feather)));
    long name_size = 0;
    if (full && (cword & kPackedNamed)) {
        if (!w.fits(G + 16, 1)) return false;
        const long L = UInt8(block[G + 16]);
        // Must round exactly as the parser does, because the curve points are found by stepping
        // over the name. A zero length takes no room here even when the name bit is set.
        name_size = L ? (L + 1 + 3) & ~3L : 0;
        if (!w.fits(G + 16, L + 1)) return false;
        out(" name \"%.*s\"", int(L), block + G + 16 + 1);
    }
    for (const named_flag& f : kNamedFlags)
        if (cword & f.bit) out(" %s", f.word);
    out("\nfrisket_start_points\n");
    if (cpoints) {
        const long at = G + 16 + name_size;
        // One check covers all the curve points, so the reads in the loop need no test of their
        // own.
        if (!w.fits(at, kCptBytes * count)) return false;
        for (long i = 0; i < count; ++i) {
            UInt32 v[7] = {};
            for (int k = 0; k < 7; ++k) w.get(at + kCptBytes * i + 4 * k, v[k]);
            auto f = [&](int k) { return fixed_text(SInt32(v[k])); };
            out("cpt fl %ld x %s y %s c1x %s c1y %s c2x %s c2y %s\n", long(SInt32(v[0])),
                f(1).c_str(), f(2).c_str(), f(3).c_str(), f(4).c_str(), f(5).c_str(), f(6).c_str());
        }
    } else {
        // Polygon points are found through the stored offset, not by position after the settings;
        // the single check again covers the whole loop.
        if (!w.fits(long(points_at), 8 * count)) return false;
        for (long i = 0; i < count; ++i) {
            UInt32 x = 0, y = 0;
            w.get(long(points_at) + 8 * i, x);
            w.get(long(points_at) + 8 * i + 4, y);
            out("  fpnt x %s y %s\n", fixed_text(SInt32(x)).c_str(), fixed_text(SInt32(y)).c_str());
        }
    }
    out("frisket_end_points\n");
    for (long i = 0; i < C; ++i) {
        UInt32 at = 0;
        // The offset table was checked as a whole above, so this read cannot fail; the offset it
        // yields is checked by the reads of the nested call.
        w.get(offset + 12 + 4 * i, at);
        out("frisket_hole %ld\n", i);
        if (!unpack_frisket_to_text(block, size, long(at))) return false;
        out("frisket_end_hole %ld\n", i);
    }
    out("end_frisket\n");
    return true;
}

// Prints all paths of a block, or exactly one when count_one is set, without the header and end
// lines, which the handlers write. Returns false before printing anything if the code, the count
// or the structure does not hold.
bool packed_block_to_text(const char* block, long size, bool count_one) {
    const words w{block, size};
    UInt32 code = 0, count = 0;
    if (!w.get(0, code) || !w.get(4, count) || code != kPackedFrisketCode || (count_one && count != 1)) return false;
    // The whole block is checked first: offsets, counts and nesting.
    queue check;
    initqueue(&check);
    // Unpacks into a temporary queue only to learn whether the block is sound. The queue is freed
    // in either case, since a failed unpacking may have left some paths in it.
    const bool sound = unpack_frisket_block(&check, block, size, false, nullptr);
    free_frisket_queue(&check);
    if (!sound) return false;
    for (UInt32 i = 0; i < count; ++i) {
        UInt32 at = 0;
        if (!w.get(8 + 4 * long(i), at) || !unpack_frisket_to_text(block, size, long(at))) return false;
    }
    return true;
}

// ---- Recording ----

namespace {

void put_block(const token_writer& w, const char* block, long size) {
    for (long at = 0; at < size; at += kPiece)
        w.put(block + at, short(std::min(kPiece, size - at)), kElementBytes);
}

long handle_size(Handle h) { return h && *h ? long(GetHandleSize(h)) : 0; }

}  // namespace

// Writes a whole-selection token. The length is 20 plus the block: 8 bytes of header, 8 of
// rectangle and 4 of feather, so a block of 100 bytes makes a token of 120. A feather that is off
// is written as 0. An empty block or a null rectangle writes nothing. The block stays the caller's
// to dispose of.
void handle_rec_frisket_selection(Handle block, const Rect* r, session_channel* channel, bool create_undo,
                                  bool feather_on, long feather_radius) {
    const long size = handle_size(block);
    if (!size || !r) return;
    const token_writer w{channel};
    token_header h{kFrisketSelectionToken, SInt16(create_undo ? kPathTokenCreatesUndo : 0), SInt32(20 + size)};
    w.put(&h, sizeof h, kElementHeader);
    for (short v : {r->top, r->left, r->bottom, r->right}) w.s16(v);
    w.s32(SInt32(feather_on ? feather_radius : 0));
    put_block(w, *block, size);
}

// Writes a token for a single path and its operation. Here the fixed part is 12 bytes: the header
// and two shorts. read_incremental_token subtracts the same 12 to find the block's size.
void handle_rec_incremental_frisket_selection(Handle block, session_channel* channel, short operation,
                                              short antialias, bool create_undo) {
    const long size = handle_size(block);
    if (!size) return;
    const token_writer w{channel};
    token_header h{kIncrementalFrisketSelectionToken, SInt16(create_undo ? kPathTokenCreatesUndo : 0),
                   SInt32(12 + size)};
    w.put(&h, sizeof h, kElementHeader);
    w.s16(operation);
    w.s16(antialias);
    put_block(w, *block, size);
}

// Records the main canvas's current paths with its mask rectangle and feather. The packed handle
// belongs to this function and is disposed of once written.
void rec_frisket_selection(bool create_undo) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    if (!initialised(c->friskets)) initqueue(&c->friskets);
    Handle block = pack_frisket_queue(&c->friskets, kFrisketSelected | kFrisketRendered, false);
    if (!block) return;
    handle_rec_frisket_selection(block, &c->mask_rect, nullptr, create_undo, c->feather_set != 0, c->feather);
    DisposeHandle(block);
}

void rec_incremental_frisket_selection(frisket* f, short operation, short antialias, bool create_undo) {
    Handle block = f ? pack_a_frisket(f, true) : nullptr;
    if (!block) return;
    handle_rec_incremental_frisket_selection(block, nullptr, operation, antialias, create_undo);
    DisposeHandle(block);
}

void rec_translate_sel(short dx, short dy) {
    const token_writer w{nullptr};
    w.header(kTranslateSelectionToken, 12);
    w.s16(dx);
    w.s16(dy);
}

// ---- Re-rendering and moving ----

void change_friskets(canvas* c) {
    if (!c) return;
    if (c->selection_flags[kSelMarqueeTraced]) {
        clear_friskets(c, &c->mask_rect, false);
        c->selection_flags[kSelMarqueeTraced] = 0;
        if (c->window) {
            Rect r;
            c->_screen_bounding_rect(&c->mask_rect, &r);
            // A negative inset grows the rectangle by one pixel on each side, so that the marquee
            // along its edge is redrawn too.
            InsetRect(&r, -1, -1);
            InvalWindowRect(c->window, &r);
        }
    } else if (c->selection_flags[kSelMaskWithoutPaths]) {
        clear_friskets(c, &c->mask_rect, false);
        c->selection_flags[kSelMarqueeTraced] = 0;
        c->selection_flags[kSelMaskWithoutPaths] = 0;
        if (c->window) InvalWindowRect(c->window, &c->view_rect);
    }
    inval_picture_rect(c, &c->mask_rect);
    if (!initialised(c->friskets)) initqueue(&c->friskets);
    render_frisket_queue(c, &c->friskets, &c->mask_rect);
    if (c->selection_state) c->selection_rect = c->mask_rect;
    c->selection_flags[kSelMaskWithoutPaths] = 0;
    c->selection_flags[kSelMarqueeTraced] = 1;
    c->changed = true;
    inval_picture_rect(c, &c->mask_rect);
    // The marquee edges are traced again only for the main canvas; for another canvas the mask is
    // rendered but the edges stay as they were.
    if (c == canvas::main_buffer) {
        invalidate_marquee(&c->mask_rect, &c->marquee_edges);
        trace_marquee(c->pd, c->mask_rect, &c->marquee_edges);
        inval_marquee_bits();
    }
    if (document_services().set_cursor) document_services().set_cursor(-1);
    inval_frisket_commands();
    reset_feather();
    if (svc().update_fixed_dispatcher) svc().update_fixed_dispatcher(kPathFeatherCategory, frisket_palette_feather);
    if (svc().update_short_dispatcher) svc().update_short_dispatcher(kPencilCategory, get_pencil_value());
    if (svc().update_rt_corner_info) svc().update_rt_corner_info(false);
}

// Moves the selected area by dh, dv and records the move. A mask spanning columns 10 to 50 and
// moved by -60 would end at -10, so nothing is moved, saved or recorded; moved by -20 it spans -10
// to 30 and is clipped to 0 to 30.
void sel_trans(canvas* c, short dh, short dv) {
    if (!c) return;
    Rect r = c->mask_rect;
    OffsetRect(&r, dh, dv);
    if (!(r.top < c->height && r.bottom >= 0 && r.left < c->width && r.right >= 0)) return;
    Rect clipped{std::max<short>(r.top, 0), std::max<short>(r.left, 0), std::min(r.bottom, c->height),
                 std::min(r.right, c->width)};
    if (c->edit_area) set_marquee_state(c, false);
    invalidate_marquee(&c->mask_rect, &c->marquee_edges);
    // The undo must cover both where the area was and where it lands, and be saved before the
    // pixels move. In the example of columns 10 to 50 moved by -20, that is 0 to 50.
    Rect undo_area = c->mask_rect;
    UnionRect(&undo_area, &clipped, &undo_area);
    save_selection_undo(c, &undo_area, kUndoSelectionMove);
    translate_selection(c, dh, dv);
    // Set only after the move, because translate_selection works from the old rectangle still held
    // in the canvas.
    c->mask_rect = clipped;
    if (c == canvas::main_buffer) dirty_selection(&clipped);
    c->changed = true;
    if (c->edit_area) set_marquee_state(c, true);
    rec_translate_sel(dh, dv);
}

// ---- Script handlers ----

namespace {

// The contents of either selection token after its header. The whole-selection token fills the
// rectangle and feather, the incremental one the operation and antialias; the others keep these
// defaults.
struct path_token {
    Rect r{0, 0, 0, 0};
    SInt32 feather = 0;
    short operation = 0, antialias = 1;
    std::vector<char> block;
};

bool read_block(session_channel* c, long size, std::vector<char>& block) {
    // Eight bytes are the least a block can have: its code and its path count.
    if (size < 8) return token_has_data(nullptr, 0);
    block.clear();
    // Read piece by piece, so that a length the channel does not hold fails when it ends.
    for (long at = 0; at < size; at += kPiece) {
        const long n = std::min(kPiece, size - at);
        try {
            block.resize(size_t(at + n));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (session_get_bytes(c, block.data() + at, short(n), kElementBytes)) return false;
    }
    return true;
}

// Reads the fields in the order handle_rec_frisket_selection writes them. The smallest length is
// 28, the 20 fixed bytes and a block of 8. The header has already been read by the caller.
bool read_selection_token(session_channel* c, const token_header* h, path_token& t) {
    if (!h || h->length < 28) return token_has_data(nullptr, 0);
    for (short* v : {&t.r.top, &t.r.left, &t.r.bottom, &t.r.right})
        if (session_get_bytes(c, reinterpret_cast<char*>(v), 2, kElementShorts)) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&t.feather), 4, kElementFixed)) return false;
    return read_block(c, long(h->length) - 20, t.block);
}

bool read_incremental_token(session_channel* c, const token_header* h, path_token& t) {
    if (!h || h->length < 20) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&t.operation), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&t.antialias), 2, kElementShorts))
        return false;
    // The values are checked here as well as in the text parser, since a token need not have come
    // from text.
    if (t.operation < 0 || t.operation > 7 || (t.antialias != 0 && t.antialias != 1)) return false;
    return read_block(c, long(h->length) - 12, t.block);
}

// Copies the block into a new handle that the caller must dispose of; null when there is no memory
// for it.
Handle to_handle(const std::vector<char>& block) {
    Handle h = NewHandle(Size(block.size()));
    if (h) std::memcpy(*h, block.data(), block.size());
    return h;
}

void reserve(long size) { RIP_memory_prep(UInt64(size + kPlaybackReserve)); }

// Reports the shortage and sets aborted. The play functions may then return normally, as their
// handlers test aborted before reporting success.
void out_of_memory() {
    if (document_services().stop_alert) document_services().stop_alert(kMemoryAlert);
    aborted = true;
}

// The paths of a text form after its header line, into the block after its offset table.
bool parse_paths(char** text, long count, std::vector<char>& block, const char* end_keyword) {
    char line[258];
    // The first record follows the code, the count and one offset per path: with two paths it
    // starts at 16. The table is filled in as each path's position becomes known.
    long at = 8 + 4 * count;
    try {
        block.assign(size_t(at), 0);
    } catch (const std::bad_alloc&) {
        set_script_text_error(kTextNoMemory);
        return false;
    }
    put_word(block, 0, kPackedFrisketCode);
    put_word(block, 4, UInt32(count));
    for (long i = 0; i < count; ++i) {
        if (!continuation_line(text, line, "frisket")) return false;
        put_word(block, 8 + 4 * i, UInt32(at));
        const long size = parse_a_frisket(text, line, block, at);
        if (size < 0) return false;
        at += size;
    }
    // Drops the spare room left by grow, so that the token's length, taken from the block's size,
    // covers only real data.
    block.resize(size_t(at));
    return continuation_line(text, line, end_keyword) && assure_eol(text);
}

// When a token is played, the text argument carries the playback state instead of text; a null one
// is allowed and counts as the current format.
playback_state* state_of(char** text) { return reinterpret_cast<playback_state*>(text); }
bool current_format(const playback_state* s) { return !s || s->format_known; }

// False when the token (or one of the run after it) cannot be read.
bool play_frisket_selection(session_channel* ch, token_header* h, char** text) {
    playback_state* state = state_of(text);
    canvas* c = canvas::main_buffer;
    path_token t;
    token_header header = *h;
    // A run of path selections applies only the last.
    for (;;) {
        if (!read_selection_token(ch, &header, t)) return false;
        const long back = get_session_offset(ch);
        // Looks ahead at the next header. If it is another path selection, the loop reads its
        // contents over the ones just read; otherwise the channel is set back so that the player
        // sees that header again. The flags of the last header are thus the ones that decide about
        // the undo.
        token_header next{};
        if (session_get_bytes(ch, reinterpret_cast<char*>(&next), 8, kElementHeader) == 0 &&
            next.token == kFrisketSelectionToken) {
            // Ends the run without applying any selection, so the canvas stays as it was.
            if (document_services().test_abort && document_services().test_abort()) return true;
            header = next;
            continue;
        }
        // The end of the stream is no next token: this one applies.
        session_address(ch, back);
        break;
    }
    if (!c || !c->edit_area) return true;
    c->feather = t.feather;
    c->feather_set = t.feather > 0 ? 1 : 0;
    // Another feather than the palette shows: the path settings start afresh, as for a new file.
    if (t.feather != frisket_palette_feather) frisket_new_file();
    reserve(long(t.block.size()));
    // Saved before the old paths are cleared below, while there is still something to return to.
    if (header.flags & kPathTokenCreatesUndo) save_frisket_only_undo(c, kUndoPathsOnly);
    // Another format is recorded as it was read, before any mapping and with its undo flag. The
    // current format is recorded at the end instead, from the paths as they were mapped and
    // rendered.
    if (!current_format(state)) {
        Handle block = to_handle(t.block);
        if (!block) {
            out_of_memory();
            return true;
        }
        handle_rec_frisket_selection(block, &t.r, nullptr, header.flags & kPathTokenCreatesUndo, true, t.feather);
        DisposeHandle(block);
    }
    // The hotspots' former state is kept and given back on both ways out below.
    const bool hotspots = hide_frisket_hotspots(c);
    clear_selection(c);
    if (!initialised(c->friskets)) initqueue(&c->friskets);
    if (!unpack_frisket_block(&c->friskets, t.block.data(), long(t.block.size()), true, nullptr)) {
        restore_frisket_hotspots(c, hotspots);
        return true;
    }
    for (queue* q = c->friskets.next; q != &c->friskets; q = q->next) frisket_of(q)->flags |= kFrisketSelected;
    if (state && state->mapping_active) {
        for (queue* q = c->friskets.next; q != &c->friskets; q = q->next) xform_frisket(state, frisket_of(q));
        // The transform moves the points, so the stored bounds are computed again before the paths
        // are rendered.
        frisket_bounds_queue(&c->friskets, false);
        xform_Rect(state, &t.r);
        c->feather = xform_size(state, c->feather);
    }
    if (current_format(state)) {
        // Inverted paths go last, each found moved after the current last.
        queue* last = c->friskets.previous;
        for (queue* q = last; q != &c->friskets;) {
            // The neighbour is taken before the path is moved, so the walk goes on from the old
            // place and never meets a moved path again. As the walk runs backwards, inverted paths
            // before the last one change their order: A, I1, B, I2 becomes A, B, I2, I1.
            queue* before = q->previous;
            if ((frisket_of(q)->flags & kFrisketInverted) && q != c->friskets.previous) {
                remqueue(q);
                insqueue(c->friskets.previous, q);
            }
            q = before;
        }
    }
    lock_frisket_queue(&c->friskets);
    render_frisket_queue(c, &c->friskets, &c->mask_rect);
    unlock_frisket_queue(&c->friskets);
    c->selection_flags[kSelMaskWithoutPaths] = 0;
    c->selection_flags[kSelMarqueeTraced] = 1;
    c->selection_flags[kSelSelectionActive] = 1;
    c->changed = true;
    c->selection_rect = c->mask_rect;
    c->_screen_bounding_rect(&c->selection_rect, &c->selection_screen_rect);
    inval_picture_rect(c, &c->mask_rect);
    invalidate_marquee(&c->mask_rect, &c->marquee_edges);
    trace_marquee(c->pd, c->mask_rect, &c->marquee_edges);
    external_set_pencil(2);
    restore_frisket_hotspots(c, hotspots);
    // The record is made without the undo flag, whatever the played token carried.
    if (current_format(state)) rec_frisket_selection(false);
    // A played selection of no paths ends the path-drawing mode and hides the marquee.
    fri_reset(true);
    if (svc().menu_update) svc().menu_update();
    return true;
}

// Applies one path to the current selection in one of three ways: operation 0 replaces the
// selection, a mask without paths gets the path rendered into it, and otherwise the path joins the
// queue and the whole queue is rendered again. The token is recorded as it was read, before the
// path is unpacked and mapped.
void play_incremental(session_channel*, token_header* h, path_token& t, char** text) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->edit_area) return;
    playback_state* state = state_of(text);
    reserve(long(t.block.size()));
    if (h->flags & kPathTokenCreatesUndo) save_frisket_only_undo(c, kIncrementalFrisketSelectionToken);
    Handle block = to_handle(t.block);
    if (!block) return out_of_memory();
    handle_rec_incremental_frisket_selection(block, nullptr, t.operation, t.antialias, h->flags & kPathTokenCreatesUndo);
    frisket* f = unpack_a_frisket(block);
    DisposeHandle(block);
    if (!f) return;
    toggle_selection_antialias(t.antialias != 0);
    f->flags |= kFrisketSelected | kFrisketRendered;
    // Operation 2 is carried by the path itself as an inverted path.
    if (t.operation == 2) f->flags |= kFrisketInverted;
    if (state && state->mapping_active) {
        xform_frisket(state, f);
        frisket_bounds(f);
    }
    if (!initialised(c->friskets)) initqueue(&c->friskets);
    const bool hotspots = hide_frisket_hotspots(c);
    if (t.operation == 0) {
        clear_selection(c);
        // From here the queue owns the path. The branch for a mask without paths links it nowhere
        // and has to free it.
        insqueue(c->friskets.previous, &f->link);
        lock_frisket_queue(&c->friskets);
        render_frisket_queue(c, &c->friskets, &c->mask_rect);
        unlock_frisket_queue(&c->friskets);
        c->selection_rect = c->mask_rect;
        c->selection_flags[kSelMarqueeTraced] = 1;
        c->selection_flags[kSelMaskWithoutPaths] = 0;
        c->_screen_bounding_rect(&c->selection_rect, &c->selection_screen_rect);
        inval_picture_rect(c, &c->mask_rect);
        invalidate_marquee(&c->mask_rect, &c->marquee_edges);
        trace_marquee(c->pd, c->mask_rect, &c->marquee_edges);
    } else if (c->selection_flags[kSelMaskWithoutPaths]) {
        Rect changed{0, 0, 0, 0};
        // Rendered straight into the mask: change_friskets would clear the mask first, and the
        // queue holds no paths that could draw it again.
        render_frisket_and_feather(c, f, &changed);
        if (!empty_rect(changed)) {
            dirty_selection(&changed);
            inval_picture_rect(c, &changed);
        }
        c->selection_flags[kSelMarqueeTraced] = 1;
        freefrisket(f);
    } else {
        // Set before the call because change_friskets clears the old mask only when a flag says
        // that there is one; without it the new rendering would go over the old.
        c->selection_flags[kSelMarqueeTraced] = 1;
        insqueue(c->friskets.previous, &f->link);
        change_friskets(c);
    }
    c->selection_flags[kSelSelectionActive] = 1;
    external_set_pencil(2);
    restore_frisket_hotspots(c, hotspots);
    c->changed = true;
    if (svc().menu_update) svc().menu_update();
}

}  // namespace

// Handles the whole-selection command in each mode. Text is parsed completely before the first
// token byte is written, so a faulty script leaves no partial token on the channel.
bool proc_frisket_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("frisket_selection", proc_frisket_selection);
            register_token(kFrisketSelectionToken, proc_frisket_selection, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            const bool undo = kw_optional(text, "create_undo");
            Rect r{0, 0, 0, 0};
            short count = 0;
            long feather = 0;
            if (!kw_short(text, "top", &r.top, -32767, 32767) || !kw_short(text, "left", &r.left, -32767, 32767) ||
                !kw_short(text, "bottom", &r.bottom, -32767, 32767) ||
                !kw_short(text, "right", &r.right, -32767, 32767) || !kw_short(text, "count", &count, 0, 32767) ||
                !kw_fixed(text, "feather", &feather, 0, kMaxTokenFeather) || !assure_eol(text))
                return false;
            std::vector<char> block;
            if (!parse_paths(text, count, block, "frisket_selection_end")) return false;
            const token_writer w{c};
            token_header th{kFrisketSelectionToken, SInt16(undo ? kPathTokenCreatesUndo : 0),
                            SInt32(20 + block.size())};
            w.put(&th, sizeof th, kElementHeader);
            for (short v : {r.top, r.left, r.bottom, r.right}) w.s16(v);
            w.s32(SInt32(feather));
            put_block(w, block.data(), long(block.size()));
            return true;
        }
        case kScriptTokenToText: {
            path_token t;
            if (!read_selection_token(c, h, t)) return false;
            // The path count is needed for the header line, so the code and count are read here
            // ahead of the full check.
            const words w{t.block.data(), long(t.block.size())};
            UInt32 code = 0, count = 0;
            if (!w.get(0, code) || !w.get(4, count) || code != kPackedFrisketCode) return false;
            out("frisket_selection%s top %d left %d bottom %d right %d count %ld feather %s\n",
                (h->flags & kPathTokenCreatesUndo) ? " create_undo" : "", t.r.top, t.r.left, t.r.bottom,
                t.r.right, long(count), fixed_text(SInt32(t.feather)).c_str());
            if (!packed_block_to_text(t.block.data(), long(t.block.size()), false)) return false;
            script_output("frisket_selection_end\n");
            return true;
        }
        case kScriptPlay:
            return play_frisket_selection(c, h, text) && !aborted;
        case kScriptListElements: {
            if (!h) return false;
            // Steps over the rectangle, so that the offset given to the slider is that of the
            // feather. The feather and the block are then read as well, to leave the channel at
            // the token's end.
            session_get_bytes(c, nullptr, 8, kElementBytes);
            add_sl_slider_fixed(kFeatherLabel, get_session_offset(c), 0, 1000L << 16, 0x8000, 2);
            path_token t;
            if (session_get_bytes(c, nullptr, 4, kElementBytes)) return false;
            return read_block(c, long(h->length) - 20, t.block);
        }
        default:
            return true;
    }
}

// Handles the single-path command. Its text closes with the same end line as a whole selection,
// and its block has the same form with a count of 1, so parse_paths and packed_block_to_text serve
// both.
bool proc_incremental_frisket_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("incremental_frisket_selection", proc_incremental_frisket_selection);
            register_token(kIncrementalFrisketSelectionToken, proc_incremental_frisket_selection, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            short op = 0, antialias = 1;
            // The operation comes before create_undo, the reverse of the other command, where
            // create_undo stands first. The text written below keeps to this order so that it can
            // be read back.
            if (!kw_short(text, "op", &op, 0, 7)) return false;
            const bool undo = kw_optional(text, "create_undo");
            if (kw_optional(text, "antialias") && !kw_short(text, nullptr, &antialias, 0, 1)) return false;
            if (!assure_eol(text)) return false;
            std::vector<char> block;
            if (!parse_paths(text, 1, block, "frisket_selection_end")) return false;
            Handle hb = to_handle(block);
            if (!hb) return false;
            handle_rec_incremental_frisket_selection(hb, c, op, antialias, undo);
            DisposeHandle(hb);
            return true;
        }
        case kScriptTokenToText: {
            path_token t;
            if (!read_incremental_token(c, h, t)) return false;
            const bool undo = h->flags & kPathTokenCreatesUndo;
            out("incremental_frisket_selection op %d%s antialias %d\n", t.operation, undo ? " create_undo" : "",
                t.antialias);
            if (!packed_block_to_text(t.block.data(), long(t.block.size()), true)) return false;
            script_output("frisket_selection_end\n");
            return true;
        }
        case kScriptPlay: {
            path_token t;
            if (!read_incremental_token(c, h, t)) return false;
            play_incremental(c, h, t, text);
            return !aborted;
        }
        case kScriptListElements: {
            path_token t;
            return read_incremental_token(c, h, t);
        }
        default:
            return true;
    }
}

// Handles a move of the selection by whole pixels. The token has a fixed length of 12, the header
// and two shorts, and any other length is refused.
bool proc_translate_sel(short mode, session_channel* c, token_header* h, char** text, bool) {
    short dx = 0, dy = 0;
    auto read = [&] {
        if (!h || h->length != 12) return token_has_data(nullptr, 0);
        return !session_get_bytes(c, reinterpret_cast<char*>(&dx), 2, kElementShorts) &&
               !session_get_bytes(c, reinterpret_cast<char*>(&dy), 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("translate_selection", proc_translate_sel);
            register_token(kTranslateSelectionToken, proc_translate_sel, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "dx", &dx, 1, 0) || !kw_short(text, "dy", &dy, 1, 0) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kTranslateSelectionToken, 12);
            w.s16(dx);
            w.s16(dy);
            return true;
        }
        case kScriptTokenToText:
            if (!read()) return false;
            out("translate_selection dx %d dy %d\n", dx, dy);
            return true;
        case kScriptPlay:
            if (!read()) return false;
            // With no open document the token counts as played, its two values having been read.
            if (canvas* doc = canvas::main_buffer; doc && doc->edit_area) sel_trans(doc, dx, dy);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // Each value is listed at the channel's current offset and then skipped, so that the
            // next one is listed at its own place.
            add_sl_short(kDxLabel, get_session_offset(c), 1, 0);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            add_sl_short(kDyLabel, get_session_offset(c), 1, 0);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            return true;
        default:
            return true;
    }
}

void install_path_scripts() {
    static const script_handler handlers[] = {proc_frisket_selection, proc_translate_sel,
                                              proc_incremental_frisket_selection};
    // The number must match the length of the table above.
    add_script_handlers(handlers, 3);
}
