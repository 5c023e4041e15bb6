/*
 * Keeps an animation as one file of equal-sized raw frames behind a short header, and moves frames
 * between that file, the canvas and a strip of neighbouring sheets. Opening checks the header and
 * sizes frame_buffer to exactly one frame. Storing packs pixel rows into the file's depth and byte
 * order and writes them at the frame's offset; loading runs the same path backwards. With sheets,
 * the order is open_multiframe_file, alloc_sheets, init_sheets, then establish_frame for each
 * move. establish_frame overwrites the document, so save_current_frame has to run before it if
 * edits are to be kept; end_frame_access saves, closes and frees.
 */
#include "fileio/movies/FrameStackFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/layers/TemporaryRasters.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/native/OutputFiles.h"
#include "platform/files/Files.h"

// Holds plain pointers and owns nothing: close_multiframe_file takes the file out of this list,
// but the record is deleted elsewhere.
std::vector<multiframe_file*> movies;
// The current frame stack. end_frame_access sets it to null before deleting the record, so it does
// not dangle after that path.
multiframe_file* frame_chan = nullptr;
// When true, store_frame_to_file writes the composited picture, shapes included; when false it
// writes the canvas's own pixels alone.
bool movie_auto_drop = true;
// Indexed by sheet_count, not by sheet: 3, 4 and 5 sheets divide by 4, 6 and 8. Factor 1 makes
// pro_rate_picture return without touching the picture. Both tables end at index 5, so
// kFrameStackMaxSheets must not go above 5 unless they grow too.
const short pro_rata_factor[6] = {1, 1, 1, 4, 6, 8};
// White after division by the factor at the same index: 255 / 4 = 63 (0x3F), 255 / 6 = 42 (0x2A),
// 255 / 8 = 31 (0x1F). Change the two tables together, or empty sheets stop matching the dimmed
// ones.
const UInt32 pro_rated_white[6] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                   0x3F3F3F3F, 0x2A2A2A2A, 0x1F1F1F1F};

namespace {

// Each hook may be empty, so it is tested before every call; without hooks the file code still
// runs, only silently.
FrameStackFileServices g_services;

// Room the tile store keeps free beyond one frame while a frame stack is open.
constexpr UInt64 kOpenReserve = 128000;
// The box a thumbnail must fit, in pixels; frame_thumbnail_size fills one side of it and scales
// the other.
constexpr short kThumbBoxWidth = 89, kThumbBoxHeight = 67;

// Per-channel shares of a palette index, already multiplied by 36, 6 and 1, so that packing a
// pixel is three lookups and two additions.
UInt8 packred[256], packgreen[256], packblue[256];
bool pack_ready = false;

constexpr bool kHostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

UInt16 get16(const UInt8* p, bool big) {
    return big ? UInt16(p[0] << 8 | p[1]) : UInt16(p[1] << 8 | p[0]);
}
UInt32 get32(const UInt8* p, bool big) {
    return big ? UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]
               : UInt32(p[3]) << 24 | UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0];
}
void put16(UInt8* p, UInt16 v, bool big) {
    p[big ? 0 : 1] = UInt8(v >> 8);
    p[big ? 1 : 0] = UInt8(v);
}
// Byte i of the value, counted from the lowest, lands at p[i] or, for big-endian, at p[3 - i]:
// 0x01020304 becomes 01 02 03 04 big and 04 03 02 01 little. The machine's own order plays no
// part.
void put32(UInt8* p, UInt32 v, bool big) {
    for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = UInt8(v >> (8 * i));
}

// Whole transfers at a 64-bit offset; a short read or write is a failure.
bool read_at(int fd, void* to, size_t n, SInt64 at) {
    auto* p = static_cast<UInt8*>(to);
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, off_t(at));
        // A signal may interrupt the call before anything was moved; the same piece is simply
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        // Zero means the end of the file. It has to count as failure here, since looping on it
        // would never end.
        if (got <= 0) return false;
        p += got, n -= size_t(got), at += got;
    }
    return true;
}
bool write_at(int fd, const void* from, size_t n, SInt64 at) {
    const auto* p = static_cast<const UInt8*>(from);
    while (n > 0) {
        const ssize_t put = pwrite(fd, p, n, off_t(at));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put, n -= size_t(put), at += put;
    }
    return true;
}

// Rewrites the fixed header alone, in the byte order the file was opened with, so that the frames
// behind it stay readable. The rate record after it is not touched, and a changed header.rate does
// not reach the disk this way.
bool write_header(multiframe_file* file) {
    UInt8 bytes[kFrameStackHeaderSize];
    format_multiframe_header(file->header, file->big_endian, bytes);
    return write_at(file->fd, bytes, sizeof bytes, 0);
}

void alert(short id) {
    if (g_services.stop_alert) g_services.stop_alert(id);
}

// The guard before row transfers: the loops take height and width from the header, so a picture of
// another size would be addressed outside its rows. A null picture or one without valid pixels
// fails as well.
bool same_size(const picture* p, const multiframe_file* file) {
    return p && p->pd.valid() && p->height == file->header.height && p->width == file->header.width;
}

// Best effort: a failure is not reported, and the file is usable without its type. The other
// Finder fields are written as zeros from the cleared record.
void set_frame_stack_type(const std::string& path) {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return;
    FSCatalogInfo info{};
    info.finderInfo.fileType = kFrameStackFileType;
    info.finderInfo.fileCreator = kLumivarCreator;
    FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
}

}  // namespace

void install_frame_stack_file_services(const FrameStackFileServices* services) {
    g_services = services ? *services : FrameStackFileServices{};
}
const FrameStackFileServices& frame_stack_file_services() { return g_services; }

// Any depth that is not listed counts as four bytes, so range checks on the depth belong to
// multiframe_header_sound.
SInt32 frame_bytes_per_pixel(SInt16 depth) {
    switch (depth) {
        case kDepth16: return 2;
        case kDepth8Colour:
        case kDepth8Gray: return 1;
        default: return 4;
    }
}

// Only decodes; nothing is checked, so pass the result to multiframe_header_sound before using its
// sizes. The byte order comes from the marker at offset 8: zero means big-endian, anything else is
// read as little-endian.
multiframe_file_header parse_multiframe_header(const UInt8 b[kFrameStackHeaderSize]) {
    // The marker needs no swap: 0 reads as 0 and -1 as -1 either way.
    const bool big = get16(b + 8, false) == 0;
    multiframe_file_header h;
    h.frame_count = SInt32(get32(b, big));
    h.height = SInt16(get16(b + 4, big));
    h.width = SInt16(get16(b + 6, big));
    h.marker = SInt16(get16(b + 8, big));
    h.depth = SInt16(get16(b + 10, big));
    h.header_size = SInt32(get32(b + 12, big));
    h.frame_size = SInt32(get32(b + 16, big));
    return h;
}

// The marker is derived from big and h.marker is ignored, so the bytes always announce the order
// they were written in.
void format_multiframe_header(const multiframe_file_header& h, bool big, UInt8 b[kFrameStackHeaderSize]) {
    put32(b, UInt32(h.frame_count), big);
    put16(b + 4, UInt16(h.height), big);
    put16(b + 6, UInt16(h.width), big);
    put16(b + 8, big ? 0 : 0xFFFF, big);
    put16(b + 10, UInt16(h.depth), big);
    put32(b + 12, UInt32(h.header_size), big);
    put32(b + 16, UInt32(h.frame_size), big);
}

// The product is taken in 64 bits. A 30000 by 30000 frame at four bytes a pixel needs
// 3,600,000,000 bytes, which no SInt32 frame_size can equal, so such a header is refused instead
// of matching a wrapped number. A header_size above the fixed size is accepted, which leaves room
// for the rate record.
bool multiframe_header_sound(const multiframe_file_header& h) {
    if (h.height < 1 || h.width < 1 || h.depth < kDepth32 || h.depth > kDepth8Gray) return false;
    if (h.header_size < kFrameStackHeaderSize || h.frame_count < 0) return false;
    return SInt64(h.frame_size) == SInt64(h.height) * h.width * frame_bytes_per_pixel(h.depth);
}

multiframe_file::~multiframe_file() {
    if (fd >= 0) close(fd);
}

TKVStringUTF8 multiframe_file::getFileName() const {
    const std::string p(path.StrGet());
    const size_t slash = p.rfind('/');
    return TKVStringUTF8((slash == std::string::npos ? p : p.substr(slash + 1)).c_str());
}

// All three must hold: a main canvas, a frame stack attached to it, and a current file.
bool doing_frame_stack() {
    return canvas::main_buffer && canvas::main_buffer->frame_stack && frame_chan;
}

bool read_movie_size(int fd, short* height, short* width, SInt32* frames) {
    UInt8 b[kFrameStackHeaderSize];
    // The outputs are written only after the header has passed its check; on false they keep what
    // the caller had in them.
    if (fd < 0 || !read_at(fd, b, sizeof b, 0)) return false;
    const multiframe_file_header h = parse_multiframe_header(b);
    if (!multiframe_header_sound(h)) return false;
    *height = h.height;
    *width = h.width;
    *frames = h.frame_count;
    return true;
}

bool read_movie_size(const std::string& path, short* height, short* width, SInt32* frames) {
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = read_movie_size(fd, height, width, frames);
    if (fd >= 0) close(fd);
    return ok;
}

bool make_multiframe_file(const TKVStringUTF8& path, short height, short width, SInt16 depth,
                          SInt32 frame_count, bool show_errors, double rate) {
    const std::string p(path.StrGet());
    multiframe_file_header h;
    h.frame_count = frame_count;
    h.height = height;
    h.width = width;
    h.depth = depth;
    h.frame_size = SInt32(SInt64(height) * width * frame_bytes_per_pixel(depth));
    // The upper limit keeps the 16.16 value inside a signed 32-bit number: 32767 * 65536 =
    // 2,147,418,112. A rate outside the range is left out, and header_size then stays at its
    // default.
    const bool keeps_rate = rate > 0 && rate <= 32767;
    if (keeps_rate) h.header_size += kFrameStackRateSize;
    UInt8 b[kFrameStackHeaderSize + kFrameStackRateSize];
    format_multiframe_header(h, false, b);
    put32(b + kFrameStackHeaderSize, kFrameStackRateTag, false);
    // 16.16 fixed point: 24 frames a second is stored as 24 * 65536 = 1,572,864. Without a rate
    // this record is formatted but not written, because the write stops at header_size.
    put32(b + kFrameStackHeaderSize + 4, keeps_rate ? UInt32(std::lround(rate * 65536.0)) : 0,
          false);
    const int fd = p.empty() ? -1 : open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 && write_at(fd, b, size_t(h.header_size), 0);
    if (fd >= 0 && close(fd) != 0 && ok) return false;
    if (!ok) {
        if (show_errors && g_services.message_box)
            g_services.message_box("Error Messages|File could not be created", p);
        return false;
    }
    set_frame_stack_type(p);
    return true;
}

multiframe_file* open_multiframe_file(const TKVStringUTF8& path, bool with_sheets,
                                      SInt16 sheet_count, SInt16 current_sheet) {
    auto* file = new (std::nothrow) multiframe_file;
    if (!file) return nullptr;
    const std::string p(path.StrGet());
    // Opened for reading and writing, so a file the user may only read fails here and null is
    // returned.
    file->fd = FSOpenRegularFile(p.c_str(), O_RDWR | O_CLOEXEC);
    UInt8 b[kFrameStackHeaderSize];
    if (file->fd < 0 || !read_at(file->fd, b, sizeof b, 0)) {
        delete file;
        return nullptr;
    }
    file->header = parse_multiframe_header(b);
    file->big_endian = get16(b + 8, false) == 0;
    UInt8 kept[kFrameStackRateSize];
    // The rate counts only if the header claims room for it and the tag matches; otherwise those
    // bytes may belong to something else and header.rate keeps its default. A negative stored
    // value becomes 0.
    if (file->header.header_size >= kFrameStackHeaderSize + kFrameStackRateSize &&
        read_at(file->fd, kept, sizeof kept, kFrameStackHeaderSize) &&
        get32(kept, file->big_endian) == kFrameStackRateTag)
        file->header.rate = std::max<SInt32>(SInt32(get32(kept + 4, file->big_endian)), 0);
    // A frame size that does not match the frame's pixels would read past the buffer.
    if (!multiframe_header_sound(file->header) ||
        !RIP_memory_prep(UInt64(file->header.frame_size) + kOpenReserve)) {
        delete file;
        return nullptr;
    }
    try {
        file->frame_buffer.resize(size_t(file->header.frame_size));
    } catch (const std::bad_alloc&) {
        delete file;
        return nullptr;
    }
    // Clamping both values keeps current_sheet a valid index below sheet_count, which the sheet
    // loops and the two pro-rata tables rely on.
    file->sheet_count = std::clamp<SInt16>(sheet_count, 1, kFrameStackMaxSheets);
    file->current_sheet = std::clamp<SInt16>(current_sheet, 0, SInt16(file->sheet_count - 1));
    if (with_sheets) {
        frame_thumbnail_size(file->header.height, file->header.width, &file->thumb_height,
                             &file->thumb_width);
        for (short s = 0; s < file->sheet_count; ++s)
            file->sheets[s].thumbnail.assign(size_t(file->thumb_height) * size_t(file->thumb_width),
                                             0xFFFFFFFF);
        file->document = canvas::main_buffer;
        int scrap = 0;
        // The document takes the current sheet's place and the scraps fill the others in order:
        // with 5 sheets and current sheet 2, sheets 0, 1, 3 and 4 show scraps 0 to 3. init_sheets
        // repeats this once alloc_sheets has made the scraps.
        for (short s = 0; s < file->sheet_count; ++s)
            file->sheets[s].shows = s == file->current_sheet ? file->document : file->scraps[scrap++];
    }
    if (file->header.depth == kDepth8Colour) init_pack();
    file->path = path;
    return file;
}

// Releases the descriptor and buffers but not the record, which the caller still has to delete.
// Setting fd to -1 keeps the destructor from closing the same number twice and makes later loads
// and stores return false.
void close_multiframe_file(multiframe_file* file) {
    if (!file) return;
    for (frame_sheet& s : file->sheets) s.thumbnail.clear();
    file->frame_buffer.clear();
    file->frame_buffer.shrink_to_fit();
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
    std::erase(movies, file);
    // The window is disposed of while frame_chan still points at this record, so the hook sees a
    // closed but existing file.
    if (file == frame_chan && g_services.dispose_window) g_services.dispose_window();
}

void frame_thumbnail_size(short height, short width, short* th, short* tw) {
    // Compares the two aspect ratios by cross-multiplying, without fractions. For 640 by 480, 640
    // * 67 = 42880 exceeds 480 * 89 = 42720, so the width becomes 89 and the height 480 * 89 / 640
    // = 66. The lower bound of 1 keeps very thin frames from getting an empty thumbnail.
    if (SInt32(width) * kThumbBoxHeight > SInt32(height) * kThumbBoxWidth) {
        *tw = kThumbBoxWidth;
        *th = short(std::max<SInt32>(1, SInt32(height) * kThumbBoxWidth / std::max<short>(width, 1)));
    } else {
        *th = kThumbBoxHeight;
        *tw = short(std::max<SInt32>(1, SInt32(width) * kThumbBoxHeight / std::max<short>(height, 1)));
    }
}

// ---- pixels

void init_pack() {
    if (pack_ready) return;
    for (int v = 0; v < 256; ++v) {
        // Rounds a channel to one of six levels and counts them downwards, 0 for full and 5 for
        // none. 128 gives (640 + 127) / 255 = 3, so level 2, which unpacks as 255 - 51 * 2 = 153.
        // White is therefore index 0 and black 180 + 30 + 5 = 215.
        const int level = 5 - (v * 5 + 127) / 255;
        packred[v] = UInt8(36 * level);
        packgreen[v] = UInt8(6 * level);
        packblue[v] = UInt8(level);
    }
    pack_ready = true;
}

// Keeps the top bit of the mask byte and the top five bits of each colour; the lower bits are
// dropped, not rounded.
void pack_32_to_16(const UInt32* in, UInt16* out, long n) {
    for (long i = 0; i < n; ++i) {
        const UInt32 p = in[i];
        out[i] = UInt16((p >> 16 & 0x8000) | (p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F));
    }
}

void unpack_16_to_32(const UInt16* in, UInt32* out, long n) {
    for (long i = 0; i < n; ++i) {
        const UInt32 v = in[i];
        // Multiplying by 33 and shifting by 2 repeats the five bits to fill eight, so the ends
        // stay exact: 31 * 33 = 1023, and 1023 >> 2 = 255. A plain shift by 3 would turn white
        // into 248.
        const UInt32 r = ((v >> 10 & 31) * 33) >> 2, g = ((v >> 5 & 31) * 33) >> 2, b = ((v & 31) * 33) >> 2;
        out[i] = (v & 0x8000 ? 0xFF000000u : 0u) | r << 16 | g << 8 | b;
    }
}

void pack_32_to_8(const UInt32* in, UInt8* out, long n) {
    init_pack();
    for (long i = 0; i < n; ++i) {
        const UInt32 p = in[i];
        const UInt8 index = UInt8(packred[p >> 16 & 0xFF] + packgreen[p >> 8 & 0xFF] + packblue[p & 0xFF]);
        // Black is stored as 255 instead of its computed index 215; unpack_8_to_32 knows both. The
        // mask byte is lost in this depth and comes back as 0xFF.
        out[i] = index == 215 ? 255 : index;
    }
}

void unpack_8_to_32(const UInt8* in, UInt32* out, long n) {
    for (long i = 0; i < n; ++i) {
        const int v = in[i];
        if (v == 255) {
            out[i] = 0xFF000000;
            continue;
        }
        // Indices 216 to 254 are never written; they read as the darkest levels they name.
        const int r = std::min(v / 36, 5), g = v / 6 % 6, b = v % 6;
        out[i] = 0xFF000000u | UInt32(255 - 51 * r) << 16 | UInt32(255 - 51 * g) << 8 | UInt32(255 - 51 * b);
    }
}

// The plain mean of the three channels, where adding 1 before the division rounds to nearest: a
// sum of 2 gives 1, a sum of 1 gives 0.
void pack_32_to_8_gray(const UInt32* in, UInt8* out, long n) {
    for (long i = 0; i < n; ++i) {
        const UInt32 p = in[i];
        out[i] = UInt8(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) + 1) / 3);
    }
}

// Leaves the mask byte at 0, whereas the 8-bit colour path sets it to 0xFF.
void unpack_8_gray_to_32(const UInt8* in, UInt32* out, long n) {
    for (long i = 0; i < n; ++i) {
        const UInt32 g = in[i];
        out[i] = g << 16 | g << 8 | g;
    }
}

// ---- frames

namespace {

// One row of 32-bit pixels packed into the file's depth and byte order; and back.
void pack_row(const multiframe_file* file, UInt32* row, UInt8* out) {
    const short width = file->header.width;
    const bool swap = file->big_endian != kHostBigEndian;
    switch (file->header.depth) {
        case kDepth16: {
            auto* o = reinterpret_cast<UInt16*>(out);
            pack_32_to_16(row, o, width);
            if (swap)
                for (short x = 0; x < width; ++x) o[x] = __builtin_bswap16(o[x]);
            break;
        }
        case kDepth8Colour: pack_32_to_8(row, out, width); break;
        case kDepth8Gray: pack_32_to_8_gray(row, out, width); break;
        default:
            // Swaps inside the caller's row, so row holds garbled pixels afterwards. Callers must
            // hand in a scratch row that they refill for each line.
            if (swap)
                for (short x = 0; x < width; ++x) row[x] = __builtin_bswap32(row[x]);
            std::memcpy(out, row, size_t(width) * 4);
            break;
    }
}

void unpack_row(const multiframe_file* file, const UInt8* in, UInt32* row, UInt16* half) {
    const short width = file->header.width;
    const bool swap = file->big_endian != kHostBigEndian;
    switch (file->header.depth) {
        case kDepth16:
            // The bytes are copied into half first, so the swap leaves the frame buffer as read
            // and the 16-bit values are aligned.
            std::memcpy(half, in, size_t(width) * 2);
            if (swap)
                for (short x = 0; x < width; ++x) half[x] = __builtin_bswap16(half[x]);
            unpack_16_to_32(half, row, width);
            break;
        case kDepth8Colour: unpack_8_to_32(in, row, width); break;
        case kDepth8Gray: unpack_8_gray_to_32(in, row, width); break;
        default:
            std::memcpy(row, in, size_t(width) * 4);
            if (swap)
                for (short x = 0; x < width; ++x) row[x] = __builtin_bswap32(row[x]);
            break;
    }
}

// Rows are packed with no padding; height times this equals frame_size for a header that passed
// the check.
size_t row_bytes(const multiframe_file* file) {
    return size_t(file->header.width) * size_t(frame_bytes_per_pixel(file->header.depth));
}

}  // namespace

bool store_frame_to_file(multiframe_file* file, SInt32 index, canvas* doc) {
    // An index equal to frame_count is allowed: it writes the slot just past the last frame. The
    // count is not raised here, so an appended frame exists for readers only after
    // increment_number_of_frames.
    if (!file || file->fd < 0 || index < 0 || index > file->header.frame_count || !same_size(doc, file))
        return false;
    const short height = file->header.height, width = file->header.width;
    std::vector<UInt32> row;
    try {
        row.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    composite_start();
    // The temporary rasters exist only for the compositing loop below and must be released after
    // it, before the write can return early.
    if (movie_auto_drop) rasterize_all_shapes_temporary(doc, false);
    UInt8* out = file->frame_buffer.data();
    for (short y = 0; y < height; ++y, out += row_bytes(file)) {
        if (movie_auto_drop)
            pb_get_composited(doc, y, 0, width, row.data(), false, false, true);
        else
            RIP_pb_get(doc->pd, y, 0, width, row.data());
        pack_row(file, row.data(), out);
    }
    if (movie_auto_drop) release_all_shapes_temporary(doc);
    if (!write_at(file->fd, file->frame_buffer.data(), file->frame_buffer.size(), file->frame_offset(index))) {
        alert(kFrameWriteAlert);
        return false;
    }
    // Cleared only after a complete write, so a failed store leaves the document marked as changed
    // and it is tried again on the next save.
    doc->changed = false;
    return true;
}

namespace {

// Frames of 32-bit pixels in this machine's byte order are stored as they are held.
bool stored_as_held(const multiframe_file* file) {
    return frame_bytes_per_pixel(file->header.depth) == 4 && file->big_endian == kHostBigEndian &&
           file->frame_buffer.size() == size_t(file->header.height) * row_bytes(file);
}

}  // namespace

bool store_pixels_to_file(multiframe_file* file, SInt32 index, const UInt32* pixels) {
    if (!file || file->fd < 0 || index < 0 || index > file->header.frame_count || !pixels) return false;
    // Skips the conversion and writes the caller's pixels directly; frame_buffer then keeps its
    // old content. The caller must supply height * width pixels.
    if (stored_as_held(file))
        return write_at(file->fd, pixels, file->frame_buffer.size(), file->frame_offset(index));
    const short height = file->header.height, width = file->header.width;
    std::vector<UInt32> row;
    try {
        row.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    UInt8* out = file->frame_buffer.data();
    for (short y = 0; y < height; ++y, out += row_bytes(file)) {
        // pack_row may swap its input in place, so it gets a copy and the caller's pixels stay
        // intact.
        std::memcpy(row.data(), pixels + size_t(y) * size_t(width), size_t(width) * 4);
        pack_row(file, row.data(), out);
    }
    return write_at(file->fd, file->frame_buffer.data(), file->frame_buffer.size(), file->frame_offset(index));
}

bool load_frame_from_file(multiframe_file* file, SInt32 index, picture* into) {
    // Unlike storing, loading refuses index == frame_count, as nothing has been counted there yet.
    if (!file || file->fd < 0 || index < 0 || index >= file->header.frame_count || !same_size(into, file))
        return false;
    if (!read_at(file->fd, file->frame_buffer.data(), file->frame_buffer.size(), file->frame_offset(index)))
        return false;
    const short height = file->header.height, width = file->header.width;
    std::vector<UInt32> row;
    std::vector<UInt16> half;
    try {
        row.resize(size_t(width));
        half.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const UInt8* in = file->frame_buffer.data();
    for (short y = 0; y < height; ++y, in += row_bytes(file)) {
        unpack_row(file, in, row.data(), half.data());
        RIP_pb_put(into->pd, y, 0, width, row.data());
    }
    // The picture may be a scrap instead of a canvas; only a canvas has the flag, and it now
    // matches the file.
    if (auto* doc = dynamic_cast<canvas*>(into)) doc->changed = false;
    return true;
}

bool load_pixels_from_file(multiframe_file* file, SInt32 index, std::vector<UInt32>& pixels) {
    if (!file || file->fd < 0 || index < 0 || index >= file->header.frame_count) return false;
    if (stored_as_held(file)) {
        try {
            // The vector is resized before the read, so after a false return its old content may
            // be gone.
            pixels.resize(file->frame_buffer.size() / 4);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return read_at(file->fd, pixels.data(), file->frame_buffer.size(),
                       file->frame_offset(index));
    }
    if (!read_at(file->fd, file->frame_buffer.data(), file->frame_buffer.size(), file->frame_offset(index)))
        return false;
    const short height = file->header.height, width = file->header.width;
    std::vector<UInt16> half;
    try {
        pixels.resize(size_t(width) * size_t(height));
        half.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const UInt8* in = file->frame_buffer.data();
    for (short y = 0; y < height; ++y, in += row_bytes(file))
        unpack_row(file, in, pixels.data() + size_t(y) * size_t(width), half.data());
    return true;
}

// ---- sheets

bool alloc_sheets(multiframe_file* file) {
    if (!file) return false;
    // Pointers are cleared without being disposed of, so scraps from an earlier call have to go
    // through free_sheets first. Clearing them all also lets free_sheets run correctly when a
    // later allocation fails.
    for (picture*& s : file->scraps) s = nullptr;
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    // One scrap fewer than there are sheets, since the document itself serves as the current
    // sheet.
    for (short i = 0; i < file->sheet_count - 1; ++i) {
        file->scraps[i] = make_picture_scrap(doc->height, doc->width, 0xFFFFFFFF);
        if (!file->scraps[i]) {
            free_sheets(file);
            return false;
        }
    }
    return true;
}

void free_sheets(multiframe_file* file) {
    if (!file) return;
    for (picture*& s : file->scraps) {
        if (s) dispose_picture_scrap(s);
        s = nullptr;
    }
    // Drops the links to scraps that were just disposed of. The document belongs to someone else
    // and stays linked.
    for (frame_sheet& s : file->sheets)
        if (s.shows != file->document) s.shows = nullptr;
}

// Links the sheets to the document and scraps, so alloc_sheets must have succeeded before it.
// Neighbours start as dimmed white with pure white thumbnails until establish_frame loads them.
void init_sheets(multiframe_file* file, canvas* doc) {
    if (!file) return;
    file->document = doc;
    int scrap = 0;
    for (short s = 0; s < file->sheet_count; ++s) {
        if (s == file->current_sheet) {
            file->sheets[s].shows = doc;
            compute_frame_stack_thumbnail(file, s);
            continue;
        }
        picture* p = file->scraps[scrap++];
        file->sheets[s].shows = p;
        if (p) fill_picture(p, pro_rated_white[file->sheet_count]);
        fill_thumbnail(file, s, 0xFFFFFFFF);
    }
}

void fill_picture(picture* p, UInt32 pixel) {
    if (!p || !p->pd.valid()) return;
    std::vector<UInt32> row(size_t(std::max<short>(p->width, 1)), pixel);
    for (short y = 0; y < p->height; ++y) RIP_pb_put(p->pd, y, 0, p->width, row.data());
}

void fill_thumbnail(multiframe_file* file, short sheet, UInt32 pixel) {
    if (!file || sheet < 0 || sheet >= kFrameStackMaxSheets) return;
    std::fill(file->sheets[sheet].thumbnail.begin(), file->sheets[sheet].thumbnail.end(), pixel);
}

void compute_frame_stack_thumbnail(multiframe_file* file, short sheet) {
    if (!file || sheet < 0 || sheet >= kFrameStackMaxSheets) return;
    frame_sheet& s = file->sheets[sheet];
    picture* p = s.shows;
    const short th = file->thumb_height, tw = file->thumb_width;
    if (!p || !p->pd.valid() || s.thumbnail.size() != size_t(th) * size_t(tw) || p->width < 1) return;
    std::vector<UInt32> row(size_t(p->width));
    // Steps are 16.16 fixed point, so source rows are picked without accumulating rounding error
    // from line to line.
    const UInt32 vstep = UInt32((UInt64(file->header.height) << 16) / UInt64(th));
    const UInt32 hstep = UInt32((UInt64(file->header.width) << 16) / UInt64(tw));
    for (short r = 0; r < th; ++r) {
        // Adding 0x8000 rounds to the nearest row, which can overshoot when the thumbnail is
        // larger than the picture. For a 10 by 10 frame the thumbnail has 67 rows; row 66 computes
        // 10, one past the end, and is held at 9.
        const short y = short(std::min<UInt64>((UInt64(r) * vstep + 0x8000) >> 16, UInt64(p->height - 1)));
        RIP_pb_get(p->pd, y, 0, p->width, row.data());
        for (short c = 0; c < tw; ++c) {
            const size_t x = std::min<size_t>((UInt64(c) * hstep + 0x8000) >> 16, size_t(p->width - 1));
            s.thumbnail[size_t(r) * size_t(tw) + size_t(c)] = row[x];
        }
    }
}

void pro_rate_picture(picture* p, short factor) {
    if (!p || !p->pd.valid() || (factor != 4 && factor != 6 && factor != 8)) return;
    std::vector<UInt32> row(size_t(p->width));
    for (short y = 0; y < p->height; ++y) {
        RIP_pb_get(p->pd, y, 0, p->width, row.data());
        for (UInt32& v : row) {
            // Shifts all four bytes at once, and the mask removes the bits that slid in from the
            // neighbouring byte: 0xFF804020 becomes 0x3F201008. Division by 6 has no such shortcut
            // and goes channel by channel.
            if (factor == 4) v = (v >> 2) & 0x3F3F3F3F;
            else if (factor == 8) v = (v >> 3) & 0x1F1F1F1F;
            else v = ((v >> 16 & 0xFF) / 6) << 16 | ((v >> 8 & 0xFF) / 6) << 8 | (v & 0xFF) / 6;
        }
        RIP_pb_put(p->pd, y, 0, p->width, row.data());
    }
}

void establish_frame(multiframe_file* file, SInt32 index, bool clearing_allowed) {
    if (!file) return;
    file->current_frame = index;
    const bool tracing = g_services.tracing_paper_on && g_services.tracing_paper_on();
    for (short s = 0; s < file->sheet_count; ++s) {
        picture* p = file->sheets[s].shows;
        // Sheets show consecutive frames around the current one: with index 10 and current sheet
        // 2, sheets 0 to 4 show frames 8 to 12. Numbers off either end of the movie get blank
        // sheets.
        const SInt32 frame = index - file->current_sheet + s;
        if (s == file->current_sheet) {
            canvas* doc = file->document;
            // index == frame_count is the new slot, which has nothing to load. The document is
            // then cleared to opaque paper if both flags allow it, and otherwise keeps the picture
            // it held, as a start for the new frame.
            if (index != file->header.frame_count)
                load_frame_from_file(file, index, doc);
            else if (clearing_allowed && file->clear_new_frames && doc)
                fill_picture(doc, doc->paper_color | 0xFF000000);
            compute_frame_stack_thumbnail(file, s);
        } else if (frame < 0 || frame >= file->header.frame_count) {
            fill_picture(p, pro_rated_white[file->sheet_count]);
            fill_thumbnail(file, s, 0xFFFFFFFF);
        } else {
            load_frame_from_file(file, frame, p);
            // Taken before the picture is dimmed, so thumbnails keep full strength even with
            // tracing paper on.
            compute_frame_stack_thumbnail(file, s);
            if (tracing) pro_rate_picture(p, pro_rata_factor[file->sheet_count]);
        }
    }
}

// ---- file operations

bool SetEOF(multiframe_file* file, SInt64 length) {
    if (!file || file->fd < 0 || length < 0) return false;
    fsync(file->fd);
    return ftruncate(file->fd, off_t(length)) == 0;
}

bool reserve_frame_room(multiframe_file* file, SInt32 from, SInt32 count) {
    if (!file || file->fd < 0 || from < 0 || count < 1) return false;
    // Both are 64-bit because movies soon pass 4 GB: 3000 frames of 1920 by 1080 at four bytes
    // need 24,883,200,000 bytes. The next test keeps their sum from overflowing.
    const SInt64 at = file->frame_offset(from), length = SInt64(count) * file->header.frame_size;
    if (at < 0 || length < 0 || at > INT64_MAX - length) return false;
    // Sets disk space aside without changing the file's length, so readers see no extra frames.
    // trim_frame_room gives back what was not used.
    return fallocate(file->fd, FALLOC_FL_KEEP_SIZE, off_t(at), off_t(length)) == 0;
}

bool trim_frame_room(multiframe_file* file) {
    // Cutting the file at its own length gives back the room had past it; no flush is needed.
    return file && file->fd >= 0 &&
           ftruncate(file->fd, off_t(file->frame_offset(file->header.frame_count))) == 0;
}

// Reads the raw bytes into frame_buffer without conversion; with write_stored_frame this copies a
// frame exactly. Any load or store that goes through the same buffer in between replaces the frame
// being carried.
bool read_stored_frame(multiframe_file* file, SInt32 index) {
    if (!file || file->fd < 0 || index < 0 || index >= file->header.frame_count) return false;
    return read_at(file->fd, file->frame_buffer.data(), file->frame_buffer.size(), file->frame_offset(index));
}

// The index has no upper limit here, so slots beyond the counted frames can be filled before the
// count is raised.
bool write_stored_frame(multiframe_file* file, SInt32 index) {
    if (!file || file->fd < 0 || index < 0) return false;
    return write_at(file->fd, file->frame_buffer.data(), file->frame_buffer.size(), file->frame_offset(index));
}

// Fills only frame_buffer; nothing reaches the disk until write_stored_frame.
void fill_blank_frame(multiframe_file* file, UInt32 paper) {
    if (!file) return;
    if (frame_bytes_per_pixel(file->header.depth) != 4) {
        std::fill(file->frame_buffer.begin(), file->frame_buffer.end(), UInt8(255));
        return;
    }
    UInt8 pixel[4];
    // Laid out in the file's byte order, because write_stored_frame sends the buffer as it is.
    put32(pixel, paper | 0xFF000000, file->big_endian);
    for (size_t i = 0; i + 4 <= file->frame_buffer.size(); i += 4) std::memcpy(&file->frame_buffer[i], pixel, 4);
}

bool rewrite_frame_header(multiframe_file* file) { return file && file->fd >= 0 && write_header(file); }

bool increment_number_of_frames(multiframe_file* file) {
    if (!file || file->fd < 0) return false;
    // The frame just appended must lie where 64-bit offsets reach.
    if (file->header.frame_count == INT32_MAX || file->frame_offset(SInt64(file->header.frame_count) + 1) < 0) {
        alert(kFrameWriteAlert);
        return false;
    }
    // Call after the frame's pixels are written: a count raised first would announce a frame that
    // is not there if the write failed. When the header cannot be written, the count in memory
    // goes back to match the disk.
    ++file->header.frame_count;
    if (!write_header(file)) {
        --file->header.frame_count;
        alert(kFrameWriteAlert);
        return false;
    }
    return true;
}

bool set_frame_count(multiframe_file* file, SInt32 count) {
    if (!file || file->fd < 0 || count < 0) return false;
    const SInt32 was = file->header.frame_count;
    // The header is written before the length changes. If that write fails, the old count returns
    // and the file is not cut, so its frames remain.
    file->header.frame_count = count;
    if (!write_header(file)) {
        file->header.frame_count = was;
        return false;
    }
    return SetEOF(file, file->frame_offset(count));
}

bool save_current_frame(multiframe_file* file) {
    if (!file || file->current_frame < 0 || file->current_frame > file->header.frame_count) return false;
    canvas* doc = file->document;
    const bool new_slot = file->current_frame == file->header.frame_count;
    if (doc) {
        // Skips the write only for a stored frame with no change and no children. Children force a
        // store even when changed is false, and a new slot is always written because the file has
        // nothing there yet.
        const bool untouched = !doc->changed && !new_slot && emptyqueue(&doc->children);
        if (!untouched && !store_frame_to_file(file, file->current_frame, doc)) return false;
    }
    // Without a document there is no frame in hand to append.
    if (new_slot && doc && !increment_number_of_frames(file)) return false;
    // Frames carry no depth.
    if (doc && doc->dd.valid()) RIP_dispose_database(doc->dd);
    return true;
}

void revert_frame() {
    multiframe_file* file = frame_chan;
    canvas* doc = canvas::main_buffer;
    // A new slot not yet saved has no stored version to return to, so the document is left alone.
    if (!file || !doc || file->current_frame >= file->header.frame_count) return;
    load_frame_from_file(file, file->current_frame, doc);
    if (g_services.invalidate) g_services.invalidate(doc);
}

void end_frame_access(canvas* doc) {
    if (!doc || !doc->frame_stack) return;
    multiframe_file* file = doc->frame_stack;
    // Must come first: saving needs the open descriptor, the frame buffer and the document.
    save_current_frame(file);
    // Remembered here so that frame_chan can stay set through the close, which compares against it
    // to dispose of the window. It is cleared before menu_update, so doing_frame_stack already
    // answers false inside that hook.
    const bool current = file == frame_chan;
    close_multiframe_file(file);
    free_sheets(file);
    if (current) {
        frame_chan = nullptr;
        if (g_services.menu_update) g_services.menu_update();
    }
    delete file;
    doc->frame_stack = nullptr;
    doc->is_frame_stack = 0;
}

picture* frame_stack_tracing_sheet(canvas* doc) {
    multiframe_file* file = doc ? doc->frame_stack : nullptr;
    // Needs a sheet to the left and a frame before the current one. establish_frame has put frame
    // current_frame - 1 on that sheet, already dimmed if tracing paper was on and the factor is
    // above 1.
    if (!file || file->current_sheet < 1 || file->current_frame < 1) return nullptr;
    if (!(g_services.tracing_paper_on && g_services.tracing_paper_on())) return nullptr;
    picture* p = file->sheets[file->current_sheet - 1].shows;
    // The scraps were made at the main canvas's size, which may differ from the frame's; a sheet
    // that does not match is not offered.
    return same_size(p, file) ? p : nullptr;
}
