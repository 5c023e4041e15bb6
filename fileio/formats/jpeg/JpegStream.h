// The one layer between the JPEG readers and writers and the codec: a stream record per file,
// the codec's fatal errors turned into an error flag (never a jump into a caller's frame), the
// compressed bytes moved between the codec and a file, an output stream or a memory block, and
// an ICC profile carried both ways in APP2 "ICC_PROFILE" markers.
//
// Rows are four bytes a pixel in memory order blue, green, red and a byte the codec neither reads
// nor writes: on this little-endian machine the pixel reads 0xMMRRGGBB, M the program's mask byte.
// A grey row is one byte a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class TKVFile;
struct JpegCodec;

// What a reader accepts whatever the file claims: its sides (negative: any), checked straight
// after the header is read and before anything is decoded, and the memory decoding may take.
struct JpegReadLimits {
    long max_width = -1, max_height = -1;
    long max_memory = 0;  // bytes; 0: the default cap
    bool collect_profile = true;  // memory readers: collect an embedded profile too
    bool header_only = false;     // the size alone: nothing is decoded, no line can be read
};

// The error flag.
enum : int32_t { kJpegFine = 0, kJpegFatal = 1, kJpegTooLarge = 2 };
// JpegWriteDestroy's result bits.
enum : int { kJpegWriteWarned = 1, kJpegWriteUnfinished = 2 };

// Colour spaces of a file as the reader reports them.
enum : int32_t { kJpegGrey = 1, kJpegRGB = 2, kJpegYCbCr = 3, kJpegCMYK = 4, kJpegYCCK = 5 };

struct JpegInfo {
    int32_t output_width = 0;   // reader: pixels a line
    int32_t output_height = 0;  // reader: lines
    int32_t row_bytes = 0;      // reader: a decoded line's bytes (4 a pixel, 1 for grey)
    int32_t components = 0;     // reader: colour components in the file
    int32_t color_space = 0;    // reader: the file's (above); 0 unknown
    int32_t error = kJpegFine;  // set once a fatal codec error was caught during create
    // Reader: the JFIF density (unit 0 none or no JFIF marker, 1 per inch, 2 per centimetre).
    int32_t density_unit = 0, x_density = 0, y_density = 0;
    // Reader: the data ended early or broke off at a marker; the rest of the picture was padded
    // out by the codec.
    bool data_lost = false;
    JpegCodec* codec = nullptr;  // the codec's records, managers and jump point
};

// Readers. The file is open for reading. The header is read and, when the colour space is grey,
// RGB or YCbCr and the size is within the limits, decompression is started; callers test the
// error flag and the colour space. Always a record (null only when memory is out).
JpegInfo* JpegReadCreateTFile(TKVFile* file, const JpegReadLimits* limits = nullptr);
JpegInfo* JpegReadCreate(const char* data, int length, const JpegReadLimits* limits = nullptr);
// 1 when every line was read already, decoding was not started or a fatal error broke it off;
// otherwise one line into row (row_bytes long) and 0.
int JpegReadScanline(JpegInfo* info, unsigned char* row);
// 1 with the collected profile's bytes (valid until destroy) when one of a byte or more was
// collected; 0, the outputs untouched, otherwise.
int JpegReadGetColorProfileBuffer(JpegInfo* info, const unsigned char** data, size_t* size);
// Finishes quietly (lines left unread or a broken decoder are no error) and frees the record. 0.
int JpegReadDestroy(JpegInfo* info);

// Writers: exactly one of file (open for writing) and stream. components 3 with colour space 2
// (RGB) take the four-byte rows above, components 1 with colour space 1 grey rows. quality and
// smoothing are 0 to 1; dpi goes into the JFIF density; a profile of length bytes is written
// right after the JFIF marker. Always a record (null only when memory is out).
JpegInfo* JpegWriteCreate(TKVFile* file, std::ostream* stream, int width, int height,
                          int components, int color_space, bool progressive, float quality,
                          float smoothing, uint16_t dpi, uint32_t profile_length,
                          const void* profile);
// 1 when every line was written already, the line was not taken or a fatal error occurred (the
// destination's write failure among them); 0 when it was taken.
int JpegWriteScanline(JpegInfo* info, const unsigned char* row);
// Writes the trailer and flushes the destination, then frees the record: 0, or the bits
// kJpegWriteWarned (the codec warned) and kJpegWriteUnfinished (the lines were not all written,
// or the trailer, the last bytes or the flush failed: the data is not whole).
int JpegWriteDestroy(JpegInfo* info);
void JpegInfoFree(JpegInfo* info);

// The sizes of the pieces the profile travels in.
constexpr size_t kJpegIOBuffer = 65536;
constexpr size_t kJpegProfilePiece = 4096;
constexpr size_t kJpegProfileChunk = 64768;
