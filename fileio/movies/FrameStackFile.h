// Frame stacks: the program's own movie file of equally sized, uncompressed frames, and the open
// record of one. Only the current frame lives in a document (its colour plane); a few
// neighbouring frames are kept as sheets, scrap pictures of the document's size that feed the
// tracing paper and the thumbnails of the frame-stack window.
//
// The file: a 20-byte header (frame count int32, height int16, width int16, byte-order marker
// int16 written as -1, depth code int16, header size int32, frame size int32), then the frames
// one after another, rows top to bottom, no padding. The program writes little-endian; a marker
// of 0 says the file is big-endian, every field and 16- or 32-bit pixel then swapped.
#pragma once

#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;

constexpr SInt32 kFrameStackHeaderSize = 20;
// A frame stack that keeps the rate it plays at follows its header with the tag 'rate' and the
// rate, 16.16 frames per second, in the header's byte order; its header size counts them.
constexpr UInt32 kFrameStackRateTag = FOUR_CHAR_CODE("rate");
constexpr SInt32 kFrameStackRateSize = 8;
constexpr UInt32 kFrameStackFileType = FOUR_CHAR_CODE("FSFS");
constexpr short kFrameStackMaxSheets = 5;

// Depth codes: 1 32-bit, 2 16-bit, 3 8-bit colour cube, 4 8-bit gray.
enum : SInt16 { kDepth32 = 1, kDepth16 = 2, kDepth8Colour = 3, kDepth8Gray = 4 };
// Bytes per pixel of a depth code; any code other than 2, 3 and 4 stores 4.
SInt32 frame_bytes_per_pixel(SInt16 depth);

struct multiframe_file_header {
    SInt32 frame_count = 0;
    SInt16 height = 0;
    SInt16 width = 0;
    SInt16 marker = -1;
    SInt16 depth = kDepth32;
    SInt32 header_size = kFrameStackHeaderSize;
    SInt32 frame_size = 0;
    SInt32 rate = 0;  // 16.16 frames per second the stack plays at; 0 when it keeps none
};

// The header from its 20 bytes, swapped when the marker says the file is big-endian; and back.
multiframe_file_header parse_multiframe_header(const UInt8 bytes[kFrameStackHeaderSize]);
void format_multiframe_header(const multiframe_file_header& h, bool big_endian,
                              UInt8 bytes[kFrameStackHeaderSize]);
// Whether a header read from a file can be trusted: a size of at least 1 pixel, a known depth,
// a header size of at least 20, a frame size equal to height × width × the depth's bytes and a
// frame count that is not negative.
bool multiframe_header_sound(const multiframe_file_header& h);

struct frame_sheet {
    std::vector<UInt32> thumbnail;  // thumbnail width × height pixels, empty when none
    picture* shows = nullptr;
};

struct multiframe_file {
    multiframe_file() = default;
    ~multiframe_file();
    multiframe_file(const multiframe_file&) = delete;
    multiframe_file& operator=(const multiframe_file&) = delete;

    int fd = -1;  // the file, open for reading and writing
    multiframe_file_header header;
    bool big_endian = false;
    SInt16 thumb_height = 0, thumb_width = 0;
    canvas* document = nullptr;  // the document that shows the current frame
    picture* scraps[kFrameStackMaxSheets - 1] = {};
    frame_sheet sheets[kFrameStackMaxSheets];
    std::vector<UInt8> frame_buffer;  // one packed frame, as in the file
    TKVStringUTF8 path;
    // 0 to frame count; frame count is the new-frame slot one past the last frame.
    SInt32 current_frame = 0;
    bool clear_new_frames = false;
    SInt16 sheet_count = 1;
    SInt16 current_sheet = 0;

    TKVStringUTF8 getFullPath() const { return path; }
    TKVStringUTF8 getFileName() const;
    // Where frame i starts in the file, in 64 bits.
    SInt64 frame_offset(SInt64 index) const {
        return SInt64(header.header_size) + index * SInt64(header.frame_size);
    }
};

// What frame stacks ask of the program around them; unset entries do nothing.
struct FrameStackFileServices {
    void (*stop_alert)(short id) = nullptr;
    // The message box of a string-table key with one parameter.
    void (*message_box)(const char* key, const std::string& parameter) = nullptr;
    bool (*tracing_paper_on)() = nullptr;
    // The whole document marked for redraw.
    void (*invalidate)(canvas* doc) = nullptr;
    // The frame-stack window goes, its frame stack closing.
    void (*dispose_window)() = nullptr;
    void (*menu_update)() = nullptr;
};
void install_frame_stack_file_services(const FrameStackFileServices* services);  // null clears
const FrameStackFileServices& frame_stack_file_services();

// The open frame stacks, the current document's, and whether a stored frame is the composite
// of the document's layers (else its own colour plane).
extern std::vector<multiframe_file*> movies;
extern multiframe_file* frame_chan;
extern bool movie_auto_drop;
extern const short pro_rata_factor[6];
extern const UInt32 pro_rated_white[6];

// Stop alert (a general message): a frame could not be written.
constexpr short kFrameWriteAlert = 20;

bool doing_frame_stack();

// Height, width and frame count from the header at the stream's start; the outputs stay as they
// were when it cannot be read or is not sound.
bool read_movie_size(int fd, short* height, short* width, SInt32* frames);
bool read_movie_size(const std::string& path, short* height, short* width, SInt32* frames);
// Creates or truncates the file and writes the header of frame_count frames; the file's type
// 'FSFS'. A rate above 0 (frames per second) is kept with the header. False (and the message
// box when asked) when it cannot be made.
bool make_multiframe_file(const TKVStringUTF8& path, short height, short width, SInt16 depth,
                          SInt32 frame_count, bool show_errors, double rate = 0);
// Null, without a message, when the file cannot be opened, its header read or trusted, or the
// frame buffer had. With sheets, the thumbnails are made and the current document becomes the
// record's document.
multiframe_file* open_multiframe_file(const TKVStringUTF8& path, bool with_sheets,
                                      SInt16 sheet_count, SInt16 current_sheet);
// Closes the file and unlinks the record from movies (its window going when it is frame_chan);
// the record stays the caller's.
void close_multiframe_file(multiframe_file* file);

bool store_frame_to_file(multiframe_file* file, SInt32 index, canvas* doc);
bool load_frame_from_file(multiframe_file* file, SInt32 index, picture* into);
// The same with frames of header height × width pixels in memory, no document involved; the
// store shows no alert.
bool store_pixels_to_file(multiframe_file* file, SInt32 index, const UInt32* pixels);
bool load_pixels_from_file(multiframe_file* file, SInt32 index, std::vector<UInt32>& pixels);

void pack_32_to_16(const UInt32* in, UInt16* out, long count);
void pack_32_to_8(const UInt32* in, UInt8* out, long count);
void pack_32_to_8_gray(const UInt32* in, UInt8* out, long count);
void unpack_16_to_32(const UInt16* in, UInt32* out, long count);
void unpack_8_to_32(const UInt8* in, UInt32* out, long count);
void unpack_8_gray_to_32(const UInt8* in, UInt32* out, long count);
void init_pack();

// The sheets: scrap pictures for all but the current sheet, which is the document.
bool alloc_sheets(multiframe_file* file);
void init_sheets(multiframe_file* file, canvas* doc);
void free_sheets(multiframe_file* file);
// Makes index the current frame, every sheet showing its frame.
void establish_frame(multiframe_file* file, SInt32 index, bool clearing_allowed);
void fill_picture(picture* p, UInt32 pixel);
void fill_thumbnail(multiframe_file* file, short sheet, UInt32 pixel);
void compute_frame_stack_thumbnail(multiframe_file* file, short sheet);
void pro_rate_picture(picture* p, short factor);
// The thumbnail size of a frame: fits 89 × 67 with the frame's proportions, at least 1 × 1.
void frame_thumbnail_size(short height, short width, short* thumb_height, short* thumb_width);

bool SetEOF(multiframe_file* file, SInt64 length);
// Disk room for frames from..from + count - 1 had ahead of their writes, the file's length
// unchanged (writes into room had are faster than those that find it one block at a time);
// false where the file system has none or gives none, the writes then finding it as before.
bool reserve_frame_room(multiframe_file* file, SInt32 from, SInt32 count);
// Room had past the header's last frame given back; the file ends after that frame.
bool trim_frame_room(multiframe_file* file);
// Stored frames as bytes, through the frame buffer: no pixel is converted.
bool read_stored_frame(multiframe_file* file, SInt32 index);
bool write_stored_frame(multiframe_file* file, SInt32 index);
// The frame buffer holds a blank frame: the paper colour (opaque) at 32 bits in the file's
// byte order, every byte 255 at the other depths (white, or palette entry 255 at 8-bit colour).
void fill_blank_frame(multiframe_file* file, UInt32 paper);
bool rewrite_frame_header(multiframe_file* file);
// Commits the document to its current frame (appending the new-frame slot).
bool save_current_frame(multiframe_file* file);
bool increment_number_of_frames(multiframe_file* file);
// The header states count frames and the file ends after them.
bool set_frame_count(multiframe_file* file, SInt32 count);
void revert_frame();
// A closing document's frame stack: its frame committed, the file closed, the record gone.
void end_frame_access(canvas* doc);
// The sheet whose picture the tracing paper shows over the document: the frame just before
// the current one, null when there is none or tracing paper is off.
picture* frame_stack_tracing_sheet(canvas* doc);
