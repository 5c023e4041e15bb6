// The native raster file's block codec. A file is a sequence of blocks; each starts with a
// 64-byte header and may carry a Huffman dictionary, a table of chunk offsets, chunks of coded
// scanlines and a section of tagged resources. One block is written (ro_*) or read (ri_*) at a
// time, strictly in order, through a seekable standard stream. Every value of the block
// structure is big-endian in the file.
//
// A scanline is transformed (split into byte planes for four-byte pixels, then a horizontal and
// a vertical delta) and stored as the shortest of a Huffman, a run-length and a stored form.
// Lines that no coded form can carry (one byte long, or too long for the 16-bit line length)
// go into raw blocks: ro_open makes such a block raw itself, so writers test `raw` after it.
//
// The reader trusts nothing it reads: offsets, counts and lengths are checked against the
// block, its buffers and the end of the stream, and a damaged block or line is refused.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/core/MacTypes.h"
#include "platform/frameworks/KestrioHeaders.h"

class canvas;

// Header flags.
enum : UInt16 {
    kRiffRaw = 0x0001,
    kRiffDocument = 0x0002,
    kRiffCentimetres = 0x0004,
    kRiffWatercolourOrWet = 0x0008,
    kRiffNoValueTable = 0x0010,
    kRiffLiquidInk = 0x0020,
    kRiffLayerMask = 0x0040,
    kRiffText = 0x0080,
    kRiffLayer = 0x0100,
    kRiffCurrentLayer = 0x0200,
    kRiffMaskProtect = 0x0400,
    kRiffFrisketDrawing = 0x0800,
    kRiffFrisketSecondMode = 0x1000,
    kRiffMaskInverted = 0x2000,
    kRiffShape = 0x4000,
    kRiffPlugin = 0x8000,
};

constexpr SInt32 kRiffVersion = 0x20000;
constexpr SInt32 kRiffVersionExtended = 0x22000;
constexpr SInt32 kRiffVersionExtendedChunks = 0x21000;  // least version whose chunks 3 up count
constexpr short kRiffLevels = 256;
constexpr short kRiffMaxDictionary = 511;
constexpr OSType kRiffDefaultDictionaryType = FOUR_CHAR_CODE("FHUF");

// Coded line forms (byte 0 of a line).
enum : UInt8 { kRiffLineHuffman = 0, kRiffLineStored = 1, kRiffLineRunLength = 2 };

// ri_scan results.
enum : short {
    kRiffScanDone = 0,
    kRiffScanAllRowsRead = 1,
    kRiffScanStreamFailed = -1,
    kRiffScanUndecodable = 2,
    kRiffScanBadLength = 3,
};

// One entry of the extended chunk table (8 bytes in the file).
struct RIFF_Extended_Chunk {
    SInt16 format = 0;
    SInt16 zero = 0;
    SInt32 offset = 0;
};

// One dictionary entry: the branches for bit 0 and bit 1. In the file a branch is
// 0x8000 | symbol for a leaf or 4 × the entry index; in memory indices are kept undivided.
struct dictent {
    SInt16 zero = 0;
    SInt16 one = 0;
};

// One node of the Huffman tree built from a block's statistics.
enum : UInt8 {
    kNodeLengthMask = 0x1F,
    kNodeAbsent = 0x20,
    kNodeLeaf = 0x40,
    kNodeMerged = 0x80,
};
struct h_node {
    UInt8 symbol = 0;
    UInt8 flags = 0;
    UInt16 number = 0;  // internal nodes: the dictionary entry they become
    SInt16 one = -1;
    SInt16 zero = -1;
    SInt32 code = 0;    // right-aligned code bits
    SInt64 weight = 0;  // 64-bit: the counts of a large block pass 32 bits
};

struct RIFF_IO_Block {
    RIFF_Header header;  // host order; reaches the file only through riffByteSwapHeader
    std::ostream* out = nullptr;
    std::istream* in = nullptr;
    short lines_done = 0;
    UInt32 max_line = 0;     // M: the longest coded line and the length of a stored one
    UInt32 line_length = 0;  // L: bytes of one scanline of the current format
    UInt8* coded = nullptr;  // the coded line
    UInt8* rle = nullptr;    // the run-length form (writing)
    UInt8* prev = nullptr;   // the previous transformed line
    UInt8* work = nullptr;   // the line being transformed
    RIFF_Extended_Chunk* table = nullptr;
    short table_entries = 0;
    SInt64 base = 0;       // stream position of the block's start
    SInt64 stream_end = 0;  // reading: where the stream ends
    float resolution = 0;
    short rows = 0, width = 0, levels = 0, format = 0;
    bool raw = false;
    bool remap = false;
    UInt8 map[256] = {};
};

// The document being read, made the current document while room is made for a resource.
extern canvas* riff_main_buffer;
// The process-wide coding state of the block being coded or decoded.
extern dictent* dictionary;  // kRiffMaxDictionary + 1 entries
extern short dictionary_count;
extern h_node* h_tree;  // 512 nodes

// Allocates the dictionary and the tree once; false when that fails.
bool riff_init();

// Bytes of one scanline of a pixel format (four for formats 5, 7 and 9, else one a pixel).
UInt32 riff_line_length(short format, short width);

// Writing. rows and width both 0: a header-only block. Null when a buffer cannot be had, or
// when the block could reach beyond the 32-bit offsets of the format. base -1: here.
RIFF_IO_Block* ro_open(std::ostream& out, short rows, short width, short format,
                       short chunk_entries, bool raw, long base);
void ro_compute(RIFF_IO_Block* block, const void* line, long counts[256]);
long ro_chunk(RIFF_IO_Block* block, short format, short index);
short ro_scan(RIFF_IO_Block* block, const void* line);
// The same as count calls of ro_compute or ro_scan on lines lying stride bytes apart, the
// lines coded on several threads; the file's bytes are those of the calls one by one.
void ro_compute_lines(RIFF_IO_Block* block, const void* lines, size_t stride, short count,
                      long counts[256]);
short ro_scan_lines(RIFF_IO_Block* block, const void* lines, size_t stride, short count);
void ro_AddResource(RIFF_IO_Block* block, Handle data, OSType type, short id,
                    const unsigned char* name);
void ro_AddResource(RIFF_IO_Block* block, const void* data, long length, OSType type, short id,
                    const unsigned char* name);
void ro_EndResources(RIFF_IO_Block* block);
void ro_close(RIFF_IO_Block* block, bool record_length);
// The placeholder header and the value table a writer puts after ro_open.
void ro_write_header(RIFF_IO_Block* block);
void ro_write_value_table(RIFF_IO_Block* block);
// The dictionary of the statistics gathered, stored in the header's count and written.
bool ro_write_dictionary(RIFF_IO_Block* block, long counts[256]);
// The zeroed extended table, its offset stored in the header.
void ro_write_extended_table(RIFF_IO_Block* block);

// Reading. Null on a short or damaged header, a bad dictionary or no memory.
RIFF_IO_Block* ri_open(std::istream& in, short levels, long base);
bool ri_chunk(RIFF_IO_Block* block, short index);
// Reads the next chunks as rows lines of width pixels, no wider than the block's header says
// (its buffers' size); false, the block unchanged, otherwise.
bool ri_set_line_size(RIFF_IO_Block* block, short rows, short width);
// out: four bytes a pixel (host-order words) for formats 0, 5, 7 and 9, one for format 8;
// null reads the line and drops it.
short ri_scan(RIFF_IO_Block* block, void* out);
// Up to count lines (no more than the chunk has left) into out, stride bytes apart, decoded on
// several threads; done says how many were read, the result that of the line after them (or
// of the last) as ri_scan would give it.
short ri_scan_lines(RIFF_IO_Block* block, void* out, size_t stride, short count, short* done);
// A new handle of the resource's data (host order for the program's own types), or null.
// name, when given, receives the resource's Pascal name (256 bytes); data_position the
// stream position of its data.
Handle ri_GetResource(RIFF_IO_Block* block, OSType type, short id, unsigned char* name,
                      long* data_position);
short ri_close(RIFF_IO_Block* block);

// Tree and dictionary.
short h_build(long counts[256]);
SInt64 h_bitassign(short root);
short huff_dict(short root);
void write_dictionary(std::ostream* out, const dictent* entries, short count);
bool read_dictionary(std::istream* in, dictent* entries, short count);

// Line coders over a transformed line of `length` bytes. The coded length, or -1 (Huffman:
// a symbol without a usable code, or longer than 65,535 bytes).
long huffscan(const UInt8* line, long length, UInt8* out);
long rlescan(const UInt8* line, long length, UInt8* out);
bool run_at(const UInt8* bytes, long remaining);
// Decode one coded line of stored length `coded_length` into `length` bytes; false when the
// line is damaged.
bool unhuffscan(const UInt8* in, UInt8* out, long length, long coded_length);
bool unrlescan(const UInt8* in, UInt8* out, long length, long coded_length);

// Byte order of the table entry and of a resource header, between host values and the file.
void swap_extended_chunk(const UInt8* file_bytes, RIFF_Extended_Chunk& host);
void swap_extended_chunk(const RIFF_Extended_Chunk& host, UInt8* file_bytes);

// The 18-byte header of one tagged resource: its total length (header, name and data, even),
// type, id, where its data starts from the header's start, the data's length and the padded
// name's length.
constexpr size_t kRiffResourceHeaderSize = 18;
struct RIFF_Resource_Header {
    SInt32 total = 0;
    OSType type = 0;
    SInt16 id = 0;
    SInt16 data_offset = 0;
    SInt32 length = 0;
    SInt16 name_length = 0;
};
void swap_resource_header(const UInt8* file_bytes, RIFF_Resource_Header& host);
// Whether the header's parts fit inside its own total, so that a scan moves forwards.
bool resource_header_sound(const RIFF_Resource_Header& header);
