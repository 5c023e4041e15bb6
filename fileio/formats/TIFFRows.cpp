/*
 * Turns the strips of one TIFF image into rows of 32-bit pixels, one row per call from the top
 * down. The state lies in the global tiff_rows: the caller fills in size, depth, coding and strip
 * offsets, then allocate_TIFF_rows sizes the buffers and rewinds the reader. gettiffscan passes
 * each row through next_TIFF_scan, which opens a strip when the last is used up, decodes a row
 * into scanbuf, undoes prediction and inversion, and builds the pixels. CMYK rows depend on
 * tiff_seps, so tiff_separations_begin must run before the first row and tiff_separations_end
 * after the last. A failed strip sets tiff_abort, and rows from then on are a constant fill until
 * the reader is rewound.
 */
#include "fileio/formats/TIFFRows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "color/management/CMConvertFromCMYK.h"
#include "effects/tonal/Separations.h"
#include "fileio/formats/FormatSupport.h"
#include "platform/core/ByteOrder.h"

// Shared by all the functions below, so only one image can be read at a time. open_TIFF resets it
// before and after its work.
TIFFRowState tiff_rows;

namespace {

TIFFRowState& S() { return tiff_rows; }

// The value is white with a zero fourth byte; it fills a row that could not be decoded.
constexpr UInt32 kGreyRow = 0x00FFFFFFu;

// The row length of one plane (all samples of a chunky image).
UInt32 row_length(const TIFFRowState& s) {
    // Here the extra samples count: CMYK with one extra sample takes 5 bytes a pixel at 8 bits. A
    // palette image also has color_masked set and so takes this branch.
    if (s.color_masked) return s.scanwidth * std::max<UInt32>(s.samplesperpixel, 1);
    // Without extra samples the number per pixel is fixed by the colour model, 4 for CMYK and 3
    // for RGB, whatever samplesperpixel says.
    if (s.color_tiff && !s.tiff_planar && !s.tiff_palette)
        return s.scanwidth * (s.photometricinterpretation == 5 ? 4 : 3);
    // Grey, bilevel and single planes hold one sample a pixel.
    return s.scanwidth;
}

}  // namespace

// Sizes every buffer from the geometry already in tiff_rows and rewinds the reader; false when the
// size is below 1 or memory runs out. A false return may leave some buffers allocated, which
// release_TIFF_rows frees.
bool allocate_TIFF_rows() {
    TIFFRowState& s = S();
    release_TIFF_rows();
    if (s.imagewidth < 1 || s.imagelength < 1) return false;
    // Rounds up to whole bytes: 13 pixels of 1 bit give (13 + 7) / 8 = 2. The product is taken in
    // 64 bits so that it cannot wrap.
    s.scanwidth = UInt32((UInt64(s.imagewidth) * s.bitspixel + 7) / 8);
    s.len = row_length(s);
    // A rows-per-strip value out of range means a single strip holding the whole image.
    if (s.rowsperstrip < 1 || s.rowsperstrip > s.imagelength) s.rowsperstrip = s.imagelength;
    // No strip holds more than the file.
    if (s.file_length > 0) s.packsize = UInt32(std::min<long long>(s.packsize, s.file_length));
    // A row's conversion reads up to five samples of every pixel, whatever the depth claims.
    const size_t scan =
        std::max<size_t>(s.len, size_t(s.imagewidth) * std::max<size_t>(s.samplesperpixel, 5)) +
        512;
    const int planes = s.maxcolor + 1;
    // A strip unpacks to rows times row length, but a damaged file may claim far more than its
    // compressed bytes can yield, so the smaller of the two bounds sizes the buffer.
    UInt64 strip = UInt64(s.rowsperstrip) * s.len;
    // LZW gives at most 4,096 bytes for each 9 bits of its input.
    strip = std::min<UInt64>(strip, UInt64(s.packsize) * 8 / 9 * 4096 + 4096);
    // LZW_uncompress gives up once 1,000 bytes or fewer remain, so the buffer needs slack. A strip
    // of 3,000 bytes gets 5,000: after its last byte 2,000 are still free and the loop goes on to
    // read the end code.
    s.unpacksize = UInt32(std::min<UInt64>(strip + 2000, 0x7FFFFFFF));
    try {
        s.buffer.assign(size_t(s.imagewidth) + 16, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int p = 0; p < planes; ++p) {
        if (!allocate(s.scanbuf[p], scan)) return false;
        // Uncompressed rows are read from the file straight into scanbuf and need neither of these
        // buffers. Only LZW unpacks a whole strip ahead; the other codings decode from packscan a
        // row at a time.
        if (s.compression != kTIFFNone && !allocate(s.packscan[p], s.packsize + 4)) return false;
        if (s.compression == kTIFFLZW && !allocate(s.unpackscan[p], s.unpacksize)) return false;
    }
    const int colours = 1 << std::min<int>(s.bitspixel, 8);
    // Scales a grey sample to 8 bits: at 4 bits there are 16 levels, so sample 9 becomes 9 * 256 /
    // 16 = 144. Entries past the depth's last level are held at 255.
    for (int i = 0; i < 256; ++i) s.tiff_map[i] = UInt8(std::min(255, i * 256 / colours));
    init_TIFF_read();
    return true;
}

// Frees the buffers but leaves the geometry and strip tables alone, which lets allocate_TIFF_rows
// call it first without losing what the caller set. clear keeps a vector's capacity, hence the
// shrink_to_fit after it.
void release_TIFF_rows() {
    TIFFRowState& s = S();
    for (int p = 0; p < 4; ++p) {
        s.scanbuf[p].clear();
        s.scanbuf[p].shrink_to_fit();
        s.packscan[p].clear();
        s.packscan[p].shrink_to_fit();
        s.unpackscan[p].clear();
        s.unpackscan[p].shrink_to_fit();
    }
    s.buffer.clear();
    s.buffer.shrink_to_fit();
}

// Rewinds to before the first strip. With strip_num at -1 and row_num equal to rows, the next call
// of next_TIFF_scan finds its strip used up and opens strip 0.
void init_TIFF_read() {
    TIFFRowState& s = S();
    s.strip_num = -1;
    s.rows = s.row_num = 0;
    s.tiff_abort = false;
    for (int p = 0; p < 4; ++p) {
        s.sptr[p] = 0;
        s.unpackrun[p] = 0;
        s.TIFFio_offset[p] = 0;
    }
}

// Leaves in tiff_seps who owns the separation tables: -1 when they were already in use, 1 when
// they were set up here, 0 when there are none. Any value but 0 sends CMYK rows through the
// conversion. Resetting tiff_rows before tiff_separations_end would lose the ownership.
void tiff_separations_begin() {
    TIFFRowState& s = S();
    // A Pascal string: the first byte is the length, 8.
    static const unsigned char kStandard[] = "\x08Standard";
    s.tiff_seps = seps_going() ? -1 : separation_setup(kStandard) ? 1 : 0;
}

void tiff_separations_end() {
    TIFFRowState& s = S();
    // Tables that were in use before (-1) belong to someone else and must stay.
    if (s.tiff_seps == 1) separation_terminate();
    s.tiff_seps = 0;
}

// ---- LZW ----------------------------------------------------------------------------------------

bool LZW_uncompress(const UInt8* in, size_t in_bytes, UInt8* out, size_t out_size) {
    // Each table entry is a string kept as its last byte (suffix), the code of the rest (prefix),
    // its first byte and its length. The tables are static, so calls must not overlap. Entries
    // left from an earlier strip do no harm, since a code above next is refused.
    constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kTableSize = 4096;
    static UInt16 prefix[kTableSize];
    static UInt8 suffix[kTableSize], first[kTableSize];
    static UInt32 length[kTableSize];
    for (int i = 0; i < 256; ++i) {
        suffix[i] = first[i] = UInt8(i);
        length[i] = 1;
    }
    size_t bit = 0;
    // Codes are packed most significant bit first and may straddle bytes, so the position is
    // counted in bits.
    const size_t bits = in_bytes * 8;
    auto code_of = [&](int width, int& code) {
        if (bit + size_t(width) > bits) return false;
        code = 0;
        for (int k = 0; k < width; ++k, ++bit)
            code = (code << 1) | ((in[bit >> 3] >> (7 - (bit & 7))) & 1);
        return true;
    };
    // Writes the string of a code ending at out + at + its length, back to front.
    size_t at = 0;
    // Following the prefixes yields a string's last byte first, so it is written backwards from
    // its known length. A string that would pass the end of the output is refused before anything
    // is written.
    auto put = [&](int code) {
        const UInt32 n = length[code];
        if (at + n > out_size) return false;
        for (UInt32 k = n; k-- > 0;) {
            out[at + k] = suffix[code];
            code = prefix[code];
        }
        at += n;
        return true;
    };
    int width = 9, next = kFirstFree, previous = -1, code = 0;
    // A strip must open with a clear code. The position then goes back to 0 so that the loop meets
    // that code again and sets the table up in one place.
    if (!code_of(9, code) || code != kClear) return false;
    bit = 0;
    // Only an end code gives success. Input that runs out, or output that comes within 1,000 bytes
    // of the buffer's end, is a failure. put keeps at no greater than out_size, so the unsigned
    // difference cannot wrap.
    while (out_size - at > 1000) {
        if (!code_of(width, code)) return false;
        if (code == kEnd) return true;
        if (code == kClear) {
            do {
                if (!code_of(9, code)) return false;
            } while (code == kClear);
            if (code == kEnd) return true;
            // Right after a clear the table holds only single bytes, so the first code must be
            // one. It adds no entry, as there is no previous string to extend.
            if (code > 255 || !put(code)) return false;
            previous = code;
            width = 9;
            next = kFirstFree;
            continue;
        }
        // A code may name at most the entry about to be made; anything higher cannot have been
        // written yet.
        if (code > next || previous < 0) return false;
        if (code < next) {
            if (!put(code)) return false;
            // The table's last entry is the last added; codes after it only name entries.
            if (next < kTableSize) {
                prefix[next] = UInt16(previous);
                suffix[next] = first[code];
                first[next] = first[previous];
                length[next] = length[previous] + 1;
            }
        } else {
            // The code names the very entry this step adds, so its string must be the previous one
            // plus that string's own first byte. After a lone 'a', code 258 stands for "aa". The
            // entry has to be made before put can follow it.
            if (next >= kTableSize) return false;
            prefix[next] = UInt16(previous);
            suffix[next] = first[previous];
            first[next] = first[previous];
            length[next] = length[previous] + 1;
            if (!put(code)) return false;
        }
        previous = code;
        if (next < kTableSize) ++next;
        // The width grows one code early, when next is 511 and not 512: entry 510 is the last one
        // added while codes are 9 bits wide. Changing these limits would put every later code out
        // of step.
        if (next == 511)
            width = 10;
        else if (next == 1023)
            width = 11;
        else if (next == 2047)
            width = 12;
    }
    return false;
}

// ---- PackBits, ThunderScan and CCITT
// -------------------------------------------------------------

void start_scan_unpack(const UInt8* strip, size_t bytes) {
    TIFFRowState& s = S();
    (void)strip;
    // Readies two readers over packscan[0]: instrip and inbytesleft serve the byte codings through
    // next_input, while byteptr, val and bitnum serve CCITT through nextbit. The bit reader
    // already holds the first byte, so its byteptr starts at 1.
    s.instrip = 0;
    s.inbytesleft = (long long)bytes;
    s.byteptr = 1;
    s.val = bytes ? S().packscan[0][0] : 0;
    s.bitnum = 7;
    s.input_exhausted = bytes == 0;
}

namespace {

// The next byte of plane 0's strip; false at its end.
bool next_input(UInt8& b) {
    TIFFRowState& s = S();
    if (s.inbytesleft <= 0) return false;
    b = s.packscan[0][s.instrip++];
    --s.inbytesleft;
    return true;
}

}  // namespace

// Fills one row from header and data groups; false when the strip ends first. A header n from 0 to
// 127 is followed by n + 1 literal bytes, and a negative one repeats the next byte 1 - n times:
// 0xFE, which is -2, then 0xAA gives three bytes of 0xAA. The header -128 does nothing.
bool next_packbits_scan(UInt8* row, size_t len) {
    size_t k = 0;
    while (k < len) {
        UInt8 header = 0, b = 0;
        if (!next_input(header)) return false;
        const auto n = SInt8(header);
        if (n >= 0) {
            for (int i = 0; i <= n; ++i) {
                if (!next_input(b)) return false;
                // Literals past the row's end are still taken from the input but dropped, so the
                // next row starts at a header.
                if (k < len) row[k++] = b;
            }
        } else if (n != -128) {
            if (!next_input(b)) return false;
            const size_t count = std::min<size_t>(size_t(1 - n), len - k);
            std::memset(row + k, b, count);
            k += count;
        }
    }
    return true;
}

// Decodes one row of 4-bit pixels, two to a byte with the left one in the high half. The top two
// bits of each input byte choose a run, three small steps, two larger steps or a plain value.
// Steps are taken from the pixel before, and each row starts again from 0.
bool next_tscan_scan(UInt8* row, size_t row_bytes, SInt32 width) {
    int last = 0;
    SInt32 x = 0;
    auto pixel = [&](int v) {
        // Steps wrap within 4 bits: one down from 0 gives 15.
        last = v & 0x0F;
        if (x < width && size_t(x / 2) < row_bytes) {
            UInt8& b = row[x / 2];
            b = (x & 1) ? UInt8((b & 0xF0) | last) : UInt8((b & 0x0F) | (last << 4));
        }
        ++x;
    };
    // The value 99 marks a step that produces no pixel. Byte 0x52 splits into 01, 01, 00 and 10:
    // code 1, then a step of 1, a step of 0 and a skip, so two pixels.
    static const int kTwo[4] = {0, 1, 99, -1};
    static const int kThree[8] = {0, 1, 2, 3, 99, -3, -2, -1};
    while (x < width) {
        UInt8 b = 0;
        if (!next_input(b)) return false;
        switch (b >> 6) {
            case 0:
                for (int n = b & 0x3F; n > 0 && x < width; --n) pixel(last);
                break;
            case 1:
                for (int shift = 4; shift >= 0; shift -= 2)
                    if (const int d = kTwo[(b >> shift) & 3]; d != 99) pixel(last + d);
                break;
            case 2:
                for (int shift = 3; shift >= 0; shift -= 3)
                    if (const int d = kThree[(b >> shift) & 7]; d != 99) pixel(last + d);
                break;
            default:
                pixel(b & 0x0F);
                break;
        }
    }
    return true;
}

namespace {

// The bit reader's next byte of plane 0's strip, or the end of its input.
void load_next_byte() {
    TIFFRowState& s = S();
    if (s.byteptr < s.packed_bytes[0]) {
        s.val = s.packscan[0][s.byteptr++];
        s.bitnum = 7;
    } else {
        s.input_exhausted = true;
    }
}

// The bit reader over plane 0's strip, most significant bit first; 0 once the strip is used up.
int nextbit() {
    TIFFRowState& s = S();
    if (s.input_exhausted) return 0;
    const int bit = (s.val >> 7) & 1;
    s.val = UInt8(s.val << 1);
    // The next byte is loaded as soon as the eighth bit is taken. input_exhausted therefore goes
    // up together with the strip's last bit, which is still returned and still counts.
    if (--s.bitnum < 0) load_next_byte();
    return bit;
}

// A code word, right-aligned in bits. The length is part of its identity because leading zeros
// count: among the white codes 0x7 means a run of 2 at 4 bits, 10 at 5 bits and 1 at 6 bits.
struct Code {
    UInt16 bits;
    UInt8 length;
    UInt16 run;
};

// ITU-T T.4 modified Huffman codes: terminating runs 0 to 63, make-up runs from 64.
constexpr Code kWhite[] = {
    {0x35, 8, 0},    {0x7, 6, 1},     {0x7, 4, 2},     {0x8, 4, 3},     {0xB, 4, 4},
    {0xC, 4, 5},     {0xE, 4, 6},     {0xF, 4, 7},     {0x13, 5, 8},    {0x14, 5, 9},
    {0x7, 5, 10},    {0x8, 5, 11},    {0x8, 6, 12},    {0x3, 6, 13},    {0x34, 6, 14},
    {0x35, 6, 15},   {0x2A, 6, 16},   {0x2B, 6, 17},   {0x27, 7, 18},   {0xC, 7, 19},
    {0x8, 7, 20},    {0x17, 7, 21},   {0x3, 7, 22},    {0x4, 7, 23},    {0x28, 7, 24},
    {0x2B, 7, 25},   {0x13, 7, 26},   {0x24, 7, 27},   {0x18, 7, 28},   {0x2, 8, 29},
    {0x3, 8, 30},    {0x1A, 8, 31},   {0x1B, 8, 32},   {0x12, 8, 33},   {0x13, 8, 34},
    {0x14, 8, 35},   {0x15, 8, 36},   {0x16, 8, 37},   {0x17, 8, 38},   {0x28, 8, 39},
    {0x29, 8, 40},   {0x2A, 8, 41},   {0x2B, 8, 42},   {0x2C, 8, 43},   {0x2D, 8, 44},
    {0x4, 8, 45},    {0x5, 8, 46},    {0xA, 8, 47},    {0xB, 8, 48},    {0x52, 8, 49},
    {0x53, 8, 50},   {0x54, 8, 51},   {0x55, 8, 52},   {0x24, 8, 53},   {0x25, 8, 54},
    {0x58, 8, 55},   {0x59, 8, 56},   {0x5A, 8, 57},   {0x5B, 8, 58},   {0x4A, 8, 59},
    {0x4B, 8, 60},   {0x32, 8, 61},   {0x33, 8, 62},   {0x34, 8, 63},   {0x1B, 5, 64},
    {0x12, 5, 128},  {0x17, 6, 192},  {0x37, 7, 256},  {0x36, 8, 320},  {0x37, 8, 384},
    {0x64, 8, 448},  {0x65, 8, 512},  {0x68, 8, 576},  {0x67, 8, 640},  {0xCC, 9, 704},
    {0xCD, 9, 768},  {0xD2, 9, 832},  {0xD3, 9, 896},  {0xD4, 9, 960},  {0xD5, 9, 1024},
    {0xD6, 9, 1088}, {0xD7, 9, 1152}, {0xD8, 9, 1216}, {0xD9, 9, 1280}, {0xDA, 9, 1344},
    {0xDB, 9, 1408}, {0x98, 9, 1472}, {0x99, 9, 1536}, {0x9A, 9, 1600}, {0x18, 6, 1664},
    {0x9B, 9, 1728},
};
// Black codes reach 13 bits, the longest of the three tables; that is where get_run gives up.
constexpr Code kBlack[] = {
    {0x37, 10, 0},    {0x2, 3, 1},      {0x3, 2, 2},      {0x2, 2, 3},      {0x3, 3, 4},
    {0x3, 4, 5},      {0x2, 4, 6},      {0x3, 5, 7},      {0x5, 6, 8},      {0x4, 6, 9},
    {0x4, 7, 10},     {0x5, 7, 11},     {0x7, 7, 12},     {0x4, 8, 13},     {0x7, 8, 14},
    {0x18, 9, 15},    {0x17, 10, 16},   {0x18, 10, 17},   {0x8, 10, 18},    {0x67, 11, 19},
    {0x68, 11, 20},   {0x6C, 11, 21},   {0x37, 11, 22},   {0x28, 11, 23},   {0x17, 11, 24},
    {0x18, 11, 25},   {0xCA, 12, 26},   {0xCB, 12, 27},   {0xCC, 12, 28},   {0xCD, 12, 29},
    {0x68, 12, 30},   {0x69, 12, 31},   {0x6A, 12, 32},   {0x6B, 12, 33},   {0xD2, 12, 34},
    {0xD3, 12, 35},   {0xD4, 12, 36},   {0xD5, 12, 37},   {0xD6, 12, 38},   {0xD7, 12, 39},
    {0x6C, 12, 40},   {0x6D, 12, 41},   {0xDA, 12, 42},   {0xDB, 12, 43},   {0x54, 12, 44},
    {0x55, 12, 45},   {0x56, 12, 46},   {0x57, 12, 47},   {0x64, 12, 48},   {0x65, 12, 49},
    {0x52, 12, 50},   {0x53, 12, 51},   {0x24, 12, 52},   {0x37, 12, 53},   {0x38, 12, 54},
    {0x27, 12, 55},   {0x28, 12, 56},   {0x58, 12, 57},   {0x59, 12, 58},   {0x2B, 12, 59},
    {0x2C, 12, 60},   {0x5A, 12, 61},   {0x66, 12, 62},   {0x67, 12, 63},   {0xF, 10, 64},
    {0xC8, 12, 128},  {0xC9, 12, 192},  {0x5B, 12, 256},  {0x33, 12, 320},  {0x34, 12, 384},
    {0x35, 12, 448},  {0x6C, 13, 512},  {0x6D, 13, 576},  {0x4A, 13, 640},  {0x4B, 13, 704},
    {0x4C, 13, 768},  {0x4D, 13, 832},  {0x72, 13, 896},  {0x73, 13, 960},  {0x74, 13, 1024},
    {0x75, 13, 1088}, {0x76, 13, 1152}, {0x77, 13, 1216}, {0x52, 13, 1280}, {0x53, 13, 1344},
    {0x54, 13, 1408}, {0x55, 13, 1472}, {0x5A, 13, 1536}, {0x5B, 13, 1600}, {0x64, 13, 1664},
    {0x65, 13, 1728},
};
// Shared by both colours.
constexpr Code kExtended[] = {
    {0x8, 11, 1792},  {0xC, 11, 1856},  {0xD, 11, 1920},  {0x12, 12, 1984}, {0x13, 12, 2048},
    {0x14, 12, 2112}, {0x15, 12, 2176}, {0x16, 12, 2240}, {0x17, 12, 2304}, {0x1C, 12, 2368},
    {0x1D, 12, 2432}, {0x1E, 12, 2496}, {0x1F, 12, 2560},
};

template <size_t N>
const Code* find_code(const Code (&table)[N], UInt32 bits, int length) {
    // Null only means that these bits are no code at this length; get_run then adds a bit and asks
    // again.
    for (const Code& c : table)
        if (c.length == length && c.bits == bits) return &c;
    return nullptr;
}

// One run of the colour: make-up codes add to it until a terminating code; an end-of-line
// code is passed over; a code that is none of the table's gives what was found so far.
long get_run(bool white) {
    TIFFRowState& s = S();
    long run = 0;
    UInt32 bits = 0;
    int length = 0;
    while (!s.input_exhausted) {
        bits = (bits << 1) | UInt32(nextbit());
        ++length;
        // No code in the tables begins with eight 0 bits, so this can only be an end-of-line code
        // or damage.
        if (bits == 0 && length == 8) {
            // Eleven 0 bits and a 1 end a line; anything else here is no code.
            int zeros = 0;
            while (zeros < 3 && !s.input_exhausted && nextbit() == 0) ++zeros;
            if (zeros < 3 || s.input_exhausted) return run;
            // Passes over any further 0 bits and takes the closing 1 as well.
            while (!s.input_exhausted && nextbit() == 0) {
            }
            bits = 0;
            length = 0;
            continue;
        }
        const Code* c = white ? find_code(kWhite, bits, length) : find_code(kBlack, bits, length);
        // The shared make-up codes are 11 or 12 bits long, so shorter words need no look here.
        if (!c && length >= 11) c = find_code(kExtended, bits, length);
        if (!c) {
            if (length >= 13) return run;
            continue;
        }
        run += c->run;
        // A run of 64 or more is a make-up code followed by a terminating one: white 100 is 11011
        // for 64, then 00010101 for 36. Even an exact 64 is closed by the code for 0.
        if (c->run < 64) return run;
        bits = 0;
        length = 0;
    }
    return run;
}

void bitoutstart(UInt8* row, size_t len) {
    TIFFRowState& s = S();
    // Zero bits are white, so put_run only sets bits for black runs and merely moves on for white
    // ones.
    std::memset(row, 0, len);
    s.bitoutrow = row;
    s.bitoutlen = len;
    s.bitoutbyte = 0;
    s.bitindex = 7;
}

void put_run(long n, bool black) {
    TIFFRowState& s = S();
    // The row's byte length bounds the output, so a run too long for it is cut off.
    for (; n > 0 && s.bitoutbyte < s.bitoutlen; --n) {
        if (black) s.bitoutrow[s.bitoutbyte] |= UInt8(1 << s.bitindex);
        if (--s.bitindex < 0) {
            s.bitindex = 7;
            ++s.bitoutbyte;
        }
    }
}

}  // namespace

// Builds one row from alternating runs, white first; a row that begins with black opens with a
// white run of 0. It returns true even when the strip runs out. Each get_run takes at least one
// bit, so damaged codes that yield 0 cannot hold the loop forever.
bool next_CCITT_scan(UInt8* row, size_t len, SInt32 width) {
    TIFFRowState& s = S();
    // Each row starts on a byte boundary. A bitnum other than 7 means the current byte is partly
    // used, and its remaining bits are padding: a row of 13 bits leaves 3 to drop.
    if (s.bitnum != 7 && !s.input_exhausted) load_next_byte();
    bitoutstart(row, len);
    long done = 0;
    bool white = true;
    // The end test: a strip used up leaves the rest of the row white.
    while (done < width && !s.input_exhausted) {
        // A run that would pass the right edge is cut to the pixels left.
        const long run = std::min<long>(get_run(white), width - done);
        put_run(run, !white);
        done += run;
        white = !white;
    }
    return true;
}

// ---- CMYK ---------------------------------------------------------------------------------------

void make_RGB_pixel_from_CMYK(UInt32* out, int c, int m, int y, int k) {
    // Black is added to each ink before it is taken from 255, with the sum held at 255 so that no
    // channel goes below 0. Cyan 100 with black 50 gives red 105.
    k = std::clamp(k, 0, 255);
    const UInt32 r = UInt32(255 - std::min(255, c + k)), g = UInt32(255 - std::min(255, m + k)),
                 b = UInt32(255 - std::min(255, y + k));
    *out = r << 16 | g << 8 | b;
}

// Converts count pixels whose words hold cyan in the low byte and black in the high one.
// performConvert is given them byte-swapped, with cyan on top. The input is swapped back only when
// it is a separate buffer; in place it already holds the result, which a second swap would
// scramble. The fourth byte is then replaced with f_mask.
void tiff_cmyk_to_rgb(CMConvertFromCMYK* conversion, UInt32* in, UInt32* out, int count) {
    TIFFRowState& s = S();
    if (s.tiff_seps != 0 && conversion) {
        for (int i = 0; i < count; ++i) in[i] = EndianU32_Swap(in[i]);
        // Rows are converted in runs a conversion takes at once.
        for (int at = 0; at < count; at += 0xFFFF)
            conversion->performConvert(in + at, out + at, UInt16(std::min(count - at, 0xFFFF)));
        if (in != out)
            for (int i = 0; i < count; ++i) in[i] = EndianU32_Swap(in[i]);
    } else {
        for (int i = 0; i < count; ++i) {
            const UInt32 w = in[i];
            make_RGB_pixel_from_CMYK(&out[i], int(w & 0xFF), int((w >> 8) & 0xFF),
                                     int((w >> 16) & 0xFF), int(w >> 24));
        }
    }
    for (int i = 0; i < count; ++i) out[i] = (out[i] & 0x00FFFFFFu) | s.f_mask;
}

// ---- rows ---------------------------------------------------------------------------------------

namespace {

void fill_row(UInt32* out, UInt32 value) { std::fill_n(out, size_t(S().imagewidth), value); }

// A word of the row's bytes, little-endian: the samples in the file's order.
UInt32 word_at(const UInt8* p) {
    // Built by shifts, so the first sample lands in the low byte on a host of either byte order.
    return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}

// Reads a strip's compressed bytes for a plane; false when none of them are in the file.
bool read_strip(std::istream& in, int plane, UInt32 offset, UInt32 strip) {
    TIFFRowState& s = S();
    // The amount read is the least of packsize, which the buffer was sized for, the strip's own
    // byte count, and what the file holds past the offset. A count of 0 is taken as not given.
    size_t want = s.packsize;
    if (strip < s.strip_bytes[plane].size() && s.strip_bytes[plane][strip] > 0)
        want = std::min<size_t>(want, s.strip_bytes[plane][strip]);
    if (s.file_length > 0)
        want = size_t(
            std::min<long long>((long long)want, std::max<long long>(0, s.file_length - offset)));
    // An earlier read may have left the stream at its end or failed, and seekg would then do
    // nothing.
    in.clear();
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(s.packscan[plane].data()), std::streamsize(want));
    // A short read is accepted: the decoders stop at packed_bytes and not at the amount asked for.
    s.packed_bytes[plane] = UInt32(std::max<std::streamsize>(in.gcount(), 0));
    in.clear();
    return s.packed_bytes[plane] > 0;
}

}  // namespace

// Each call gives the next row, so rows must be asked for in order. Once tiff_abort is set, or
// when no buffers are allocated, it touches neither the file nor the strips.
void next_TIFF_scan(CMConvertFromCMYK* conversion, std::istream& in, UInt32* out) {
    TIFFRowState& s = S();
    const int planes = s.maxcolor + 1;
    if (s.tiff_abort || s.scanbuf[0].empty()) {
        fill_row(out, kGreyRow);
        return;
    }
    const UInt32 len = s.len;
    bool beyond = false;
    if (s.row_num >= s.rows) {
        if (UInt32(s.strip_num + 1) >= s.nstrips) {
            // Past the last strip nothing is decoded; a buffer of 0xFF goes through the same
            // conversion as a real row.
            for (int p = 0; p < planes; ++p) std::fill_n(s.scanbuf[p].begin(), len, UInt8(0xFF));
            beyond = true;
        } else {
            ++s.strip_num;
            s.rows = s.rowsperstrip;
            // The last strip may be shorter. With 100 rows in strips of 30 it holds 99 % 30 + 1 =
            // 10; with 90 rows the formula gives 30, where a plain remainder would give 0.
            if (s.nstrips > 1 && UInt32(s.strip_num) == s.nstrips - 1)
                s.rows = ((s.imagelength - 1) % s.rowsperstrip) + 1;
            s.row_num = 0;
            for (int p = 0; p < planes; ++p) {
                const UInt32 index = s.sptr[p]++;
                const UInt32 offset = index < s.s_sptr[p].size() ? s.s_sptr[p][index] : 0;
                if (s.compression == kTIFFNone) {
                    // An uncompressed strip only needs its place in the file noted; its rows are
                    // read one by one below.
                    s.TIFFio_offset[p] = offset;
                    continue;
                }
                bool ok = read_strip(in, p, offset, index);
                if (ok && s.compression == kTIFFLZW) {
                    s.unpackrun[p] = 0;
                    // The whole strip is unpacked here, and the rows are then copied out of it
                    // through unpackrun.
                    ok = LZW_uncompress(s.packscan[p].data(), s.packed_bytes[p],
                                        s.unpackscan[p].data(), s.unpacksize);
                } else if (ok && p == 0) {
                    start_scan_unpack(s.packscan[0].data(), s.packed_bytes[0]);
                }
                if (!ok) {
                    s.tiff_abort = true;
                    fill_row(out, kGreyRow);
                    return;
                }
            }
        }
    }
    if (!beyond) {
        ++s.row_num;
        switch (s.compression) {
            case kTIFFNone:
                for (int p = 0; p < planes; ++p) {
                    in.clear();
                    in.seekg(std::streamoff(s.TIFFio_offset[p]));
                    in.read(reinterpret_cast<char*>(s.scanbuf[p].data()), std::streamsize(len));
                    // A row the file does not hold whole is a strip that cannot be read.
                    if (in.gcount() != std::streamsize(len)) s.tiff_abort = true;
                    in.clear();
                    s.TIFFio_offset[p] += len;
                }
                break;
            case kTIFFLZW:
                for (int p = 0; p < planes; ++p) {
                    if (s.unpackrun[p] + len > s.unpackscan[p].size()) {
                        s.tiff_abort = true;
                        break;
                    }
                    std::memcpy(s.scanbuf[p].data(), s.unpackscan[p].data() + s.unpackrun[p], len);
                    s.unpackrun[p] += len;
                }
                break;
            case kTIFFPackBits:
                s.tiff_abort = !next_packbits_scan(s.scanbuf[0].data(), len);
                break;
            case kTIFFThunderScan:
                s.tiff_abort = !next_tscan_scan(s.scanbuf[0].data(), len, s.imagewidth);
                break;
            case kTIFFCCITT:
                next_CCITT_scan(s.scanbuf[0].data(), len, s.imagewidth);
                break;
            default:
                s.tiff_abort = true;
                break;
        }
        if (s.tiff_abort) {
            fill_row(out, kGreyRow);
            return;
        }
    }
    const SInt32 w = s.imagewidth;
    // A file that does not give the number of samples leaves samplesperpixel at 0, which is taken
    // as 1.
    const UInt32 spp = std::max<UInt32>(s.samplesperpixel, 1);
    const bool chunky_colour = s.color_tiff && !s.tiff_planar && !s.tiff_palette;
    // The distance in bytes from a sample to the same sample of the next pixel; 1 in a separate
    // plane.
    const UInt32 stride = s.color_masked  ? spp
                          : chunky_colour ? (s.photometricinterpretation == 5 ? 4 : 3)
                                          : 1;
    // Each sample was stored as its difference from the one to its left, modulo 256: 10, 5, 250
    // becomes 10, 15, 9. It must run left to right, since each sum needs its neighbour already
    // restored, and before the inversion below.
    if (s.horiz_diff) {
        for (int p = 0; p < planes; ++p) {
            UInt8* b = s.scanbuf[p].data();
            for (size_t i = stride; i < size_t(w) * stride; ++i) b[i] = UInt8(b[i] + b[i - stride]);
        }
    }
    // Min-is-white turns the grey over, never an extra sample (grey with one inverts its own).
    if (s.inverted && !s.color_masked)
        for (UInt32 i = 0; i < len; ++i) s.scanbuf[0][i] = UInt8(~s.scanbuf[0][i]);
    const UInt8* b = s.scanbuf[0].data();
    const UInt32 f = UInt32(s.f_byte) << 24;
    // Tested before color_masked because a palette image has both flags set. The fourth byte comes
    // from palette_map.
    if (s.tiff_palette) {
        for (SInt32 x = 0; x < w; ++x) {
            const UInt8 index =
                s.bitspixel == 4 ? UInt8((b[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F) : b[x];
            out[x] = s.palette_map[index];
        }
    } else if (s.color_masked) {
        const bool cmyk = s.photometricinterpretation == 5;
        const bool grey = s.photometricinterpretation <= 1;
        for (SInt32 x = 0; x < w; ++x) {
            const UInt8* p = b + size_t(x) * spp;
            if (grey) {
                const UInt32 v = s.inverted ? 255u - p[0] : p[0];
                // The fourth byte holds 255 less the extra sample, so 200 is stored as 55;
                // fill_document hands it to the channel. Without an extra sample it is 0.
                out[x] = v * 0x010101u | UInt32(255 - (spp > 1 ? p[1] : 255)) << 24;
            } else if (cmyk) {
                out[x] = word_at(p);
                tiff_cmyk_to_rgb(conversion, &out[x], &out[x], 1);
                // The conversion has put f_mask in the fourth byte, so the extra sample has to be
                // written after it.
                out[x] = (out[x] & 0x00FFFFFFu) | UInt32(255 - (spp > 4 ? p[4] : 255)) << 24;
            } else {
                out[x] = UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2] |
                         UInt32(255 - (spp > 3 ? p[3] : 255)) << 24;
            }
        }
    } else if (s.color_tiff && s.tiff_planar) {
        const UInt8 *g = s.scanbuf[1].data(), *bl = s.scanbuf[2].data();
        for (SInt32 x = 0; x < w; ++x) out[x] = UInt32(b[x]) << 16 | UInt32(g[x]) << 8 | bl[x] | f;
    } else if (s.color_tiff && s.photometricinterpretation == 5) {
        // The row is first laid out as CMYK words in out itself and then converted in place.
        for (SInt32 x = 0; x < w; ++x) out[x] = word_at(b + 4 * size_t(x));
        tiff_cmyk_to_rgb(conversion, out, out, w);
    } else if (s.color_tiff) {
        for (SInt32 x = 0; x < w; ++x)
            out[x] = UInt32(b[3 * x]) << 16 | UInt32(b[3 * x + 1]) << 8 | b[3 * x + 2] | f;
    } else {
        for (SInt32 x = 0; x < w; ++x) {
            UInt32 v;
            switch (s.bitspixel) {
                case 1:
                    // The leftmost pixel is the highest bit of its byte.
                    v = (b[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                    break;
                case 4:
                    v = s.tiff_map[(b[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F];
                    break;
                case 6: {
                    // Four 6-bit pixels share three bytes. Pixel 5 is the second of its group: it
                    // reads from byte 3 on and shifts the 24 bits right by 12.
                    const UInt8* t = b + size_t(x / 4) * 3;
                    const UInt32 bits24 = UInt32(t[0]) << 16 | UInt32(t[1]) << 8 | t[2];
                    v = s.tiff_map[(bits24 >> (18 - 6 * (x % 4))) & 0x3F];
                    break;
                }
                default:
                    v = b[x];
                    break;
            }
            out[x] = v * 0x010101u | f;
        }
    }
}

// Decodes into the state's own buffer and copies out exactly imagewidth pixels, so the caller's
// row needs room for no more than that. When that buffer is too small, as after release_TIFF_rows,
// the row is filled with kGreyRow instead.
void gettiffscan(CMConvertFromCMYK* conversion, std::istream& in, UInt32* out) {
    TIFFRowState& s = S();
    if (s.buffer.size() < size_t(std::max<SInt32>(s.imagewidth, 0))) {
        std::fill_n(out, size_t(std::max<SInt32>(s.imagewidth, 0)), kGreyRow);
        return;
    }
    next_TIFF_scan(conversion, in, s.buffer.data());
    std::copy_n(s.buffer.data(), size_t(s.imagewidth), out);
}
