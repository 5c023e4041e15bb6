/*
 * Converts between the program's 32-bit pixel rows and three flat picture formats. A writer fills
 * in its header and passes it, with a function that encodes one row, to write_flat_image, which
 * composites the rows, writes them and commits the file. A reader checks the header against its
 * own limits and the stream's length, builds a palette where pixels are indexes, makes the
 * document and only then decodes row by row through one reused buffer. Document pixels hold blue
 * in the lowest byte, then green, red and a fourth byte for mask or alpha. A file that ends early
 * gives an alert and a null result.
 */
#include "fileio/formats/FlatImageFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/MaskCommands.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/native/OutputFiles.h"

namespace {

constexpr short kGeneralList = 1;
// Progress titles: reading BMP, PCX and Targa files; writing PCX and Targa files; writing a BMP
// file has its title in the image files' own list.
constexpr short kReadingBMPTitle = 113, kReadingPCXTitle = 114, kReadingTargaTitle = 115;
constexpr short kWritingPCXTitle = 137, kWritingTargaTitle = 138;
constexpr short kImageFileTitles = 9600, kWritingBMPTitle = 1;

// Rows composited at a time for a file that stores the bottom row first.
constexpr short kBottomUpBand = 16;

// The steps every writer shares: the document's rows composited and written from the bottom row
// up or from the top, after the header; true when the save failed.
bool write_flat_image(canvas* doc, long estimate, OSType type, bool alert_when_not_opened,
                      const std::vector<UInt8>& header, short title_list, short title,
                      bool bottom_up,
                      const std::function<void(std::ostream&, UInt32*, short)>& put_row) {
    if (document_services().set_cursor) document_services().set_cursor(4);
    // The writers may pass a null document with a header only partly filled in; it is turned away
    // here, before the header or put_row is used.
    if (!doc || doc->width < 1 || doc->height < 1) {
        format_alert(kFormatEmptyAlert);
        return true;
    }
    // Each return before finish_output destroys the stream uncommitted, so a save given up halfway
    // leaves no finished file.
    std::unique_ptr<OutputFileStream> out(hsave_open(doc, estimate, type, kImageCreator));
    if (!out) {
        if (alert_when_not_opened) format_alert(kFormatMemoryAlert);
        return true;
    }
    out->write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    // Rows are composited top-down in bands and written from the band's bottom up when the file
    // stores them so: the document's tiles are read in the order their memory runs in.
    const short band = bottom_up ? kBottomUpBand : 1;
    const size_t stride = size_t(doc->width) + 16;
    std::vector<UInt32> rows;
    // Room for one band, or for the whole document when it has fewer rows than a band.
    if (!allocate(rows, stride * size_t(std::min(band, doc->height)))) {
        format_alert(kFormatMemoryAlert);
        return true;
    }
    {
        FormatProgress progress(title_list, title);
        composite_start();
        const short height = doc->height;
        // A failed write ends both loops through the test of *out. No alert is given here, because
        // finish_output examines the same stream and gives it.
        for (short i = 0; i < height && *out;) {
            // The band holds rows [top, top + n): the next ones to write from the order's end.
            const short n = bottom_up ? short((height - 1 - i) % band + 1) : short(1);
            // The short band comes first, so that later ones begin at multiples of 16. With 40
            // rows, i = 0 gives n = 39 % 16 + 1 = 8 and top = 32, i = 8 gives n = 16 and top = 16,
            // and i = 24 gives n = 16 and top = 0.
            const short top = bottom_up ? short(height - i - n) : i;
            for (short k = 0; k < n; ++k)
                pb_get_composited(doc, short(top + k), 0, doc->width,
                                  rows.data() + stride * size_t(k), false, false, false);
            for (short k = 0; k < n && *out; ++k, ++i) {
                // Bottom-up, y falls from top + n - 1 to top while i rises, and y - top finds the
                // row in the buffer. Top-down, a band is one row and y equals top.
                const short y = bottom_up ? short(top + n - 1 - k) : i;
                put_row(*out, rows.data() + stride * size_t(y - top), y);
                progress.step(i, height);
            }
        }
    }
    // The sense turns round here: finish_output gives true for success, the writers give true for
    // failure.
    return !finish_output(*out);
}

// Row and strip buffers of a reader; false (after alert 11) when memory is short.
bool reader_buffers(std::vector<UInt32>& pixels, std::vector<UInt8>& raw, size_t pixel_count,
                    size_t raw_bytes) {
    if (allocate(pixels, pixel_count) && allocate(raw, raw_bytes)) return true;
    format_alert(kFormatMemoryAlert);
    return false;
}

}  // namespace

// ---- Targa ------------------------------------------------------------------------------------

void putTARGAscan(std::ostream& out, UInt32* pixels, short width, bool save_alpha) {
    auto* bytes = reinterpret_cast<UInt8*>(pixels);
    size_t n = 0;
    // In place: each pixel's bytes are read before the shorter output reaches them.
    for (short x = 0; x < width; ++x) {
        // The pixel is copied first because the output can land on it. At x = 0 its own first
        // three bytes are overwritten; at x = 1 without alpha the output goes to bytes 3 to 5, of
        // which 4 and 5 belong to pixel 1.
        const UInt32 p = pixels[x];
        bytes[n++] = UInt8(p);
        bytes[n++] = UInt8(p >> 8);
        bytes[n++] = UInt8(p >> 16);
        if (save_alpha) bytes[n++] = UInt8(p >> 24);
    }
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(n));
}

bool create_Targa(canvas* doc, bool save_alpha, bool, const std::string& file_name) {
    // The ID's length is stored in the single byte header[0], so a longer name is cut to 255
    // bytes.
    const std::string id = file_name.substr(0, std::min<size_t>(file_name.size(), 255));
    std::vector<UInt8> header(18 + id.size(), 0);
    header[0] = UInt8(id.size());
    // Type 2 is true colour without run packets. Byte 17, the descriptor, stays 0, which means
    // left to right with the bottom row first; it has to agree with the true passed for bottom_up
    // below.
    header[2] = 2;
    if (doc) {
        put_le16(&header[12], UInt16(doc->width));
        put_le16(&header[14], UInt16(doc->height));
    }
    header[16] = save_alpha ? 32 : 24;
    std::copy(id.begin(), id.end(), header.begin() + 18);
    const long estimate = doc ? 3L * doc->width * doc->height + 44 : 0;
    return write_flat_image(doc, estimate, FOUR_CHAR_CODE("TPIC"), false, header, kGeneralList,
                            kWritingTargaTitle, true, [&](std::ostream& out, UInt32* row, short y) {
                                // The channel must go into the fourth byte before putTARGAscan,
                                // which packs the row over itself. Without a channel the fourth
                                // byte stays as the compositing left it.
                                if (save_alpha) mergeAlphaChannel(doc, y, 0, doc->width, row);
                                putTARGAscan(out, row, doc->width, save_alpha);
                            });
}

namespace {

// Whether a file of length bytes can hold the pixels its header claims: a run packet is the
// densest, 128 pixels in a count byte and one pixel's bytes.
bool targa_can_hold(const UInt8* h, long long length) {
    const int type = h[2];
    // With 24-bit pixels a run packet takes 1 + 3 bytes, so a byte stands for at most 128 / 4 = 32
    // pixels; with 8-bit ones it is 64. The size reader passes unchecked depths, but even 255
    // gives 128 / 33 = 3, so the ratio does not reach 0.
    const long long bpp = (h[16] + 7) / 8;
    return input_can_hold(get_le16(h + 12), get_le16(h + 14), length, type >= 9 ? 128 / (1 + bpp) : 1);
}

}  // namespace

void read_Targa_size(std::istream& in, short* height, short* width, bool* too_large) {
    UInt8 h[18];
    *height = *width = 0;
    if (too_large) *too_large = false;
    // input_length leaves the stream at its start, which is where the header read has to begin.
    // When the header is short, the sizes stay 0.
    const long long length = input_length(in);
    if (!read_exactly(in, h, sizeof h)) return;
    give_held_picture_size(get_le16(h + 14), get_le16(h + 12), targa_can_hold(h, length), height,
                           width, too_large);
}

namespace {

UInt32 from_555(UInt32 v) {
    // Each five-bit part is multiplied by 8, so 31 becomes 248 and 16 becomes 128. Bit 15 is
    // ignored.
    const UInt32 r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
    return (r * 8) << 16 | (g * 8) << 8 | (b * 8);
}

// Whether the pixel depth is one the image type is stored in.
bool targa_depth_fits(int type, int depth) {
    // Types 9, 10 and 11 are the run-coded forms of 1, 2 and 3 and share their depths. Any other
    // type, 0 included, is refused through the default.
    switch (type) {
        case 1:
        case 9:
            return depth == 8 || depth == 16;
        case 2:
        case 10:
            return depth == 15 || depth == 16 || depth == 24 || depth == 32;
        case 3:
        case 11:
            return depth == 8;
        default:
            return false;
    }
}

}  // namespace

canvas* open_Targa(std::istream& in, const TKVStringUTF8& name, bool reverting,
                   bool clear_mask_byte) {
    UInt8 h[18];
    // seekg does nothing on a stream that has failed, so the state left by an earlier read is
    // cleared first.
    in.clear();
    in.seekg(0);
    const bool got = read_exactly(in, h, sizeof h);
    const int type = h[2], depth = h[16], descriptor = h[17];
    const int map_type = h[1], first_entry = get_le16(h + 3), map_length = get_le16(h + 5),
              entry_bits = h[7];
    const int width = get_le16(h + 12), height = get_le16(h + 14);
    const bool mapped = type == 1 || type == 9;
    // The depth must be one the type is stored in, and a colour map's entries of a known size.
    if (!got || type >= 12 || width <= 4 || height <= 4 || map_length > 2048 || entry_bits > 32 ||
        !targa_depth_fits(type, depth) ||
        (map_type != 0 && map_length != 0 && entry_bits != 15 && entry_bits != 16 &&
         entry_bits != 24 && entry_bits != 32) ||
        (mapped && (map_type == 0 || map_length == 0))) {
        format_alert(kTargaHeaderAlert);
        return nullptr;
    }
    // This has to come before the sides are cast to short for the document and its rows.
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        format_alert(kFormatNoPictureAlert);
        return nullptr;
    }
    // Rounded up to whole bytes: depth 15 gives (15 + 7) / 8 = 2, the same as depth 16.
    const size_t bpp = size_t(depth + 7) / 8;
    const long long length = input_length(in);
    // input_length has rewound the stream, so the header is stepped over again. The ByteSource
    // below starts from this position.
    in.seekg(std::streamoff(sizeof h));
    if (!targa_can_hold(h, length)) {
        format_alert(kFormatClaimsTooMuchAlert);
        return nullptr;
    }
    std::vector<UInt32> pixels;
    std::vector<UInt8> raw;
    if (!reader_buffers(pixels, raw, size_t(width) + 16, size_t(width) * 4 + 64)) return nullptr;
    ByteSource source(in, size_t(width) * 8 + 128);
    // The ID field lies between the header and the colour map; its length is h[0], which may be 0.
    source.skip(h[0]);
    // Entries past the 1,024 kept are read over, so that the pixels start where they lie.
    std::array<UInt32, 1024> map{};
    const UInt32 mask = clear_mask_byte ? 0 : 0xFF000000u;
    const int kept = std::min(map_length, 1024);
    // A true-colour or grey file can carry a map too. It is read even if no pixel uses it, because
    // the pixels begin after it.
    if (map_type != 0 && map_length != 0) {
        const size_t entry_bytes = size_t(entry_bits + 7) / 8;
        for (int i = 0; i < map_length; ++i) {
            UInt8 e[4] = {};
            if (source.read(e, entry_bytes) != entry_bytes) {
                format_alert(kTargaHeaderAlert);
                return nullptr;
            }
            // The bytes of this entry have already been taken from the source, so skipping the
            // store does not shift the pixels that follow.
            if (i >= kept) continue;
            const UInt32 c = entry_bytes == 2 ? from_555(get_le16(e))
                                              : UInt32(e[2]) << 16 | UInt32(e[1]) << 8 | e[0];
            map[size_t(i)] = c | mask;
        }
    }
    // Made only once the header, the buffers and the map are in order, so the failures above have
    // no document to discard. new_read_document gives its own alert.
    canvas* doc = new_read_document(short(height), short(width), name, reverting);
    if (!doc) return nullptr;
    bool complete = true;
    {
        FormatProgress progress(kGeneralList, kReadingTargaTitle);
        // A run packet's pixels left over at a row's end begin the next row.
        int run_left = 0;
        bool run_repeats = false;
        UInt8 run_value[4] = {};
        const UInt32 f_mask = clear_mask_byte ? 0 : 0xFF000000u;
        for (int i = 0; i < height; ++i) {
            if (type < 9) {
                complete =
                    complete && source.read(raw.data(), size_t(width) * bpp) == size_t(width) * bpp;
            } else {
                for (int x = 0; x < width && complete;) {
                    if (run_left == 0) {
                        UInt8 packet = 0;
                        if (!source.get(packet)) {
                            complete = false;
                            break;
                        }
                        // The low seven bits hold the count less one: 0x83 is one value repeated 4
                        // times, 0x03 is 4 separate pixels.
                        run_left = (packet & 0x7F) + 1;
                        run_repeats = (packet & 0x80) != 0;
                        if (run_repeats && source.read(run_value, bpp) != bpp) complete = false;
                    }
                    // Cutting the packet at the row's end keeps the writes inside raw.
                    const int n = std::min(run_left, width - x);
                    UInt8* to = raw.data() + size_t(x) * bpp;
                    if (run_repeats) {
                        for (int k = 0; k < n; ++k)
                            std::copy(run_value, run_value + bpp, to + size_t(k) * bpp);
                    } else if (source.read(to, size_t(n) * bpp) != size_t(n) * bpp) {
                        complete = false;
                    }
                    run_left -= n;
                    x += n;
                }
            }
            // Leaves before the conversion, so a partly filled raw is not put into the document as
            // a row.
            if (!complete) break;
            for (int x = 0; x < width; ++x) {
                const UInt8* p = raw.data() + size_t(x) * bpp;
                UInt32& out = pixels[size_t(x)];
                if (mapped) {
                    // The map's first stored entry belongs to pixel value first_entry: with
                    // first_entry 16, a pixel of 18 uses map[2].
                    const int index = (bpp == 1 ? p[0] : get_le16(p)) - first_entry;
                    // An index outside the map gives black.
                    out = index >= 0 && index < kept ? map[size_t(index)] : mask;
                } else if (type == 2 || type == 10) {
                    // Four-byte pixels store 255 less the file's alpha, so 255 in the file becomes
                    // 0 in the fourth byte. clear_mask_byte does not apply to them, since that
                    // byte carries the picture's alpha.
                    if (bpp == 2)
                        out = from_555(get_le16(p)) | 0xFF000000u;
                    else if (bpp == 3)
                        out = UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0] | f_mask;
                    else
                        out = UInt32(255 - p[3]) << 24 | UInt32(p[2]) << 16 | UInt32(p[1]) << 8 |
                              p[0];
                } else {
                    // Multiplying copies the grey into all three colour bytes: 0x80 becomes
                    // 0x808080.
                    out = UInt32(p[0]) * 0x010101u | f_mask;
                }
            }
            // Bit 0x10 marks rows stored right to left and bit 0x20 the top row first. Only the
            // width pixels in use are reversed, as the buffer is longer than the row.
            if (descriptor & 0x10) std::reverse(pixels.begin(), pixels.begin() + width);
            const short row = short((descriptor & 0x20) ? i : height - 1 - i);
            RIP_pb_put(doc->pd, row, 0, short(width), pixels.data());
            progress.step(i, height);
        }
    }
    // A file that ends before its last row is damaged: nothing half read is kept.
    if (!complete) {
        discard_read_document(doc, reverting);
        format_alert(kTargaHeaderAlert);
        return nullptr;
    }
    // Only 32-bit true colour brings an alpha, which the loop above has left in the fourth bytes.
    // This waits until all rows are in the document.
    if ((type == 2 || type == 10) && bpp == 4) create_alpha_from_selection(doc);
    return doc;
}

// ---- PCX --------------------------------------------------------------------------------------

size_t encode_pcx_runs(const UInt8* in, size_t n, UInt8* out) {
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && in[i + run] == in[i]) ++run;
        // A run longer than 63 is split, since the count has six bits: 100 bytes of 7 become 0xFF
        // 7 and then 0xE5 7, for 63 and 37.
        if (run >= 2) {
            for (size_t left = run; left > 0;) {
                const size_t k = std::min<size_t>(left, 63);
                out[o++] = UInt8(0xC0 | k);
                out[o++] = in[i];
                left -= k;
            }
        } else if (in[i] < 64) {
            out[o++] = in[i];
        } else {
            // A byte with both top bits set would be read as a count, so it needs a count of one
            // before it. This branch does that for every lone byte from 64 up, which is why n
            // bytes can grow to 2n.
            out[o++] = 0xC1;
            out[o++] = in[i];
        }
        i += run;
    }
    return o;
}

void putPCXscan(std::ostream& out, const UInt32* pixels, short width) {
    // Lines are padded to an even length, so width 5 gives 6 with a zero at the end. save_PCX
    // stores the same rounding at byte 66, and the two must agree or readers split the planes in
    // the wrong place.
    const size_t line = size_t(width + 1) & ~size_t(1);
    std::vector<UInt8> planes(line * 3, 0), code(line * 6 + 4);
    // The row is split into a red, a green and a blue line, one after the other. They are coded
    // together, so a run may cross from one colour to the next but not from row to row.
    for (short x = 0; x < width; ++x) {
        planes[size_t(x)] = UInt8(pixels[x] >> 16);
        planes[line + size_t(x)] = UInt8(pixels[x] >> 8);
        planes[2 * line + size_t(x)] = UInt8(pixels[x]);
    }
    const size_t n = encode_pcx_runs(planes.data(), planes.size(), code.data());
    out.write(reinterpret_cast<const char*>(code.data()), std::streamsize(n));
}

bool save_PCX(canvas* doc, bool) {
    std::vector<UInt8> header(128, 0);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    long estimate = 0;
    if (doc) {
        // The header holds the last column and row, not the size: width 100 is stored as 99 with
        // the first column left at 0, and the reader adds the 1 back.
        put_le16(&header[8], UInt16(doc->width - 1));
        put_le16(&header[10], UInt16(doc->height - 1));
        const auto dpi = UInt16(doc->resolution + 0.5);
        put_le16(&header[12], dpi);
        put_le16(&header[14], dpi);
        put_le16(&header[66], UInt16((doc->width + 1) & ~1));
        estimate = 3L * doc->width * doc->height + 128;
    }
    // Three planes of the 8 bits set in header[3] make true colour, so no palette follows the
    // rows.
    header[65] = 3;
    put_le16(&header[68], 1);
    put_le16(&header[70], 640);
    put_le16(&header[72], 480);
    return write_flat_image(
        doc, estimate, FOUR_CHAR_CODE("PCX "), false, header, kGeneralList, kWritingPCXTitle, false,
        [&](std::ostream& out, UInt32* row, short) { putPCXscan(out, row, doc->width); });
}

namespace {

// Whether a file of length bytes can hold the lines its header claims, as runs of at most 63
// a pair of bytes.
bool pcx_can_hold(const UInt8* h, long long length) {
    // The corners are inclusive, hence the + 1. The width passed on is the bytes of one decoded
    // row over all its planes. A height of 0 or less passes here and is refused by the callers'
    // own checks.
    const long long height = (long long)get_le16(h + 10) - get_le16(h + 6) + 1;
    return input_can_hold((long long)get_le16(h + 66) * h[65], height, length, kPCXPixelsPerByte);
}

}  // namespace

void read_PCX_size(std::istream& in, short* height, short* width, bool* too_large) {
    UInt8 h[128];
    *height = *width = 0;
    if (too_large) *too_large = false;
    const long long length = input_length(in);
    if (!read_exactly(in, h, sizeof h)) return;
    // Computed in 64 bits from unchecked corners; reversed ones give a size below 1, which leaves
    // *height and *width at 0.
    give_held_picture_size((long long)get_le16(h + 10) - get_le16(h + 6) + 1,
                           (long long)get_le16(h + 8) - get_le16(h + 4) + 1,
                           pcx_can_hold(h, length), height, width, too_large);
}

canvas* open_PCX(std::istream& in, const TKVStringUTF8& name, bool reverting,
                 bool clear_mask_byte) {
    // Must come before the header read: it clears the stream's state and goes back to byte 0.
    const long long length = input_length(in);
    UInt8 h[128];
    const bool got = read_exactly(in, h, sizeof h);
    const int x_min = get_le16(h + 4), y_min = get_le16(h + 6), x_max = get_le16(h + 8),
              y_max = get_le16(h + 10);
    const int version = h[1], bits = h[3], planes = h[65];
    const long line = get_le16(h + 66);
    const int width = x_max - x_min + 1, height = y_max - y_min + 1;
    // Only the layouts converted below are taken, and a line must hold its row's bits without
    // being larger than the row buffer.
    const bool layout = (planes == 1 && (bits == 1 || bits == 2 || bits == 8)) ||
                        (bits == 1 && (planes == 3 || planes == 4)) || (bits == 8 && planes == 3);
    // The last two tests guard the row loop. The first keeps the conversion from reading past a
    // line, the second matches the size of raw below: width 100 in three 8-bit planes needs 300
    // bytes of the 464 allocated.
    if (!got || h[0] != 10 || x_min >= x_max || y_min >= y_max || bits < 1 || bits > 32 ||
        planes < 1 || planes > 8 || !layout || line * 8 < long(width) * bits ||
        line * planes > long(width) * 4 + 64) {
        format_alert(kPCXHeaderAlert);
        return nullptr;
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        format_alert(kFormatNoPictureAlert);
        return nullptr;
    }
    if (!pcx_can_hold(h, length)) {
        format_alert(kFormatClaimsTooMuchAlert);
        return nullptr;
    }
    // Eight or more bits a pixel give 256 & 0xFF = 0, which below stands for no small palette. One
    // bit gives 2, two give 4, three planes give 8 and four give 16.
    const int colours = (1 << std::min(bits * planes, 8)) & 0xFF;
    std::vector<UInt32> pixels;
    std::vector<UInt8> raw;
    if (!reader_buffers(pixels, raw, size_t(width) + 16, size_t(width) * 4 + 64)) return nullptr;
    std::array<UInt32, 256> palette{};
    // Version 3 files have no palette of their own. For three planes the index bits are blue,
    // green and red from the lowest up, so index 5 is 0xFF00FF.
    if (version == 3 && bits == 1 && planes == 3) {
        const UInt32 fixed[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
        std::copy(fixed, fixed + 8, palette.begin());
    } else if (version == 3 || (bits == 8 && planes == 1)) {
        // Greys spread from black to white (a file of 8-bit greys has no palette of its own).
        const int n = colours ? colours : 256;
        // n is at least 2, so the division holds. With 4 colours the greys are 0, 85, 170 and 255.
        for (int i = 0; i < n; ++i) palette[size_t(i)] = UInt32(i * 255 / (n - 1)) * 0x010101u;
    } else if (colours) {
        for (int i = 0; i < std::min(colours, 16); ++i)
            palette[size_t(i)] =
                UInt32(h[16 + 3 * i]) << 16 | UInt32(h[17 + 3 * i]) << 8 | h[18 + 3 * i];
    }
    // The 256-colour palette is the file's last 769 bytes: a marker byte of 12 and 256 triples.
    // Without the marker, or when the length is unknown (-1), the greys set above remain.
    if (version == 5 && bits == 8 && planes == 1 && length >= 128 + 769) {
        UInt8 tail[769];
        in.clear();
        in.seekg(std::streamoff(length - 769));
        if (read_exactly(in, tail, sizeof tail) && tail[0] == 12)
            for (int i = 0; i < 256; ++i)
                palette[size_t(i)] =
                    UInt32(tail[1 + 3 * i]) << 16 | UInt32(tail[2 + 3 * i]) << 8 | tail[3 + 3 * i];
    }
    const UInt32 mask = clear_mask_byte ? 0 : 0xFF000000u;
    // Done after every palette source, so that whichever filled the table, the fourth byte is the
    // one asked for.
    for (UInt32& p : palette) p = (p & 0x00FFFFFFu) | mask;
    canvas* doc = new_read_document(short(height), short(width), name, reverting);
    if (!doc) return nullptr;
    // The palette read may have moved the stream to its end. The rows begin right after the
    // 128-byte header, and the ByteSource must be made after this seek.
    in.clear();
    in.seekg(128);
    bool complete = true;
    {
        FormatProgress progress(kGeneralList, kReadingPCXTitle);
        ByteSource source(in, std::min<size_t>(size_t(width) * 20 + 320, 65536));
        const size_t total = size_t(line) * size_t(planes);
        // A run that goes on past a row's end begins the next row.
        int run_left = 0;
        UInt8 run_value = 0;
        for (int y = 0; y < height && complete; ++y) {
            // One pass fills the lines of all planes, because a run may cross from one plane to
            // the next.
            for (size_t k = 0; k < total;) {
                if (run_left > 0) {
                    const size_t n = std::min(size_t(run_left), total - k);
                    std::fill_n(raw.data() + k, n, run_value);
                    run_left -= int(n);
                    k += n;
                    continue;
                }
                UInt8 b = 0, v = 0;
                if (!source.get(b)) {
                    complete = false;
                    break;
                }
                // Below 0xC0 a byte stands for itself; otherwise its low six bits count the value
                // that follows, so 0xC5 0x20 is five bytes of 0x20. A count of 0 takes its value
                // byte and adds nothing to the row.
                if (b < 0xC0) {
                    raw[k++] = b;
                } else if (!source.get(v)) {
                    complete = false;
                    break;
                } else if (b == 0xC1) {
                    raw[k++] = v;
                } else {
                    run_left = b & 0x3F;
                    run_value = v;
                }
            }
            if (!complete) break;
            for (int x = 0; x < width; ++x) {
                UInt32& out = pixels[size_t(x)];
                if (planes == 1 && bits == 1) {
                    // The leftmost pixel is the highest bit: x = 10 is bit 7 - 2 = 5 of byte 1.
                    out = palette[(raw[size_t(x) / 8] >> (7 - x % 8)) & 1];
                } else if (planes == 1 && bits == 2) {
                    // Four pixels a byte, the first in the top two bits: x = 5 is byte 1 shifted
                    // right by 4.
                    out = palette[(raw[size_t(x) / 4] >> (6 - 2 * (x % 4))) & 3];
                } else if (planes == 1) {
                    out = palette[raw[size_t(x)]];
                } else if (bits == 1) {
                    int index = 0;
                    // Plane k supplies bit k of the index, so a pixel set in planes 0 and 2 only
                    // has index 5.
                    for (int k = 0; k < planes; ++k)
                        index |= ((raw[size_t(k * line) + size_t(x) / 8] >> (7 - x % 8)) & 1) << k;
                    out = palette[size_t(index)];
                } else {
                    out = UInt32(raw[size_t(x)]) << 16 | UInt32(raw[size_t(line + x)]) << 8 |
                          raw[size_t(2 * line + x)] | 0xFF000000u;
                }
            }
            RIP_pb_put(doc->pd, short(y), 0, short(width), pixels.data());
            progress.step(y, height);
        }
    }
    if (!complete) {
        discard_read_document(doc, reverting);
        format_alert(kPCXHeaderAlert);
        return nullptr;
    }
    doc->resolution = float(dpi_to_dpu(get_le16(h + 12)));
    return doc;
}

// ---- BMP --------------------------------------------------------------------------------------

namespace {
// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits give (120 + 31) / 32 = 4 words,
// that is 16 bytes for 15 of samples.
size_t bmp_row_bytes(long width, int bits) { return size_t((width * bits + 31) / 32) * 4; }
}  // namespace

void putBMPscan(std::ostream& out, const UInt32* pixels, short width) {
    // One row's room kept between rows: a save writes thousands of them.
    thread_local std::vector<UInt8> row;
    const size_t bytes = bmp_row_bytes(width, 24), samples = size_t(width) * 3;
    // The spare 16 bytes are needed: the wide packer stores 16 bytes for every 12 it produces and
    // can write past the samples. The buffer grows but is not shrunk, so it may still hold bytes
    // of a wider picture; that is why the padding is cleared on each row.
    if (row.size() < bytes + 16) row.resize(bytes + 16);
    pack_rgb_samples(pixels, width, row.data(), true);
    std::fill(row.data() + samples, row.data() + bytes, UInt8(0));  // the row's padding
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(bytes));
}

bool create_Bitmap(canvas* doc, bool) {
    std::vector<UInt8> header(54, 0);
    long size = 54;
    if (doc) {
        const size_t row = bmp_row_bytes(doc->width, 24);
        // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header;
        // at 24 bits there is no palette between. A 5 by 10 picture gives 54 + 10 * 16 = 214.
        size = 54 + long(doc->height) * long(row);
        header[0] = 'B';
        header[1] = 'M';
        put_le32(&header[2], UInt32(size));
        put_le32(&header[10], 54);
        put_le32(&header[14], 40);
        put_le32(&header[18], UInt32(doc->width));
        // A positive height means the bottom row comes first, which has to agree with the true
        // passed for bottom_up.
        put_le32(&header[22], UInt32(doc->height));
        put_le16(&header[26], 1);
        put_le16(&header[28], 24);
        put_le32(&header[34], UInt32(long(doc->height) * long(row)));
        // The file wants pixels per metre, so the value per centimetre is multiplied by 100 and
        // rounded.
        const auto per_metre = UInt32(dpu_to_dpcm(doc->resolution) * 100 + 0.5);
        put_le32(&header[38], per_metre);
        put_le32(&header[42], per_metre);
    }
    return write_flat_image(
        doc, size, FOUR_CHAR_CODE("BMP "), true, header, kImageFileTitles, kWritingBMPTitle, true,
        [&](std::ostream& out, UInt32* row, short) { putBMPscan(out, row, doc->width); });
}

namespace {

// Whether every row the header claims lies in a file of length bytes (-1: not known).
bool bmp_rows_held(const UInt8* h, long long length) {
    const auto width = SInt32(get_le32(h + 18)), height = SInt32(get_le32(h + 22));
    // The sides are limited before they are multiplied, and an unknown length counts as not held.
    if (length < 0 || width < 1 || height < 1 || width > kMaxPictureSide ||
        height > kMaxPictureSide)
        return false;
    // Summed in 64 bits, so a large pixel offset cannot wrap round. For 100 by 100 at 24 bits with
    // offset 54, the file must have 54 + 300 * 100 = 30,054 bytes.
    return (long long)get_le32(h + 10) + (long long)bmp_row_bytes(width, get_le16(h + 28)) * height <=
           length;
}

}  // namespace

void read_BMP_size(std::istream& in, short* height, short* width, bool* too_large) {
    UInt8 h[54];
    *height = *width = 0;
    if (too_large) *too_large = false;
    const long long length = input_length(in);
    if (!read_exactly(in, h, sizeof h)) return;
    // A negative height is rows stored top-down, which the reader refuses: no size.
    give_held_picture_size(SInt32(get_le32(h + 22)), SInt32(get_le32(h + 18)),
                           bmp_rows_held(h, length), height, width, too_large);
}

canvas* open_BMP(std::istream& in, const TKVStringUTF8& name, bool reverting,
                 bool clear_mask_byte) {
    const long long length = input_length(in);
    UInt8 h[54];
    const bool got = read_exactly(in, h, sizeof h);
    // The sizes are the header's 32-bit values; a negative height (rows stored top-down) and
    // sizes no document can have are refused.
    const auto width = SInt32(get_le32(h + 18)), height = SInt32(get_le32(h + 22));
    if (!got || h[0] != 'B' || h[1] != 'M' || width <= 4 || height <= 4 ||
        width > kMaxPictureSide || height > kMaxPictureSide) {
        format_alert(kBMPSizeAlert);
        return nullptr;
    }
    const int bits = get_le16(h + 28);
    const UInt32 info_size = get_le32(h + 14), offset = get_le32(h + 10);
    // Only one plane, uncompressed, in these three depths is decoded below. The info header must
    // have its 40 bytes, because the fields up to byte 54 are read as part of it.
    if (get_le16(h + 26) != 1 || (bits != 4 && bits != 8 && bits != 24) || get_le32(h + 30) != 0 ||
        info_size < 40) {
        format_alert(kBMPKindAlert);
        return nullptr;
    }
    const size_t row_bytes = bmp_row_bytes(width, bits);
    // Every row must be in the file before a document is made for it.
    if (!bmp_rows_held(h, length)) {
        format_alert(kBMPSizeAlert);
        return nullptr;
    }
    std::vector<UInt32> pixels;
    std::vector<UInt8> raw;
    if (!reader_buffers(pixels, raw, size_t(width) + 16,
                        std::max(size_t(width) * 4 + 64, row_bytes)))
        return nullptr;
    const UInt32 mask = clear_mask_byte ? 0 : 0xFF000000u;
    std::array<UInt32, 256> palette{};
    if (bits != 24) {
        UInt8 entries[1024] = {};
        in.clear();
        // The palette follows the info header, whose size varies. A 16-colour file has fewer than
        // 256 entries, so this read can run on into the pixels; that does no harm, as a 4-bit
        // index stops at 15. Entries past the file's end stay black.
        in.seekg(std::streamoff(14 + info_size));
        in.read(reinterpret_cast<char*>(entries), sizeof entries);
        for (size_t i = 0; i < 256; ++i)
            palette[i] = UInt32(entries[4 * i + 2]) << 16 | UInt32(entries[4 * i + 1]) << 8 |
                         entries[4 * i] | mask;
    }
    canvas* doc = new_read_document(short(height), short(width), name, reverting);
    if (!doc) return nullptr;
    // The palette read may have hit the end of the file, and without the clear the seek to the
    // pixels would fail.
    in.clear();
    in.seekg(std::streamoff(offset));
    bool complete = true;
    {
        FormatProgress progress(kGeneralList, kReadingBMPTitle);
        for (SInt32 i = 0; i < height; ++i) {
            if (!read_exactly(in, raw.data(), row_bytes)) {
                complete = false;
                break;
            }
            for (SInt32 x = 0; x < width; ++x) {
                const UInt8* p = raw.data();
                // Two pixels a byte, the left one in the high half: x = 5 is the low half of byte
                // 2.
                if (bits == 4)
                    pixels[size_t(x)] = palette[(p[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                else if (bits == 8)
                    pixels[size_t(x)] = palette[p[x]];
                else
                    pixels[size_t(x)] =
                        UInt32(p[3 * x + 2]) << 16 | UInt32(p[3 * x + 1]) << 8 | p[3 * x] | mask;
            }
            // The file's first row is the picture's last: with height 10, i = 0 goes to row 9.
            RIP_pb_put(doc->pd, short(height - 1 - i), 0, short(width), pixels.data());
            progress.step(i, height);
        }
    }
    if (!complete) {
        discard_read_document(doc, reverting);
        format_alert(kBMPSizeAlert);
        return nullptr;
    }
    // Pixels per metre divided by 100 are pixels per centimetre, the reverse of what create_Bitmap
    // stores.
    doc->resolution = float(dpcm_to_dpu(SInt32(get_le32(h + 38)) / 100.0));
    return doc;
}
