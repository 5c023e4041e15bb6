/*
 * Codes image lines into RIFF blocks on a stream and decodes them again, together with resource
 * records kept in the same block. A line is split into byte planes, differenced along itself and
 * against the line above, then stored as Huffman codes, runs or plain bytes, whichever fits best;
 * raw blocks skip this. A writer opens with ro_open, puts out the header and tables, gathers
 * counts with ro_compute, builds the code with ro_write_dictionary, then codes lines after
 * ro_chunk, and ro_close goes back to fill in offsets. A reader goes through ri_open, ri_chunk and
 * ri_scan. Tree, dictionary and lookup table are globals shared between blocks, so the last
 * dictionary built or loaded serves them all.
 */
#include "fileio/native/RiffCodec.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <omp.h>
#include <ostream>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "document/canvas/Canvas.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/Resources.h"

// When set, it stands in for canvas::main_buffer while ri_GetResource asks for memory.
canvas* riff_main_buffer = nullptr;
// A negative branch is a leaf with its symbol in the low byte; other branches lead to a further
// entry. After huff_dict they hold file offsets (4 times the entry number), after read_dictionary
// plain entry numbers, and the decoder needs the second form.
dictent* dictionary = nullptr;
short dictionary_count = 0;
// Nodes 0 to 255 are the leaves of the byte values, so huffscan finds a byte's code at
// h_tree[byte]; joined nodes follow from 256.
h_node* h_tree = nullptr;

namespace {

// 256 leaves need at most 255 joins, 511 nodes in all.
constexpr int kTreeNodes = 512;
constexpr size_t kResourceHeaderSize = kRiffResourceHeaderSize;
// Offsets are stored as signed 32-bit fields counted from the block's base, not from the start of
// the stream.
constexpr SInt64 kMaxOffset = std::numeric_limits<SInt32>::max();
constexpr UInt32 kMaxCodedLine = 65534;  // the 16-bit line length, kept even

// The lines of one worker, [from, to) of the batch: each line's split and deltas from its own
// pixels and the line before's, so that a worker needs only the line before its first.
struct LineRun {
    // work holds the line being transformed and prev the state of the line above; out collects the
    // worker's coded lines until the team has finished and they can be written in order.
    std::vector<UInt8> work, prev, coded, rle, out;
    // A worker's own tally, added to the caller's after the team ends, so that no two threads
    // touch the same counter.
    long counts[256] = {};
};

// The buffers of one block, kept together so that one allocation failure frees them all;
// those of the batches are kept from one batch to the next.
struct Buffers {
    std::vector<UInt8> coded, rle, prev, work;
    std::vector<RIFF_Extended_Chunk> table;
    std::vector<LineRun> runs;
    // For ri_scan_lines: the coded bytes of a batch as read, and the lines decoded from them.
    std::vector<UInt8> batch_coded, batch_lines;
};

// The block's raw pointers (coded, rle, prev, work, table) point into these buffers. Functions
// here cast a RIFF_IO_Block back to this type, so a block must come from ro_open or ri_open and
// end in ro_close or ri_close.
struct OwnedBlock : RIFF_IO_Block {
    Buffers buffers;
};

// The longest coded form of a line: 4 header bytes plus all bytes but the first, which sits in the
// header, rounded up to even. A line of 5 bytes gives 8, one of 6 gives 10.
UInt32 limit_of(UInt32 length) { return (length + 4) & ~1u; }

// A width every format can code: a line of one byte is below the reader's least coded line,
// and a four-byte line must fit the 16-bit coded length.
bool codable_width(short width) {
    // Tested with format 5, four bytes a pixel, because a later chunk may switch to such a format.
    // The widest line that passes has 16382 pixels: 4 * 16382 + 4 = 65532.
    return width >= 2 && limit_of(riff_line_length(5, width)) <= kMaxCodedLine;
}

// Format, line length and longest coded line have to change together, and all follow from the
// width; whoever changes the width calls this again.
void set_format(RIFF_IO_Block* b, short format) {
    b->format = format;
    b->line_length = riff_line_length(format, b->width);
    b->max_line = limit_of(b->line_length);
}

// Formats whose pixels are 32-bit words and are split into four planes; the others take one byte a
// pixel.
bool four_byte(short format) { return format == 5 || format == 7 || format == 9; }

// Evenness is counted from the block's base, since a block may begin at an odd place in the
// stream. A stream that cannot tell its position gets no padding.
void pad_to_even(RIFF_IO_Block* b) {
    const SInt64 at = SInt64(b->out->tellp());
    if (at >= 0 && ((at - b->base) & 1)) b->out->put(0);
}

// The position relative to the base, or -1 with the stream marked failed when it is unknown or too
// large for an offset field. Callers give up on -1, and the writer learns of it from the stream.
SInt64 offset_here(RIFF_IO_Block* b) {
    const SInt64 at = SInt64(b->out->tellp());
    if (at < 0 || at - b->base > kMaxOffset) {
        b->out->setstate(std::ios::failbit);
        return -1;
    }
    return at - b->base;
}

bool read_exact(std::istream& in, void* buffer, size_t count) {
    in.read(static_cast<char*>(buffer), std::streamsize(count));
    return size_t(in.gcount()) == count;
}

// Seeks the reading block to base + offset when that lies inside the stream.
bool seek_in(RIFF_IO_Block* b, SInt64 offset, SInt64 need = 0) {
    // need is how many bytes must follow the offset; with 0 the very end of the stream is still
    // accepted.
    if (offset < 0 || b->base + offset + need > b->stream_end) return false;
    // A short read earlier leaves the stream failed, and seekg would then do nothing.
    b->in->clear();
    b->in->seekg(std::streamoff(b->base + offset));
    return bool(*b->in);
}

// The plane split and the delta along the line, into w.
void split_and_delta(short format, short width, UInt32 n, const void* line, UInt8* w) {
    // Like bytes are brought together, high bytes first: the pixels 0x01020304 and 0x05060708
    // become 01 05 02 06 03 07 04 08. Neighbouring bytes then differ little and the differences
    // below are small.
    if (four_byte(format)) {
        const UInt32* px = static_cast<const UInt32*>(line);
        const UInt32 count = UInt32(width);
        for (UInt32 i = 0; i < count; ++i) {
            const UInt32 v = px[i];
            w[i] = UInt8(v >> 24);
            w[count + i] = UInt8(v >> 16);
            w[2 * count + i] = UInt8(v >> 8);
            w[3 * count + i] = UInt8(v);
        }
    } else {
        std::memcpy(w, line, n);
    }
    // Goes from the end so that w[i - 1] still has its own value when it is subtracted: 10 12 15
    // becomes 10 2 3. The difference runs across plane borders too, and the reader's single
    // running sum relies on that. n must be at least 1.
    for (UInt32 i = n - 1; i >= 1; --i) w[i] = UInt8(w[i] - w[i - 1]);
}

// The delta from the line before (whose split and delta p holds), which p then takes; the
// first line of a chunk keeps its own values.
void delta_from_previous(UInt8* w, UInt8* p, UInt32 n, bool first) {
    // With nothing above it, the line stays as it is in w and is copied as the base for the next
    // one.
    if (first) {
        std::memcpy(p, w, n);
        return;
    }
    for (UInt32 i = 0; i < n; ++i) {
        // Kept before it is overwritten, because p must end up with the line itself and not with
        // its difference. Bytes wrap: 5 below 250 gives 11, and the reader's 250 + 11 comes back
        // to 5.
        const UInt8 v = w[i];
        w[i] = UInt8(v - p[i]);
        p[i] = v;
    }
}

// The plane split and the two deltas, leaving the transformed line in work (and prev).
void transform(RIFF_IO_Block* b, const void* line) {
    // lines_done decides whether this is a chunk's first line, so ro_chunk has to have reset it
    // before a new chunk's lines come.
    split_and_delta(b->format, b->width, b->line_length, line, b->work);
    delta_from_previous(b->work, b->prev, b->line_length, b->lines_done == 0);
}

// Raw pixels go out whole, in big-endian order and without the plane split; finish_line reads them
// back the same way. The work buffer is only scratch space here.
void write_raw(RIFF_IO_Block* b, const void* line) {
    if (four_byte(b->format)) {
        const UInt32* px = static_cast<const UInt32*>(line);
        UInt8* w = b->work;
        for (short i = 0; i < b->width; ++i) WriteBigEndian32(w + 4 * i, px[i]);
        b->out->write(reinterpret_cast<const char*>(w), b->line_length);
    } else {
        b->out->write(static_cast<const char*>(line), b->line_length);
    }
}

// The header before each coded line: its form, its first byte uncoded, and its full length with
// the header and padding. The length is cut to 16 bits for run coding that grew too long;
// code_line drops such a form, so the cut value does not reach the stream.
void put_line_header(UInt8* out, UInt8 form, UInt8 first, UInt32 total) {
    out[0] = form;
    out[1] = first;
    WriteBigEndian16(out + 2, UInt16(std::min<UInt32>(total, 0xFFFF)));
}

// Assigns codes depth first, bit 0 first. Codes longer than 31 bits cannot be kept: their
// length reads 0, which keeps the symbol out of every Huffman line.
void assign(short node, SInt32 code, int depth, SInt64& total) {
    // A node's code is its parent's code moved up one bit with the branch taken added at the
    // bottom, its length the depth.
    h_node& n = h_tree[node];
    n.code = depth <= 31 ? code : 0;
    n.flags = UInt8((n.flags & ~kNodeLengthMask) | (depth <= 31 ? depth : 0));
    if (n.flags & kNodeLeaf) {
        // Adds up to the number of bits that all counted bytes take in this code.
        total += SInt64(depth) * n.weight;
        return;
    }
    if (n.zero >= 0) assign(n.zero, SInt32(UInt32(code) << 1), depth + 1, total);
    if (n.one >= 0) assign(n.one, SInt32((UInt32(code) << 1) | 1), depth + 1, total);
}

// Numbers parents before children, so the root is entry 0, where decoding starts, and next ends as
// the number of entries.
void number_internal(short node, UInt16& next) {
    h_node& n = h_tree[node];
    if (n.flags & kNodeLeaf) return;
    n.number = next++;
    if (n.zero >= 0) number_internal(n.zero, next);
    if (n.one >= 0) number_internal(n.one, next);
}

// A leaf gets the top bit set, so symbol 65 becomes 0x8041 and reads as negative. An inner node
// becomes the byte offset of its four-byte entry in the file: entry 3 gives 12.
SInt16 branch_field(short child) {
    const h_node& c = h_tree[child];
    return (c.flags & kNodeLeaf) ? SInt16(0x8000 | c.symbol) : SInt16(4 * c.number);
}

// Inner nodes made by h_build have both children, so neither branch needs a test. The numbers must
// have been given first.
void fill_dictionary(short node) {
    const h_node& n = h_tree[node];
    if (n.flags & kNodeLeaf) return;
    dictionary[n.number].zero = branch_field(n.zero);
    dictionary[n.number].one = branch_field(n.one);
    fill_dictionary(n.zero);
    fill_dictionary(n.one);
}

// currently_native is true when writing (to file order) and false when reading (to the machine's
// order).
void flip_own_type(OSType type, short id, void* data, long length, bool currently_native) {
    if (length > 0)
        CoreEndianFlipData(kCoreEndianResourceManagerDomain, type, id, data, UInt32(length),
                           currently_native);
}

// Decoding walks the dictionary bit by bit; a table of every path of kLookupBits bits from the
// root takes most symbols in one step. It is made again whenever the dictionary changes.
constexpr int kLookupBits = 11;
// One slot of the decoder's table. A code shorter than kLookupBits fills each slot that begins
// with its bits: a 3-bit code takes 2^8 = 256 of the 2048.
struct Lookup {
    enum : UInt8 { kLeaf, kInner, kBroken };
    SInt16 value = 0;  // the symbol of a leaf, the entry reached by an inner path
    UInt8 bits = 0;    // a leaf's code length
    UInt8 kind = kBroken;
};
Lookup g_lookup[1 << kLookupBits];
// Set wherever the shared dictionary changes; the decoder rebuilds the table when it finds this
// set.
bool g_lookup_dirty = true;

// Walks the dictionary from the root for each of the 2048 bit patterns, taking the highest bit
// first as the decoder does.
void build_lookup() {
    for (UInt32 p = 0; p < (1u << kLookupBits); ++p) {
        Lookup l;
        l.kind = Lookup::kInner;
        SInt16 e = 0;
        for (int i = 0; i < kLookupBits; ++i) {
            const int b = (p >> (kLookupBits - 1 - i)) & 1;
            const SInt16 f = b ? dictionary[e].one : dictionary[e].zero;
            if (f < 0) {
                // The cut to a byte drops the leaf mark and leaves the symbol; i + 1 is the number
                // of bits the code really used.
                l = {SInt16(UInt8(f)), UInt8(i + 1), Lookup::kLeaf};
                break;
            }
            // Leads outside the dictionary. The slot is marked so that decoding fails there
            // instead of reading past the entries.
            if (f >= dictionary_count) {
                l.kind = Lookup::kBroken;
                break;
            }
            e = f;
        }
        // All 11 bits were used without meeting a leaf, so decoding goes on bit by bit from entry
        // e.
        if (l.kind == Lookup::kInner) l.value = e;
        g_lookup[p] = l;
    }
    g_lookup_dirty = false;
}

// The program's built-in dictionary, already in memory form.
bool load_default_dictionary() {
    Handle h = GetResource(kRiffDefaultDictionaryType, 0);
    if (!h || !*h) return false;
    const Size size = GetHandleSize(h);
    // Four bytes an entry, and no more entries than the dictionary array is made for.
    const short count = short(std::min<Size>(size / 4, kRiffMaxDictionary));
    if (count <= 0) return false;
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    for (short i = 0; i < count; ++i) {
        // Copied without a byte swap, as the resource holds entry numbers in the machine's own
        // order.
        std::memcpy(&dictionary[i].zero, p + 4 * i, 2);
        std::memcpy(&dictionary[i].one, p + 4 * i + 2, 2);
    }
    dictionary_count = count;
    g_lookup_dirty = true;
    // Each branch must be a leaf (negative) or an existing entry, or a decoder following it would
    // leave the table.
    for (short i = 0; i < count; ++i)
        for (SInt16 f : {dictionary[i].zero, dictionary[i].one})
            if (f >= count) return false;
    return true;
}

}  // namespace

// May be called again at no cost: it allocates just what is still missing. Writing a dictionary
// needs both arrays.
bool riff_init() {
    if (!dictionary) dictionary = new (std::nothrow) dictent[kRiffMaxDictionary + 1];
    if (!h_tree) h_tree = new (std::nothrow) h_node[kTreeNodes];
    return dictionary && h_tree;
}

// Bytes of one uncoded line. Passing format 5 gives the largest length a width can have, which is
// how buffers are sized here.
UInt32 riff_line_length(short format, short width) {
    if (width <= 0) return 0;
    return four_byte(format) ? 4 * UInt32(width) : UInt32(width);
}

// ---- writing --------------------------------------------------------------------------------

RIFF_IO_Block* ro_open(std::ostream& out, short rows, short width, short format,
                       short chunk_entries, bool raw, long base) {
    if (rows < 0 || width < 0 || chunk_entries < 0) return nullptr;
    // A base of -1 means the block begins where the stream stands now, so that place must be
    // known.
    if (base == -1 && SInt64(out.tellp()) < 0) return nullptr;
    OwnedBlock* b = new (std::nothrow) OwnedBlock;
    if (!b) return nullptr;
    b->out = &out;
    b->base = base == -1 ? SInt64(out.tellp()) : SInt64(base);
    b->rows = rows;
    b->width = width;
    b->levels = kRiffLevels;
    // A block without an image, for resources alone. It gets no line buffers; its null work
    // pointer is what the line functions test.
    if (rows == 0 && width == 0) return b;
    // A width the line coder cannot handle is written raw even when the caller did not ask for it.
    b->raw = raw || !codable_width(width);
    set_format(b, format);

    // Every offset of the block must fit its 32-bit field: the worst it could reach is
    // computed before anything is written.
    const SInt64 line = b->raw ? SInt64(riff_line_length(5, width))
                               : SInt64(limit_of(riff_line_length(5, width)));
    // At least three chunks are counted, for the three offsets in the header; the 1 added to each
    // chunk below is its padding byte.
    const SInt64 chunks = std::max<SInt64>(3, chunk_entries);
    const SInt64 worst = SInt64(kRiffHeaderSize) + 4 * 256 + 4 * (kRiffMaxDictionary + 1) +
                         8 * SInt64(chunk_entries) + chunks * (SInt64(rows) * line + 1);
    if (worst > kMaxOffset) {
        delete b;
        return nullptr;
    }
    try {
        const size_t l = riff_line_length(5, width);
        Buffers& f = b->buffers;
        // Room for the worst Huffman line: codes run to 31 bits, just under 4 bytes for each byte
        // of the line, plus the header and padding. huffscan does not check the buffer itself.
        f.coded.assign(4 * l + 2, 0);
        // Run coding can lengthen a line: a literal piece costs 2 extra bytes and may be as short
        // as 4 bytes, or less at the line's end. Twice the line's limit covers that.
        f.rle.assign(2 * limit_of(UInt32(l)) + 16, 0);
        f.prev.assign(l + 16, 0);
        f.work.assign(l + 16, 0);
        // At least one entry, so that there is an element to point at even with no extended table.
        f.table.assign(std::max<size_t>(1, size_t(chunk_entries)), RIFF_Extended_Chunk{});
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    b->coded = b->buffers.coded.data();
    b->rle = b->buffers.rle.data();
    b->prev = b->buffers.prev.data();
    b->work = b->buffers.work.data();
    b->table = b->buffers.table.data();
    b->table_entries = chunk_entries;
    if (b->raw) b->header.flags |= kRiffRaw;
    return b;
}

// Has to be the first thing written, at the base: ro_close writes over it once the offsets are
// known. The raw flag is put in again so that a header filled in after ro_open still tells the
// reader how the lines are kept.
void ro_write_header(RIFF_IO_Block* b) {
    UInt8 bytes[kRiffHeaderSize];
    if (b->raw) b->header.flags |= kRiffRaw;
    riffByteSwapHeader(b->header, bytes);
    b->out->write(reinterpret_cast<const char*>(bytes), kRiffHeaderSize);
}

// The table maps each value to itself. It comes right after the header, where ri_open steps over
// it to reach the dictionary.
void ro_write_value_table(RIFF_IO_Block* b) {
    char values[256];
    for (int i = 0; i < 256; ++i) values[i] = char(i);
    b->header.levels = kRiffLevels;
    b->out->write(values, 256);
}

// The steps depend on each other: the tree gives the code lengths, the numbering gives the
// entries, and the entries go out. Counts should come from the lines written later; a byte value
// that was not counted has no code, and lines with it fall back to runs or stored bytes.
bool ro_write_dictionary(RIFF_IO_Block* b, long counts[256]) {
    if (!h_tree || !dictionary) return false;
    // Raises the caller's counts of 0 and 1 to at least one.
    const short root = h_build(counts);
    h_bitassign(root);
    const short n = huff_dict(root);
    b->header.dictionary_entries = n;
    write_dictionary(b->out, dictionary, n);
    return true;
}

// Reserves the table's place with zeros, to be filled by ro_close. An offset left at zero tells
// ri_chunk that the chunk does not exist.
void ro_write_extended_table(RIFF_IO_Block* b) {
    if (b->table_entries <= 0) return;
    pad_to_even(b);
    const SInt64 at = offset_here(b);
    if (at < 0) return;
    b->header.extended_table = SInt32(at);
    const std::vector<char> zeros(8 * size_t(b->table_entries), 0);
    b->out->write(zeros.data(), std::streamsize(zeros.size()));
}

// The counting pass. It needs the same lines in the same order as the coding pass, since the
// differences depend on the line above; lines_done advances for that reason, and ro_chunk sets it
// back before the lines are written.
void ro_compute(RIFF_IO_Block* b, const void* line, long counts[256]) {
    if (!b || !b->work || b->raw) return;
    transform(b, line);
    for (UInt32 i = 0; i < b->line_length; ++i) ++counts[b->work[i]];
    ++b->lines_done;
}

long ro_chunk(RIFF_IO_Block* b, short format, short index) {
    pad_to_even(b);
    const SInt64 at = offset_here(b);
    if (at < 0) return -1;
    // The first three chunks are recorded in the header and, when there is a table, in the table
    // as well; later ones have the table alone.
    if (index >= 0 && index < 3) b->header.chunk[index] = SInt32(at);
    if (index >= 0 && index < b->table_entries) b->table[index] = {format, 0, SInt32(at)};
    set_format(b, format);
    b->lines_done = 0;
    return long(at);
}

namespace {

// The shortest coding of a transformed line (Huffman, runs, or the line stored as it is, when
// neither fits the block's longest line), in coded or rle; its length in length.
const UInt8* code_line(UInt8* work, UInt32 n, UInt32 m, UInt8* coded, UInt8* rle, UInt32& length) {
    // A failed huffscan returns -1, which becomes 4294967295 here and so loses every comparison
    // below.
    const UInt32 h = UInt32(huffscan(work, long(n), coded));
    const UInt32 r = UInt32(rlescan(work, long(n), rle));
    // On a tie the Huffman form is taken. If r is smaller than h it fits as well, as h is within
    // m.
    if (h <= m) {
        length = h <= r ? h : r;
        return h <= r ? coded : rle;
    }
    if (r <= m) {
        length = r;
        return rle;
    }
    // Stored lines take the full length m. For 8 bytes m is 12: 4 of header, 7 of data and 1 zero,
    // the first byte being in the header.
    put_line_header(coded, kRiffLineStored, work[0], m);
    std::memcpy(coded + 4, work + 1, n - 1);
    std::memset(coded + 3 + n, 0, m - (n + 3));
    length = m;
    return coded;
}

}  // namespace

short ro_scan(RIFF_IO_Block* b, const void* line) {
    // A block opened without an image has no work buffer and is refused the same way.
    if (!b->work || b->lines_done >= b->rows) {
        // More lines than the header promises would be misread: the writer sees a failed
        // stream.
        b->out->setstate(std::ios::failbit);
        return 0;
    }
    if (b->raw) {
        write_raw(b, line);
        ++b->lines_done;
        return 0;
    }
    // Leaves this line in prev for the next call, so lines must come from top to bottom.
    transform(b, line);
    UInt32 length = 0;
    const UInt8* form = code_line(b->work, b->line_length, b->max_line, b->coded, b->rle, length);
    b->out->write(reinterpret_cast<const char*>(form), length);
    ++b->lines_done;
    return 0;
}

namespace {

// The threads a batch of lines is coded on: one for every 64 lines, at most 8, one inside
// another parallel region.
int team_for(short count) { return std::max(1, std::min({WorkerTeam(), 8, count / 64})); }

// Codes lines [from, to) for one worker. The block is only read here, as other workers use it at
// the same time.
template <class Use>
void run_lines(RIFF_IO_Block* b, const UInt8* lines, size_t stride, short from, short to,
               LineRun& r, Use use) {
    const UInt32 n = b->line_length;
    bool first = b->lines_done == 0;
    if (from > 0) {
        // Repeats the split and delta of the line before the range, which is just what
        // delta_from_previous would have left in prev. The result is thus the same for any number
        // of workers.
        split_and_delta(b->format, b->width, n, lines + size_t(from - 1) * stride, r.prev.data());
        first = false;
    } else if (!first) {
        // The batch's first worker goes on from the block's last line, in a copy because prev is
        // changed line by line.
        std::memcpy(r.prev.data(), b->prev, n);
    }
    for (short y = from; y < to; ++y) {
        split_and_delta(b->format, b->width, n, lines + size_t(y) * stride, r.work.data());
        delta_from_previous(r.work.data(), r.prev.data(), n, first);
        first = false;
        use(r);
    }
}

// Runs the batch on a team; `use` gets each transformed line in order within its worker.
template <class Use>
bool batch_lines(RIFF_IO_Block* b, const UInt8* lines, size_t stride, short count,
                 std::vector<LineRun>& runs, Use use) {
    // Workers see the block as it was before the batch; its prev and lines_done change only after
    // the loop. A failed allocation returns before anything has changed, so the caller can still
    // go line by line.
    const int team = team_for(count);
    try {
        // ro_scan_lines sizes the runs with the same team_for, and this resize then keeps the
        // buffers it prepared.
        runs.resize(size_t(team));
        for (LineRun& r : runs) {
            const size_t l = riff_line_length(5, b->width);
            r.work.resize(l + 16);
            r.prev.resize(l + 16);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
#pragma omp parallel for num_threads(team) schedule(static, 1) if (team > 1)
    // Even shares without gaps: 200 lines on 3 workers give 0 to 66, 66 to 133 and 133 to 200,
    // each end being the next start.
    for (int w = 0; w < team; ++w)
        run_lines(b, lines, stride, short(long(count) * w / team),
                  short(long(count) * (w + 1) / team), runs[size_t(w)], use);
    // The chunk's next line follows the batch's last.
    split_and_delta(b->format, b->width, b->line_length, lines + size_t(count - 1) * stride,
                    b->prev);
    b->lines_done = short(b->lines_done + count);
    return true;
}

}  // namespace

void ro_compute_lines(RIFF_IO_Block* b, const void* lines, size_t stride, short count,
                      long counts[256]) {
    if (!b || !b->work || b->raw || count <= 0) return;
    const auto* p = static_cast<const UInt8*>(lines);
    std::vector<LineRun>& runs = static_cast<OwnedBlock*>(b)->buffers.runs;
    // Runs stay from batch to batch, and their old counts would be added again.
    for (LineRun& r : runs) std::fill(std::begin(r.counts), std::end(r.counts), 0);
    const UInt32 n = b->line_length;
    if (!batch_lines(b, p, stride, count, runs, [n](LineRun& r) {
            for (UInt32 i = 0; i < n; ++i) ++r.counts[r.work[i]];
        })) {
        // Nothing of the batch has been counted yet, so no line is counted twice.
        for (short y = 0; y < count; ++y) ro_compute(b, p + size_t(y) * stride, counts);
        return;
    }
    for (const LineRun& r : runs)
        for (int v = 0; v < 256; ++v) counts[v] += r.counts[v];
}

short ro_scan_lines(RIFF_IO_Block* b, const void* lines, size_t stride, short count) {
    const auto* p = static_cast<const UInt8*>(lines);
    auto one_by_one = [&] {
        for (short y = 0; y < count; ++y) ro_scan(b, p + size_t(y) * stride);
        return short(0);
    };
    if (count <= 0) return 0;
    // A batch longer than the rows left also goes line by line: ro_scan writes those that fit and
    // then marks the stream failed.
    if (!b->work || b->raw || b->lines_done + count > b->rows) return one_by_one();
    std::vector<LineRun>& runs = static_cast<OwnedBlock*>(b)->buffers.runs;
    const UInt32 n = b->line_length, m = b->max_line;
    bool made = true;
    try {
        runs.resize(size_t(team_for(count)));
        const size_t l = riff_line_length(5, b->width);
        for (LineRun& r : runs) {
            // The same bounds as in ro_open, as the coders write without checking the buffer's
            // size.
            r.coded.resize(4 * l + 2);
            r.rle.resize(2 * limit_of(UInt32(l)) + 16);
            // Empties it but keeps its memory for this batch.
            r.out.clear();
            r.out.reserve(size_t(count) * n / runs.size() + 4096);
        }
    } catch (const std::bad_alloc&) {
        made = false;
    }
    // Nothing is written to the stream before the whole batch is coded, so falling back to single
    // lines cannot repeat any.
    if (!made || !batch_lines(b, p, stride, count, runs, [n, m](LineRun& r) {
            UInt32 length = 0;
            const UInt8* form = code_line(r.work.data(), n, m, r.coded.data(), r.rle.data(), length);
            r.out.insert(r.out.end(), form, form + length);
        }))
        return one_by_one();
    // Runs stand in line order, so the stream gets the same bytes as from ro_scan called line by
    // line.
    for (const LineRun& r : runs)
        b->out->write(reinterpret_cast<const char*>(r.out.data()), std::streamsize(r.out.size()));
    return 0;
}

void ro_AddResource(RIFF_IO_Block* b, Handle data, OSType type, short id,
                    const unsigned char* name) {
    // No handle is taken as a resource without data.
    ro_AddResource(b, data ? *data : nullptr, data ? long(GetHandleSize(data)) : 0, type, id,
                   name);
}

void ro_AddResource(RIFF_IO_Block* b, const void* data, long length, OSType type, short id,
                    const unsigned char* name) {
    if (length < 0 || (length > 0 && !data)) {
        b->out->setstate(std::ios::failbit);
        return;
    }
    // The first resource fixes where the list begins; 0 in the header means that there is none
    // yet. Later ones have to follow directly, because the reader steps from one to the next by
    // their totals.
    if (b->header.resources == 0) {
        pad_to_even(b);
        const SInt64 at = offset_here(b);
        if (at < 0) return;
        b->header.resources = SInt32(at);
    }
    // The name is kept with its length byte and filled up to even: 3 letters take 4 bytes, 4
    // letters take 6. The longest, 255 letters, takes 256, the size of the buffer below.
    const UInt32 name_length = name ? (UInt32(name[0]) + 2) & ~1u : 0;
    const SInt64 total = SInt64(kResourceHeaderSize) + name_length + ((SInt64(length) + 1) & ~1);
    const SInt64 at = offset_here(b);
    if (at < 0) return;
    // Checked before the first byte goes out, so that no half record is left behind.
    if (at + total > kMaxOffset) {
        b->out->setstate(std::ios::failbit);
        return;
    }
    UInt8 h[kResourceHeaderSize];
    WriteBigEndian32(h, UInt32(total));
    // Numbers are big-endian. total leads to the next record, and the offset at byte 10 leads from
    // the record's start to its data.
    WriteBigEndian32(h + 4, type);
    WriteBigEndian16(h + 8, UInt16(id));
    WriteBigEndian16(h + 10, UInt16(kResourceHeaderSize + name_length));
    WriteBigEndian32(h + 12, UInt32(length));
    WriteBigEndian16(h + 16, UInt16(name_length));
    b->out->write(reinterpret_cast<const char*>(h), kResourceHeaderSize);
    if (name_length) {
        UInt8 padded[256] = {};
        std::memcpy(padded, name, size_t(name[0]) + 1);
        b->out->write(reinterpret_cast<const char*>(padded), name_length);
    }
    if (length > 0) {
        // The program's own types are big-endian in the file; the caller's data stays as it is.
        std::vector<UInt8> copy(static_cast<const UInt8*>(data),
                                static_cast<const UInt8*>(data) + length);
        flip_own_type(type, id, copy.data(), length, true);
        b->out->write(reinterpret_cast<const char*>(copy.data()), length);
        // Keeps the next record on an even offset; the length field holds the true length without
        // this byte.
        if (length & 1) b->out->put(0);
    }
}

void ro_EndResources(RIFF_IO_Block* b) {
    if (b->header.resources == 0) return;
    // Stands where the next record's total would be. A total of 0 is not sound, and that ends the
    // reader's search.
    const char zeros[4] = {0, 0, 0, 0};
    b->out->write(zeros, 4);
}

// Fills in what could not be known earlier and frees the block, so the pointer is dead afterwards.
// The stream must allow seeking back to the base.
void ro_close(RIFF_IO_Block* b, bool record_length) {
    if (!b) return;
    std::ostream& out = *b->out;
    if (record_length) {
        // Padding comes first, so that the recorded length is even and a following block starts
        // evenly.
        pad_to_even(b);
        const SInt64 at = offset_here(b);
        if (at >= 0) b->header.length = SInt32(at);
    }
    out.flush();
    // Noted before seeking back; the stream is returned here so that whatever is written next
    // follows the block.
    const std::streampos end = out.tellp();
    out.seekp(std::streamoff(b->base));
    ro_write_header(b);
    // Up to three chunks are fully described by the header. The offset test makes sure that
    // ro_write_extended_table has reserved the place.
    if (b->table_entries > 3 && b->header.extended_table >= SInt32(kRiffHeaderSize)) {
        out.seekp(std::streamoff(b->base + b->header.extended_table));
        std::vector<UInt8> t(8 * size_t(b->table_entries));
        for (short i = 0; i < b->table_entries; ++i) swap_extended_chunk(b->table[i], &t[8 * size_t(i)]);
        out.write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
    }
    out.seekp(end);
    out.flush();
    // Deleted as the type it was made as, so that the buffers go with it.
    delete static_cast<OwnedBlock*>(b);
}

// ---- tree and dictionary --------------------------------------------------------------------

short h_build(long counts[256]) {
    // With two symbols present for certain, the root is a joined node and each code has at least
    // one bit, even for an image of a single value. The caller's array is changed.
    if (counts[0] == 0) counts[0] = 1;
    if (counts[1] == 0) counts[1] = 1;
    SInt64 total = 0;
    for (int i = 0; i < 256; ++i) {
        h_node& n = h_tree[i];
        n = h_node{};
        n.symbol = UInt8(i);
        n.weight = counts[i] < 0 ? 0 : counts[i];
        n.flags = kNodeLeaf;
        // A value that does not occur is treated as already joined and so stays out of the tree;
        // huffscan refuses it through the absent flag.
        if (n.weight == 0) n.flags |= kNodeMerged | kNodeAbsent;
        total += n.weight;
    }
    short last = 255;
    auto smallest = [&]() -> short {
        short best = -1;
        // One more than any node can weigh, so a node still free is always found. Among equal
        // weights the lowest index wins, which makes the tree depend on the counts alone.
        SInt64 least = total + 1;
        for (short i = 0; i <= last; ++i) {
            if (h_tree[i].flags & kNodeMerged) continue;
            if (h_tree[i].weight < least) {
                least = h_tree[i].weight;
                best = i;
            }
        }
        return best;
    };
    // Joins the two lightest nodes until one is left. With counts 5, 2 and 1 for values 0, 1 and
    // 2, values 2 and 1 join into node 256 (weight 3), then 256 and 0 into the root 257. The codes
    // become 1 for value 0, 01 for 1 and 00 for 2.
    for (;;) {
        const short first = smallest();
        h_tree[first].flags |= kNodeMerged;
        const short second = smallest();
        // Nothing is left to join with, so this node is the root.
        if (second < 0) return first;
        h_tree[second].flags |= kNodeMerged;
        h_node& n = h_tree[++last];
        n = h_node{};
        n.weight = h_tree[first].weight + h_tree[second].weight;
        n.zero = first;
        n.one = second;
        n.flags = 0;
    }
}

// Gives the nodes under root their codes and returns the bits the counted bytes take: 5*1 + 2*2 +
// 1*2 = 11 for counts 5, 2 and 1.
SInt64 h_bitassign(short root) {
    SInt64 total = 0;
    assign(root, 0, 0, total);
    return total;
}

short huff_dict(short root) {
    UInt16 next = 0;
    // Comes first, since an entry holds its children's numbers. For the tree of counts 5, 2 and 1,
    // entry 0 is {4, 0x8000} and entry 1 is {0x8002, 0x8001}.
    number_internal(root, next);
    fill_dictionary(root);
    dictionary_count = short(next);
    g_lookup_dirty = true;
    return short(next);
}

void write_dictionary(std::ostream* out, const dictent* entries, short count) {
    // Expects branches as byte offsets, as huff_dict leaves them, and changes just their byte
    // order.
    std::vector<UInt8> bytes(4 * size_t(std::max<short>(count, 0)));
    for (short i = 0; i < count; ++i) {
        WriteBigEndian16(&bytes[4 * size_t(i)], UInt16(entries[i].zero));
        WriteBigEndian16(&bytes[4 * size_t(i) + 2], UInt16(entries[i].one));
    }
    out->write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool read_dictionary(std::istream* in, dictent* entries, short count) {
    // Without a stream or entries the built-in dictionary is used. It is loaded into the shared
    // array even when the caller wants it elsewhere.
    if (!in || count <= 0) {
        if (!load_default_dictionary()) return false;
        if (entries != dictionary) std::copy(dictionary, dictionary + dictionary_count, entries);
        return true;
    }
    if (count > kRiffMaxDictionary) return false;
    // Marked before reading, because a failure halfway leaves the shared entries changed.
    if (entries == dictionary) g_lookup_dirty = true;
    std::vector<UInt8> bytes(4 * size_t(count));
    if (!read_exact(*in, bytes.data(), bytes.size())) return false;
    for (short i = 0; i < count; ++i) {
        entries[i].zero = SInt16(ReadBigEndian16(&bytes[4 * size_t(i)]));
        entries[i].one = SInt16(ReadBigEndian16(&bytes[4 * size_t(i) + 2]));
    }
    // An older form kept leaves as entries {-1, symbol}: a branch to one becomes the leaf.
    for (short i = 0; i < count; ++i) {
        // In the older form such an entry is a leaf itself, with a symbol and not a branch in its
        // second field.
        if (entries[i].zero < 0) continue;
        for (SInt16* f : {&entries[i].zero, &entries[i].one}) {
            if (*f < 0) continue;
            // Branches are still byte offsets in this pass; the entry number is a quarter of that.
            const int target = *f / 4;
            if (target >= count) return false;
            if (entries[target].zero == -1) *f = SInt16(entries[target].one | 0x8000);
        }
    }
    // Offsets become entry numbers in a pass of their own, since the one above still needs the
    // offsets while it follows them. Bad branches are refused here, so the decoder gets none.
    for (short i = 0; i < count; ++i) {
        for (SInt16* f : {&entries[i].zero, &entries[i].one}) {
            if (*f > 0) *f = SInt16(*f / 4);
            if (*f >= count) return false;
        }
    }
    if (entries == dictionary) {
        dictionary_count = count;
        g_lookup_dirty = true;
    }
    return true;
}

// ---- line coders ----------------------------------------------------------------------------

bool run_at(const UInt8* p, long remaining) {
    // The length is tested first, so that no byte past the line is looked at.
    return remaining >= 4 && p[0] == p[1] && p[0] == p[2] && p[0] == p[3];
}

// Codes the line from its second byte on with the codes in h_tree and returns the even total
// length, or -1 when the line cannot be coded this way.
long huffscan(const UInt8* line, long length, UInt8* out) {
    if (length <= 0) return -1;
    UInt8* p = out + 4;
    UInt64 acc = 0;
    int bits = 0;
    long total = 4;
    for (long i = 1; i < length; ++i) {
        const h_node& n = h_tree[line[i]];
        const int len = n.flags & kNodeLengthMask;
        // Either the value was not counted or its code is longer than 31 bits.
        if ((n.flags & kNodeAbsent) || len == 0) return -1;
        // Fewer than 8 bits are waiting at this point, so 31 more fit easily. Bits already written
        // stay above them and fall away in the cut to a byte.
        acc = (acc << len) | UInt32(n.code);
        bits += len;
        while (bits >= 8) {
            bits -= 8;
            *p++ = UInt8(acc >> bits);
        }
        if (p - out > 65535) return -1;
    }
    // The last bits go to the top of their byte: 10101 is written as 10101000.
    if (bits > 0) *p++ = UInt8(acc << (8 - bits));
    total = long(p - out);
    if (total & 1) {
        *p = 0;
        ++total;
    }
    // The length would not fit the header's 16 bits.
    if (total > 65535) return -1;
    put_line_header(out, kRiffLineHuffman, line[0], UInt32(total));
    return total;
}

long rlescan(const UInt8* line, long length, UInt8* out) {
    UInt8* p = out + 4;
    const UInt8* s = line + 1;
    const long n = length - 1;
    auto literal = [&](long from, long count) {
        while (count > 0) {
            // A piece holds at most 256 bytes, as count - 1 must fit one byte; longer stretches
            // take several.
            const long k = std::min<long>(count, 256);
            *p++ = 0;
            *p++ = UInt8(k - 1);
            std::memcpy(p, s + from, size_t(k));
            p += k;
            from += k;
            count -= k;
        }
    };
    long i = 0;
    while (i < n) {
        if (run_at(s + i, n - i)) {
            const UInt8 v = s[i];
            long j = i + 4;
            while (j < n && s[j] == v) ++j;
            for (long count = j - i; count > 0;) {
                const long k = std::min<long>(count, 256);
                *p++ = 1;
                *p++ = UInt8(k - 1);
                *p++ = v;
                count -= k;
            }
            i = j;
        } else if (n - i < 4) {
            literal(i, n - i);
            i = n;
        } else {
            // The next three places are not tried, so a literal has at least 4 bytes here. With 1
            // followed by eight 7s, the literal is 1 7 7 7 and the run has the other five.
            long j = i + 4;
            while (j < n && !run_at(s + j, n - j)) ++j;
            literal(i, j - i);
            i = j;
        }
    }
    long total = long(p - out);
    // One odd byte at the end is too short for a piece, so unrlescan passes over it.
    if (total & 1) {
        *p = 0;
        ++total;
    }
    put_line_header(out, kRiffLineRunLength, length > 0 ? line[0] : 0, UInt32(total));
    return total;
}

// Undoes the coding of one line but not its differences. length is the decoded size, and
// coded_length counts the header and any padding.
bool unhuffscan(const UInt8* in, UInt8* out, long length, long coded_length) {
    if (length <= 0 || coded_length < 4) return false;
    out[0] = in[1];
    const long want = length - 1;
    const UInt8* data = in + 4;
    const long available = coded_length - 4;
    switch (in[0]) {
    case kRiffLineStored:
        if (available < want) return false;
        std::memcpy(out + 1, data, size_t(want));
        return true;
    case kRiffLineHuffman: {
        const short count = dictionary_count;
        if (count <= 0) return false;
        // Not to be reached by several threads while the table is out of date; ri_scan_lines
        // builds it before its team starts.
        if (g_lookup_dirty) build_lookup();
        // The coming bits, most significant first, refilled a byte at a time from the line.
        UInt64 acc = 0;
        int held = 0;
        long next = 0;
        auto refill = [&] {
            while (held <= 56 && next < available) {
                // Bits are kept at the top of acc, held of them valid; a new byte goes right below
                // those. With at most 56 held there is still room for 8 more.
                acc |= UInt64(data[next++]) << (56 - held);
                held += 8;
            }
        };
        for (long o = 1; o <= want; ++o) {
            refill();
            SInt16 e = 0;
            // Fewer bits than this remain only at the end of the line's data; those codes are
            // taken bit by bit.
            if (held >= kLookupBits) {
                const Lookup& l = g_lookup[acc >> (64 - kLookupBits)];
                if (l.kind == Lookup::kLeaf) {
                    out[o] = UInt8(l.value);
                    acc <<= l.bits;
                    held -= l.bits;
                    continue;
                }
                if (l.kind == Lookup::kBroken) return false;
                // The code is longer than the table's 11 bits; the walk goes on from the entry
                // reached.
                e = l.value;
                acc <<= kLookupBits;
                held -= kLookupBits;
            }
            for (;;) {
                if (held == 0) refill();
                // The data ended inside a code. Each step uses up a bit, so even a dictionary
                // whose entries lead in a circle ends here.
                if (held == 0) return false;
                const int bit = int(acc >> 63);
                acc <<= 1;
                --held;
                const SInt16 f = bit ? dictionary[e].one : dictionary[e].zero;
                if (f < 0) {
                    out[o] = UInt8(f);
                    break;
                }
                if (f >= count) return false;
                e = f;
            }
        }
        return true;
    }
    case kRiffLineRunLength:
        return unrlescan(in, out, length, coded_length);
    default:
        return false;
    }
}

// Starts at out[1], as the first byte comes from the header through unhuffscan. It checks both the
// input left and the room in the line before each copy.
bool unrlescan(const UInt8* in, UInt8* out, long length, long coded_length) {
    const UInt8* p = in + 4;
    long remaining = coded_length - 4;
    long o = 1;
    // A single byte left over is the writer's padding.
    while (remaining > 1) {
        const long n = long(p[1]) + 1;
        if (p[0] == 1) {
            if (remaining < 3 || o + n > length) return false;
            std::memset(out + o, p[2], size_t(n));
            p += 3;
            remaining -= 3;
        } else if (p[0] == 0) {
            if (remaining < 2 + n || o + n > length) return false;
            std::memcpy(out + o, p + 2, size_t(n));
            p += 2 + n;
            remaining -= 2 + n;
        } else {
            return false;
        }
        o += n;
    }
    // Pieces that fill less than the line are an error too.
    return o == length;
}

// ---- reading --------------------------------------------------------------------------------

RIFF_IO_Block* ri_open(std::istream& in, short levels, long base) {
    // An end of file met earlier would make the position read as -1.
    in.clear();
    const SInt64 start = base == -1 ? SInt64(in.tellg()) : SInt64(base);
    // The end is kept as stream_end, against which later offsets from the file are checked.
    in.seekg(0, std::ios::end);
    const SInt64 end = SInt64(in.tellg());
    if (start < 0 || end < 0) return nullptr;
    in.seekg(std::streamoff(start));
    UInt8 bytes[kRiffHeaderSize];
    if (!in || !read_exact(in, bytes, sizeof bytes)) return nullptr;
    OwnedBlock* b = new (std::nothrow) OwnedBlock;
    if (!b) return nullptr;
    auto refuse = [b]() -> RIFF_IO_Block* {
        delete b;
        return nullptr;
    };
    riffByteSwapHeader(bytes, b->header);
    const RIFF_Header& h = b->header;
    b->in = &in;
    b->base = start;
    b->stream_end = end;
    b->rows = h.rows;
    b->width = h.width;
    b->levels = h.levels;
    b->resolution = float(getPictureResolution(h));
    // A length that does not lead past the header would read the same block again.
    if (h.length < 0 || (h.length > 0 && h.length < SInt32(kRiffHeaderSize))) return refuse();
    // Such a block opens without line buffers: ri_chunk and ri_scan refuse it, but ri_GetResource
    // still works.
    if ((h.rows == 0 && h.width == 0) || (h.flags & kRiffShape)) return b;
    if (h.rows < 0 || h.width < 0) return refuse();

    for (int i = 0; i < 256; ++i) b->map[i] = UInt8(i);
    b->raw = (h.flags & kRiffRaw) != 0;
    if (!(h.flags & kRiffNoValueTable)) {
        if (h.levels < 0) return refuse();
        // Steps over the value table, which takes 4 bytes a level in format 1 and 1 otherwise. The
        // stream must end up exactly at the dictionary, which is read from there.
        const SInt64 table = SInt64(h.levels) * (h.format == 1 ? 4 : 1);
        if (!seek_in(b, SInt64(kRiffHeaderSize) + table)) return refuse();
    }
    // A file of 101 levels read for 256 maps 50 to 50 * 255 / 100 = 127.
    if (levels != h.levels) {
        // The file's values are rescaled to the caller's; fewer than two levels cannot be.
        if (h.levels < 2 || levels < 1) return refuse();
        for (int i = 0; i < 256; ++i)
            b->map[i] = UInt8(std::min<long>(255, long(i) * (levels - 1) / (h.levels - 1)));
        b->remap = true;
    }
    if (!dictionary && !riff_init()) return refuse();
    if (h.dictionary_entries > 0) {
        // The size is checked against the stream before the entries are read.
        if (h.dictionary_entries > kRiffMaxDictionary ||
            SInt64(in.tellg()) + 4 * SInt64(h.dictionary_entries) > end ||
            !read_dictionary(&in, dictionary, h.dictionary_entries))
            return refuse();
    } else if (!read_dictionary(nullptr, dictionary, 0)) {
        return refuse();
    }
    set_format(b, h.format);
    try {
        // Sized for four bytes a pixel, since an extended chunk may bring another format than the
        // header's.
        const size_t l = riff_line_length(5, h.width);
        b->buffers.coded.assign(limit_of(UInt32(l)) + 32, 0);
        b->buffers.prev.assign(l + 16, 0);
        b->buffers.work.assign(l + 16, 0);
    } catch (const std::bad_alloc&) {
        return refuse();
    }
    b->coded = b->buffers.coded.data();
    b->prev = b->buffers.prev.data();
    b->work = b->buffers.work.data();
    return b;
}

bool ri_chunk(RIFF_IO_Block* b, short index) {
    if (!b || !b->work || index < 0) return false;
    SInt64 offset = 0;
    if (index < 3) {
        // These chunks have no format of their own here, so the block's current one stays in
        // force.
        offset = b->header.chunk[index];
    } else {
        if (b->header.extended_table == 0 || b->header.version < kRiffVersionExtendedChunks)
            return false;
        UInt8 bytes[8];
        // All 8 bytes of the entry must lie inside the stream.
        if (!seek_in(b, SInt64(b->header.extended_table) + 8 * SInt64(index), 8) ||
            !read_exact(*b->in, bytes, 8))
            return false;
        RIFF_Extended_Chunk e;
        swap_extended_chunk(bytes, e);
        if (e.offset == 0) return false;
        const short f = e.format;
        if (f < 0 || f > 9) return false;
        offset = e.offset;
        set_format(b, f);
    }
    // No chunk can lie inside the header; this also turns away an offset of 0.
    if (offset < SInt64(kRiffHeaderSize) || !seek_in(b, offset)) return false;
    b->lines_done = 0;
    return true;
}

bool ri_set_line_size(RIFF_IO_Block* b, short rows, short width) {
    // The buffers were made for the header's width, so a line may become narrower but not wider.
    if (!b || !b->work || rows < 0 || width < 1 || width > b->header.width) return false;
    b->rows = rows;
    b->width = width;
    set_format(b, b->format);
    return true;
}

namespace {

// A decoded line's values as the caller's pixels: inverted, rescaled and interleaved.
void finish_line(const RIFF_IO_Block* b, UInt8* w, void* out) {
    const UInt32 n = b->line_length;
    // Works with the file's own number of levels, so it has to come before the rescaling: with 256
    // levels, 0 becomes 255.
    if (b->format == 0)
        for (UInt32 i = 0; i < n; ++i) w[i] = UInt8((b->levels - 1) - w[i]);
    if (b->remap)
        for (UInt32 i = 0; i < n; ++i) w[i] = b->map[w[i]];
    const UInt32 width = UInt32(b->width);
    switch (b->format) {
    case 0: {
        UInt32* px = static_cast<UInt32*>(out);
        // The value is repeated in the three lower bytes under a full top byte: 0x80 gives
        // 0xFF808080.
        for (UInt32 i = 0; i < width; ++i) px[i] = 0xFF000000u | (UInt32(w[i]) * 0x010101u);
        break;
    }
    case 5: case 7: case 9: {
        UInt32* px = static_cast<UInt32*>(out);
        if (b->raw) {
            for (UInt32 i = 0; i < width; ++i) px[i] = ReadBigEndian32(w + 4 * i);
        } else {
            for (UInt32 i = 0; i < width; ++i)
                px[i] = (UInt32(w[i]) << 24) | (UInt32(w[width + i]) << 16) |
                        (UInt32(w[2 * width + i]) << 8) | w[3 * width + i];
        }
        break;
    }
    case 8:
        std::memcpy(out, w, width);
        break;
    // Other formats leave the caller's line untouched.
    default:
        break;
    }
}

}  // namespace

// Reads one line. On an error lines_done stays, but the stream may already have moved on.
short ri_scan(RIFF_IO_Block* b, void* out) {
    if (!b || !b->work) return kRiffScanStreamFailed;
    if (b->lines_done >= b->rows) return kRiffScanAllRowsRead;
    const UInt32 n = b->line_length;
    UInt8* w = b->work;
    std::istream& in = *b->in;
    if (n == 0) return kRiffScanUndecodable;
    if (b->raw) {
        if (!read_exact(in, w, n)) return kRiffScanStreamFailed;
    } else {
        UInt8* c = b->coded;
        if (!read_exact(in, c, 4)) return kRiffScanStreamFailed;
        const UInt32 length = ReadBigEndian16(c + 2);
        // The shortest form is 4 header bytes plus 2, as lengths are even. The upper limit keeps
        // the read below within the coded buffer.
        if (length < 6 || length > b->max_line) return kRiffScanBadLength;
        if (!read_exact(in, c + 4, length - 4)) return kRiffScanStreamFailed;
        if (!unhuffscan(c, w, long(n), long(length))) return kRiffScanUndecodable;
        UInt8* p = b->prev;
        // The differences come off in the reverse order of the writer: first the one from the line
        // above, then the one along the line.
        if (b->lines_done > 0)
            for (UInt32 i = 0; i < n; ++i) w[i] = UInt8(w[i] + p[i]);
        // Saved before the sum along the line, because the next line was differenced against this
        // state.
        std::memcpy(p, w, n);
        for (UInt32 i = 1; i < n; ++i) w[i] = UInt8(w[i] + w[i - 1]);
    }
    ++b->lines_done;
    // Without a target the line is still decoded, as the next one needs it.
    if (!out) return kRiffScanDone;
    finish_line(b, w, out);
    return kRiffScanDone;
}

short ri_scan_lines(RIFF_IO_Block* b, void* out, size_t stride, short count, short* done) {
    *done = 0;
    // Cases that the batch cannot take go through ri_scan, among them raw lines, which have no
    // length header, and a block with no rows left, for which ri_scan gives the status.
    if (!b || !b->work || b->raw || b->line_length == 0 || count <= 0 || !out ||
        b->lines_done >= b->rows) {
        for (; *done < count; ++*done) {
            const short r = ri_scan(b, static_cast<UInt8*>(out) + size_t(*done) * stride);
            if (r != kRiffScanDone) return r;
        }
        return kRiffScanDone;
    }
    // Fewer lines than asked for may thus come back with kRiffScanDone; the caller has to look at
    // *done.
    count = short(std::min<long>(count, b->rows - b->lines_done));
    const UInt32 n = b->line_length;
    std::istream& in = *b->in;
    // The coded lines are read in turn (each says its length), then decoded on a team.
    std::vector<UInt8>& coded = static_cast<OwnedBlock*>(b)->buffers.batch_coded;
    std::vector<UInt8>& lines = static_cast<OwnedBlock*>(b)->buffers.batch_lines;
    std::vector<size_t> at(size_t(count) + 1, 0);
    try {
        // Set to the exact size because it also limits how much is read below.
        if (coded.size() != size_t(count) * b->max_line) coded.resize(size_t(count) * b->max_line);
        if (lines.size() < size_t(count) * n) lines.resize(size_t(count) * n);
    } catch (const std::bad_alloc&) {
        return kRiffScanStreamFailed;
    }
    // One read for the batch (no line is longer than max_line), then the lines found in it;
    // the stream is left after the last.
    short result = kRiffScanDone, read = 0;
    const SInt64 here = SInt64(in.tellg());
    if (here < 0) return kRiffScanStreamFailed;
    const size_t want = size_t(std::max<SInt64>(0, std::min<SInt64>(SInt64(coded.size()), b->stream_end - here)));
    in.read(reinterpret_cast<char*>(coded.data()), std::streamsize(want));
    const size_t got = size_t(std::max<std::streamsize>(0, in.gcount()));
    // Clears the failure that a read up to the end may leave, so that the seek below works.
    in.clear();
    for (; read < count; ++read) {
        const size_t from = at[size_t(read)];
        if (from + 4 > got) {
            result = kRiffScanStreamFailed;
            break;
        }
        const UInt32 length = ReadBigEndian16(coded.data() + from + 2);
        if (length < 6 || length > b->max_line) {
            result = kRiffScanBadLength;
            break;
        }
        if (from + length > got) {
            result = kRiffScanStreamFailed;
            break;
        }
        // at[y] and at[y + 1] enclose line y, so the lines can be decoded in any order.
        at[size_t(read) + 1] = from + length;
    }
    // The read went further than the lines found; this puts the stream right after the last
    // complete one.
    in.seekg(std::streamoff(here + SInt64(at[size_t(read)])));
    // Built before the team starts, since the workers would otherwise all build the shared table
    // at once.
    if (g_lookup_dirty && dictionary_count > 0) build_lookup();
    // One byte a line, so that workers set their results without sharing a memory location.
    std::vector<UInt8> decoded(size_t(read), 1);
    const int team = team_for(read);
#pragma omp parallel for num_threads(team) schedule(dynamic, 8) if (team > 1)
    for (int y = 0; y < read; ++y)
        decoded[size_t(y)] = unhuffscan(coded.data() + at[size_t(y)], lines.data() + size_t(y) * n,
                                        long(n), long(at[size_t(y) + 1] - at[size_t(y)]));
    short good = 0;
    while (good < read && decoded[size_t(good)]) ++good;
    // Lines after the first bad one are dropped even if they decoded, because they build on it.
    if (good < read) result = kRiffScanUndecodable;
    // Down the columns: each line adds the one above (the chunk's first keeps its own values).
    const bool first = b->lines_done == 0;
    const size_t columns = n;
#pragma omp parallel for num_threads(team) schedule(static) if (team > 1)
    // A line needs the finished one above, so lines cannot be shared out here, but columns can.
    // With 1000 columns, 3 workers take 0 to 333, 333 to 666 and 666 to 1000.
    for (int part = 0; part < team; ++part) {
        const size_t c0 = columns * size_t(part) / size_t(team), c1 = columns * size_t(part + 1) / size_t(team);
        const UInt8* above = first ? nullptr : b->prev;
        for (short y = 0; y < good; ++y) {
            UInt8* w = lines.data() + size_t(y) * n;
            if (above)
                for (size_t i = c0; i < c1; ++i) w[i] = UInt8(w[i] + above[i]);
            above = w;
        }
    }
    // Must come before the sums along the lines, for the same reason as in ri_scan.
    if (good > 0) std::memcpy(b->prev, lines.data() + size_t(good - 1) * n, n);
    b->lines_done = short(b->lines_done + good);
#pragma omp parallel for num_threads(team) schedule(static) if (team > 1)
    // These sums stay within one line, so lines can be shared out again.
    for (int y = 0; y < good; ++y) {
        UInt8* w = lines.data() + size_t(y) * n;
        for (UInt32 i = 1; i < n; ++i) w[i] = UInt8(w[i] + w[i - 1]);
        finish_line(b, w, static_cast<UInt8*>(out) + size_t(y) * stride);
    }
    *done = good;
    return result;
}

// Walks the records until type and id match and hands the caller a new handle with the data, or
// null. This moves the stream, so ri_chunk is needed before more lines are read.
Handle ri_GetResource(RIFF_IO_Block* b, OSType type, short id, unsigned char* name,
                      long* data_position) {
    if (!b || !b->in || b->header.resources <= 0) return nullptr;
    std::istream& in = *b->in;
    Handle result = nullptr;
    SInt64 at = b->header.resources;
    while (!result && seek_in(b, at, SInt64(kResourceHeaderSize))) {
        UInt8 h[kResourceHeaderSize];
        if (!read_exact(in, h, sizeof h)) break;
        RIFF_Resource_Header rh;
        swap_resource_header(h, rh);
        // Also ends the walk at the zero total that closes the list.
        if (!resource_header_sound(rh)) break;
        const SInt64 total = rh.total, data_offset = rh.data_offset, length = rh.length;
        const SInt64 name_length = rh.name_length;
        if (rh.type != type || rh.id != id) {
            at += total;
            continue;
        }
        // Checked before memory is asked for, so that a wrong length does not lead to a huge
        // allocation.
        if (b->base + at + data_offset + length > b->stream_end) break;
        if (name) {
            name[0] = 0;
            // The name comes with its length byte and padding, so the caller's buffer must hold
            // 256 bytes.
            if (name_length > 0 && !read_exact(in, name, size_t(name_length))) break;
        }
        canvas* const current = canvas::main_buffer;
        // Exchanged just for this call and put back at once.
        if (riff_main_buffer) canvas::main_buffer = riff_main_buffer;
        RIP_memory_prep(UInt64(length));
        canvas::main_buffer = current;
        Handle data = NewHandle(Size(length));
        if (!data) break;
        // Counted from the start of the stream, not from the block's base.
        if (data_position) *data_position = long(b->base + at + data_offset);
        in.clear();
        in.seekg(std::streamoff(b->base + at + data_offset));
        if (length > 0 && !read_exact(in, *data, size_t(length))) {
            DisposeHandle(data);
            break;
        }
        flip_own_type(type, id, *data, long(length), false);
        result = data;
    }
    in.clear();
    return result;
}

// The stream belongs to the caller and stays open. A null block is allowed.
short ri_close(RIFF_IO_Block* b) {
    delete static_cast<OwnedBlock*>(b);
    return 0;
}

// The 8-byte table entry is read field by field, so the struct's own layout does not matter.
void swap_extended_chunk(const UInt8* f, RIFF_Extended_Chunk& h) {
    h.format = SInt16(ReadBigEndian16(f));
    h.zero = SInt16(ReadBigEndian16(f + 2));
    h.offset = SInt32(ReadBigEndian32(f + 4));
}

void swap_extended_chunk(const RIFF_Extended_Chunk& h, UInt8* f) {
    WriteBigEndian16(f, UInt16(h.format));
    WriteBigEndian16(f + 2, UInt16(h.zero));
    WriteBigEndian32(f + 4, UInt32(h.offset));
}

// data_offset and length count bytes, the first from the record's start; both come straight from
// the file and need resource_header_sound before use.
void swap_resource_header(const UInt8* f, RIFF_Resource_Header& h) {
    h.total = SInt32(ReadBigEndian32(f));
    h.type = ReadBigEndian32(f + 4);
    h.id = SInt16(ReadBigEndian16(f + 8));
    h.data_offset = SInt16(ReadBigEndian16(f + 10));
    h.length = SInt32(ReadBigEndian32(f + 12));
    h.name_length = SInt16(ReadBigEndian16(f + 16));
}

// Demands that the data begin right behind the name and that the total reach at least to the
// data's end. The limit of 256 matches the longest padded name that ro_AddResource writes.
bool resource_header_sound(const RIFF_Resource_Header& h) {
    // A total that does not cover its own parts would lead backwards or loop.
    return h.total > 0 && h.name_length >= 0 && h.name_length <= 256 && h.length >= 0 &&
           SInt64(h.data_offset) == SInt64(kResourceHeaderSize) + h.name_length &&
           SInt64(h.total) >= SInt64(h.data_offset) + h.length;
}
