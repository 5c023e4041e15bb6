// What the readers and writers of the flat image formats share: their alerts and progress
// display, the little-endian fields of their headers, a buffered byte source over the input,
// the first channel of a document taken into the fourth byte of its composited rows, and the
// new document a reader fills.
#pragma once

#include <cstddef>
#include <istream>
#include <new>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;
struct user_mask;

// Stop alerts shared by the image code (messages of the general list).
constexpr short kFormatMemoryAlert = 11;
constexpr short kFormatWriteFailedAlert = 20;
constexpr short kFormatEmptyAlert = 43;
constexpr short kFormatNoPictureAlert = 73;
constexpr short kFormatClaimsTooMuchAlert = 723;
constexpr OSType kImageCreator = FOUR_CHAR_CODE("DED1");

// The alert of the general messages; 73 has a template of its own.
void format_alert(short number);

// The progress display over one read or write, titled by an item of a string list; cancelling
// is not offered (a file half written or read is of no use either way).
class FormatProgress {
public:
    FormatProgress(short list, short index);
    ~FormatProgress();
    FormatProgress(const FormatProgress&) = delete;
    FormatProgress& operator=(const FormatProgress&) = delete;
    void step(long done, long total);

private:
    bool shown_ = false;
};

inline UInt16 get_le16(const UInt8* p) { return UInt16(p[0] | (p[1] << 8)); }
inline UInt32 get_le32(const UInt8* p) {
    return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}
inline void put_le16(UInt8* p, UInt32 v) {
    p[0] = UInt8(v);
    p[1] = UInt8(v >> 8);
}
inline void put_le32(UInt8* p, UInt32 v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

// Reads the input through a buffer of its own, refilled when half of it is used; a read past
// the end of the input is counted as short, never filled from elsewhere.
class ByteSource {
public:
    ByteSource(std::istream& in, size_t buffer_bytes);
    // False at the end of the input.
    bool get(UInt8& byte);
    // The bytes read (fewer at the end of the input).
    size_t read(UInt8* out, size_t n);
    size_t skip(size_t n);

private:
    bool fill();
    std::istream& in_;
    std::vector<UInt8> buffer_;
    size_t at_ = 0, end_ = 0;
};

// v holds n zeros; false when memory is short.
template <class T>
bool allocate(std::vector<T>& v, size_t n) {
    try {
        v.assign(n, T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

class OutputFileStream;
// The end of a writer's output: flushed and put in the document's place; false after alert 20
// when the stream failed (the new file is then removed and the old one stays).
bool finish_output(OutputFileStream& out);

// The 8-bit samples of a row of pixels, three a pixel: red first, or blue first; out needs room
// for 16 bytes past the samples (the wide path writes whole registers). The end of the samples.
UInt8* pack_rgb_samples(const UInt32* row, long width, UInt8* out, bool blue_first);

// Whether an input of `length` bytes (-1: not known) can hold a picture of width × height
// when its densest coding gives `pixels_per_byte` pixels a byte: a size a file claims is checked
// so before anything is allocated for it. Small pictures always pass.
bool input_can_hold(long long width, long long height, long long length, long long pixels_per_byte);
// The densest codings: packed runs of 128 bytes in 2 (planes or bytes a pixel dividing it
// further), a code of at least 12 bits giving at most 4096 indices, a run byte of 63 repeats,
// deflate's 258 bytes in two bits of one-bit pixels.
constexpr long long kPackBitsPixelsPerByte = 64, kGIFPixelsPerByte = 2731, kPCXPixelsPerByte = 32,
                    kDeflatePixelsPerByte = 8 * 1032;

// What a size reader gives for the sides a header claims: them when a document can have
// them; else the outputs stay as they are, and *too_large (when asked for) says whether the
// header claims more than a document can have.
void give_picture_size(long long height, long long width, short* h, short* w, bool* too_large);
// The same for sides that opening also checks against what the file holds: sides within the
// limit that the file cannot hold (`held` false) are no size either, as opening refuses them.
void give_held_picture_size(long long height, long long width, bool held, short* h, short* w,
                            bool* too_large);

// The length of the input (its position put back at the start), -1 when it cannot be learnt.
long long input_length(std::istream& in);
// Reads exactly n bytes at the current position.
bool read_exactly(std::istream& in, void* out, size_t n);

// The picture's channels that hold values, in list order.
class picture;
std::vector<user_mask*> channels_of(picture* p);
// The document's first channel with values, or null.
user_mask* first_channel(canvas* document);
// The fourth byte of count pixels becomes the first channel's value at row from column 0;
// nothing without a document, pixels or channel.
void mergeAlphaChannel(canvas* document, short row, short column, short count, UInt32* pixels);

// The document a reader fills: the current one emptied when reverting, else a new one named
// after name; null after alert 73.
canvas* new_read_document(short height, short width, const TKVStringUTF8& name, bool reverting,
                          UInt32 fill = 0);
// The paper colour new documents get (see install_read_paper_colour).
UInt32 read_paper_colour();
// Gives up a document a reader made (never the current one being reverted).
void discard_read_document(canvas* document, bool reverting);
// The last part of a file's path, as the colour questions name the file.
std::wstring wide_file_name(const TKVStringUTF8& path);

// Resolutions: the document keeps dots per inch.
inline double dpi_to_dpu(double dpi) { return dpi; }
inline double dpcm_to_dpu(double dpcm) { return dpcm * 2.54; }
inline double dpu_to_dpcm(double dpu) { return dpu / 2.54; }
