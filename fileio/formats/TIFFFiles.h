// Tag Image File Format pictures written and probed by the program's own code: one
// uncompressed, little-endian, chunky RGB image of 8 bits a sample (a fourth sample from the
// document's first channel when asked), in strips of about 32,000 bytes, with the resolution
// and the document's embedded profile; and the size of a file's first full-resolution image.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;

// True when the save failed (after its alert). save_alpha writes the fourth sample when the
// document has a channel; with_resources changes nothing in the file.
bool create_TIFF(canvas* document, bool save_alpha, bool with_resources);

// The layout create_TIFF writes for a picture: strips, their offsets and byte counts (32-bit
// each, so rows of any width fit), and where each part lies.
struct TIFFLayout {
    UInt32 row_bytes = 0, rows_per_strip = 0, strips = 0;
    UInt32 entries = 0, profile_bytes = 0, sample_count = 0;
    UInt32 resolution_offset = 0, profile_offset = 0, bits_offset = 0;
    UInt32 offsets_offset = 0, counts_offset = 0, data_offset = 0;
    std::vector<UInt32> strip_offsets, strip_counts;
};
TIFFLayout tiff_layout(long width, long height, bool fourth_sample, UInt32 profile_bytes);

// One document row as the file's samples: red, green, blue and, with the fourth sample,
// 255 less the row's fourth byte. The buffer holds 16 bytes more than the samples.
void putTIFFscan(std::ostream& out, const UInt32* row, long width, bool fourth_sample,
                 UInt8* buffer);

// One entry of an image file directory, its value field brought to host order by its type.
struct TIFFEntry {
    UInt16 tag = 0, type = 0;
    UInt32 count = 0, value = 0;
    // A SHORT value kept in the field's first 16 bits.
    UInt16 first16() const { return UInt16(value); }
};
// The byte order of the header at position 0: false when it is no TIFF header. swap says the
// file is big-endian; first is the first directory's offset.
bool read_tiff_header(std::istream& in, bool& swap, UInt32& first);
// The entries of the directory at offset and the next one's offset; false when it cannot be
// read whole.
bool read_tiff_directory(std::istream& in, bool swap, UInt32 offset,
                         std::vector<TIFFEntry>& entries, UInt32& next);
// The first directory of a full-resolution image (SubfileType 1, neither a reduced image nor
// a transparency mask): its entries, or false when the chain has none. Directories are
// followed at most a thousand deep and never twice.
bool find_tiff_image(std::istream& in, bool& swap, std::vector<TIFFEntry>& entries);

// The size of the file's image, or 0 and 0 when it has none that can be read or claims a size no
// document can have (*too_large, when given, tells that).
void read_TIFF_size(std::istream& in, short* height, short* width, bool* too_large = nullptr);
