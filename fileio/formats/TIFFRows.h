// The rows of a TIFF image, one at a time: the strips of every sample plane stepped through and
// decompressed (none, LZW, PackBits, ThunderScan 4-bit runs, CCITT modified Huffman runs),
// horizontal differencing and WhiteIsZero undone, and each row turned into document pixels
// (fourth byte, red, green, blue from the most significant byte down), separated (CMYK)
// samples made RGB. The reader fills the state from the file's tags; every decoder stays within
// its strip's bytes and its row.
#pragma once

#include <istream>
#include <vector>

#include "platform/core/MacTypes.h"

class CMConvertFromCMYK;

enum : UInt16 {
    kTIFFNone = 1,
    kTIFFCCITT = 2,
    kTIFFLZW = 5,
    kTIFFPackBits = 32773,
    kTIFFThunderScan = 32809,
};

struct TIFFRowState {
    // From the file's tags.
    SInt32 imagewidth = 0, imagelength = 0;
    UInt16 samplesperpixel = 0, photometricinterpretation = 0, compression = kTIFFNone;
    SInt32 rowsperstrip = -1;
    UInt32 nstrips = 0;                  // strips per plane
    std::vector<UInt32> s_sptr[4];       // per plane, its strips' offsets
    std::vector<UInt32> strip_bytes[4];  // per plane, its strips' byte counts (none: unknown)
    UInt16 bitspixel = 1;
    bool color_tiff = false, color_masked = false, inverted = false, tiff_palette = false,
         tiff_planar = false, horiz_diff = false;
    UInt16 maxcolor = 0;
    UInt32 packsize = 0;  // bytes of the largest compressed strip
    long long file_length = 0;
    UInt32 palette_map[256] = {};
    UInt8 f_byte = 255;
    UInt32 f_mask = 0xFF000000u;
    // -1: separation tables were loaded already; 1: this read loaded them; 0: neither, and the
    // CMYK samples are converted by formula.
    SInt32 tiff_seps = 0;

    // Derived and working state.
    UInt32 scanwidth = 0, len = 0, unpacksize = 0;
    std::vector<UInt8> scanbuf[4], packscan[4], unpackscan[4];
    UInt32 packed_bytes[4] = {};  // bytes of the strip read into packscan
    std::vector<UInt32> buffer;   // one output row
    UInt8 tiff_map[256] = {};
    bool tiff_abort = false;
    // Strip stepping.
    UInt32 sptr[4] = {};
    size_t unpackrun[4] = {};
    UInt32 TIFFio_offset[4] = {};
    SInt32 strip_num = -1, rows = 0, row_num = 0;
    // Compressed input of plane 0's strip.
    size_t instrip = 0;
    long long inbytesleft = 0;
    size_t byteptr = 0;
    UInt8 val = 0;
    SInt16 bitnum = 7;
    bool input_exhausted = false;
    // Bit writer of a CCITT row.
    UInt8* bitoutrow = nullptr;
    size_t bitoutlen = 0, bitoutbyte = 0;
    SInt16 bitindex = 7;
};

// The reader's state, process-wide: one TIFF file is read at a time.
extern TIFFRowState tiff_rows;

// Sizes the row, strip and decoding buffers for the state's tags and resets the stepping;
// false when memory is short (nothing is then to be read).
bool allocate_TIFF_rows();
void release_TIFF_rows();
// The stepping back at the first strip: no strip read, no abort.
void init_TIFF_read();
// Whether separation tables turn CMYK samples into RGB for this read (sets tiff_seps), and
// their release afterwards when this read loaded them.
void tiff_separations_begin();
void tiff_separations_end();

// The next row into out (imagewidth pixels). A strip that cannot be decoded sets tiff_abort,
// and that row and all later ones are 0x00FFFFFF.
void gettiffscan(CMConvertFromCMYK* conversion, std::istream& in, UInt32* out);
void next_TIFF_scan(CMConvertFromCMYK* conversion, std::istream& in, UInt32* out);

// TIFF 6.0 LZW (codes most significant bit first) of in_bytes bytes into at most out_size;
// false for a damaged strip, one without its end code, or one that does not fit.
bool LZW_uncompress(const UInt8* in, size_t in_bytes, UInt8* out, size_t out_size);
// Points the compressed-input reader at plane 0's strip.
void start_scan_unpack(const UInt8* strip, size_t bytes);
// len bytes of PackBits; false when the strip's input ran out.
bool next_packbits_scan(UInt8* row, size_t len);
// width 4-bit pixels of ThunderScan runs, two a byte; false when the strip's input ran out.
bool next_tscan_scan(UInt8* row, size_t row_bytes, SInt32 width);
// width pixels of modified Huffman runs as bits (black 1), starting on a byte boundary; the
// rest of the row white when the strip's input ends.
bool next_CCITT_scan(UInt8* row, size_t len, SInt32 width);

// count words of cyan, magenta, yellow, black (bytes 0 to 3) into RGB pixels with f_mask's
// fourth byte; in and out may be the same row.
void tiff_cmyk_to_rgb(CMConvertFromCMYK* conversion, UInt32* in, UInt32* out, int count);
void make_RGB_pixel_from_CMYK(UInt32* out, int c, int m, int y, int k);
