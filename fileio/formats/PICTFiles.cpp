/*
 * Writes a canvas as a version 2 PICT and reads PICT files back into a document. Saving fills one
 * record with the picture header and first band header, then composites, splits into planes and
 * packs a row at a time, with a fresh band header wherever a band ends. The shared g_position
 * counts the bytes for alignment and the final size field, so it has to be reset before the first
 * write. Reading finds the header, walks the opcodes, lays bit images into an ARGB offscreen and
 * steps over other drawing; a document is made only once the end opcode is reached.
 */
#include "fileio/formats/PICTFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/TemporaryRasters.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/native/OutputFiles.h"
#include "platform/qd/QDPackBits.h"

namespace {

constexpr short kGeneralList = 1, kWritingPICTTitle = 30;
// The record is 52 bytes of picture header followed by 70 of band header, 122 in all. The band
// part is reused for later bands, so these sizes must agree with the offsets in fill_PICT_record.
constexpr size_t kHeaderZeros = 512, kRecordBytes = 122, kBandHeader = 52, kBandBytes = 70;
constexpr long kBandLimit = 262144;
constexpr size_t kPackPiece = 127;

void put_be16(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 8);
    p[1] = UInt8(v);
}
void put_be32(UInt8* p, UInt32 v) {
    put_be16(p, v >> 16);
    put_be16(p + 2, v);
}
void put_rect(UInt8* p, long top, long left, long bottom, long right) {
    put_be16(p, UInt32(top));
    put_be16(p + 2, UInt32(left));
    put_be16(p + 4, UInt32(bottom));
    put_be16(p + 6, UInt32(right));
}
UInt16 be16(const UInt8* p) { return UInt16(p[0] << 8 | p[1]); }
UInt32 be32(const UInt8* p) { return UInt32(be16(p)) << 16 | be16(p + 2); }

// Bytes written since the file's start: rows and headers keep to even positions by it.
struct Counted {
    // Both members are references, so the separate Counted objects of save_PICT and putPICTscan
    // carry on one count.
    std::ostream& out;
    long& position;
    void write(const UInt8* p, size_t n) {
        out.write(reinterpret_cast<const char*>(p), std::streamsize(n));
        position += long(n);
    }
    void align() {
        if (position & 1) {
            const UInt8 zero = 0;
            write(&zero, 1);
        }
    }
};

long g_position = 0;

}  // namespace

// Needs the width and height set in w; n is the number of rows in the first band. Fields not
// written below stay zero from the memset.
void fill_PICT_record(PICTWriter& w, double dpi, short n) {
    UInt8* r = w.record;
    std::memset(r, 0, kRecordBytes);
    const long W = w.width, H = w.height;
    if (dpi <= 0) dpi = 72;
    const auto fixed = UInt32(dpi * 65536.0 + 0.5);
    // The frame is in 72nds of an inch, rounded: 600 pixels at 300 dpi give 600 * 72 / 300 = 144.
    // The true pixel size goes into the source rectangle at byte 28, which read_header prefers to
    // the frame.
    put_rect(r + 2, 0, 0, long(H * 72 / dpi + 0.5), long(W * 72 / dpi + 0.5));
    put_be16(r + 10, 0x0011);
    put_be16(r + 12, 0x02FF);
    put_be16(r + 14, 0x0C00);
    // 0xFFFE is -2, the mark of an extended header. Without it read_header would ignore the
    // resolution and source rectangle that follow.
    put_be16(r + 16, 0xFFFE);
    put_be32(r + 20, fixed);
    put_be32(r + 24, fixed);
    put_rect(r + 28, 0, 0, H, W);
    // A clip region whose size word counts itself and one rectangle: 2 + 8 = 10.
    put_be16(r + 40, 0x0001);
    put_be16(r + 42, 10);
    put_rect(r + 44, 0, 0, H, W);
    UInt8* d = r + kBandHeader;
    put_be16(d, 0x009A);
    put_be32(d + 2, 0x000000FF);
    // The high bit marks a pixel map rather than a bitmap; read_bits masks the top two bits off to
    // get the length.
    put_be16(d + 6, UInt32(W * 4) | 0x8000);
    put_rect(d + 8, 0, 0, n, W);
    // Pack type 4 stores each row as whole component planes, here four of 8 bits each for a 32-bit
    // pixel.
    put_be16(d + 18, 4);
    put_be32(d + 24, fixed);
    put_be32(d + 28, fixed);
    put_be16(d + 32, 16);
    put_be16(d + 34, 32);
    put_be16(d + 36, 4);
    put_be16(d + 38, 8);
    put_rect(d + 52, 0, 0, n, W);
    put_rect(d + 60, 0, 0, n, W);
    put_be16(d + 68, 0x0040);
}

// Takes the rows from the top down, one call a row. The first band's header must already be
// written, and w.line, w.limit and w.nlines set to match it.
void putPICTscan(std::ostream& stream, PICTWriter& w, const UInt32* row) {
    Counted out{stream, g_position};
    ++w.line;
    const size_t W = size_t(w.width), bytes = W * 4;
    UInt8* b = w.buffer;
    for (size_t x = 0; x < W; ++x) {
        const UInt32 p = row[x];
        b[x] = UInt8(p >> 24);
        b[W + x] = UInt8(p >> 16);
        b[2 * W + x] = UInt8(p >> 8);
        b[3 * W + x] = UInt8(p);
    }
    // Rows under 8 bytes go out plain and without a count, the same limit read_bits applies. At
    // four bytes a pixel only a picture one pixel wide gets here.
    if (bytes < 8) {
        out.write(b, bytes);
    } else {
        Ptr src = reinterpret_cast<Ptr>(b), dst = reinterpret_cast<Ptr>(w.packed);
        // PackBits moves src and dst on, so the pieces join into one stream whose length is found
        // from dst afterwards. Pieces may run across plane borders, since the row is unpacked as a
        // whole.
        for (size_t done = 0; done < bytes; done += kPackPiece)
            PackBits(&src, &dst, short(std::min(kPackPiece, bytes - done)));
        const size_t packed = size_t(reinterpret_cast<UInt8*>(dst) - w.packed);
        UInt8 length[2];
        // The size of the count follows the plain row length, which a reader knows beforehand, not
        // the packed one: 62 pixels make 248 bytes and a one-byte count, 63 make 252 and a
        // two-byte count.
        if (bytes > 250) {
            put_be16(length, UInt32(packed));
            out.write(length, 2);
        } else {
            length[0] = UInt8(packed);
            out.write(length, 1);
        }
        out.write(w.packed, packed);
    }
    // A full band is followed at once by the next one's header, except after the last row. With
    // 100 rows in bands of 65, the header after row 65 gets n = 35, limit 100 and a destination
    // from 65 to 100.
    if (w.line == w.limit && w.line < w.height) {
        out.align();
        short n = w.nlines;
        if (w.line + n > w.height) n = short(w.height - w.line);
        w.nlines = n;
        w.limit = short(w.line + n);
        UInt8* d = w.record + kBandHeader;
        put_rect(d + 8, 0, 0, n, w.width);
        put_rect(d + 52, 0, 0, n, w.width);
        put_rect(d + 60, w.line, 0, w.limit, w.width);
        out.write(d, kBandBytes);
    }
}

// True means the picture was not saved: each refusal and a null stream return it, and the result
// of finish_output is inverted to match.
bool save_PICT(canvas* doc, bool) {
    if (document_services().set_cursor) document_services().set_cursor(4);
    if (!doc || doc->width < 1 || doc->height < 1) {
        format_alert(kFormatEmptyAlert);
        return true;
    }
    // Four bytes a pixel must fit in the 14 bits the row length has: 4095 pixels take 16380,
    // within 0x3FFF (16383), while 4096 would take 16384 and run into the flag bits.
    if (doc->width > 4095) {
        format_alert(kPICTTooWideAlert);
        return true;
    }
    PICTWriter w;
    w.width = doc->width;
    w.height = doc->height;
    const long W = w.width, H = w.height;
    // Keeps a band's unpacked pixels within kBandLimit: at 1000 pixels wide, 262144 / 4000 gives
    // 65 rows. The width limit above keeps the quotient at 16 or more, so n is never zero.
    const short n = short(std::min<long>(kBandLimit / (W * 4), H));
    // A packed row can pass its plain length by a count byte a piece.
    const size_t row_bytes = size_t(W) * 4, room = row_bytes + row_bytes / kPackPiece + 64;
    std::vector<UInt8> buffer, packed;
    std::vector<UInt32> row;
    // The buffers are had before hsave_open, so that a lack of memory is reported with no output
    // opened.
    if (!allocate(buffer, room) || !allocate(packed, room) || !allocate(row, size_t(W) + 16)) {
        format_alert(kFormatMemoryAlert);
        return true;
    }
    w.buffer = buffer.data();
    w.packed = packed.data();
    std::unique_ptr<OutputFileStream> out(
        hsave_open(doc, W * 12 * H / 4 + 2048, FOUR_CHAR_CODE("PICT"), kImageCreator));
    if (!out) return true;
    // The count outlives a save, so it starts anew here. The 512 leading bytes are an even number,
    // which makes an even file position an even picture position too.
    g_position = 0;
    Counted counted{*out, g_position};
    const UInt8 zeros[kHeaderZeros] = {};
    counted.write(zeros, sizeof zeros);
    fill_PICT_record(w, double(doc->resolution), n);
    counted.write(w.record, kRecordBytes);
    w.nlines = w.limit = n;
    w.line = 0;
    user_mask* channel = first_channel(doc);
    {
        FormatProgress progress(kGeneralList, kWritingPICTTitle);
        // The temporary rasters have to last through the compositing loop. A stream error ends
        // that loop early but still reaches the release below.
        rasterize_all_shapes_temporary(doc, false);
        composite_start();
        for (long y = 0; y < H && *out; ++y) {
            pb_get_composited(doc, short(y), 0, short(W), row.data(), false, false, false);
            // The alpha plane carries the first channel; without one it is empty, so that the
            // picture reads back without a channel.
            if (channel)
                RIP_pb_get_mask(channel->pixels, short(y), 0, short(W), row.data(), 3, false);
            else
                for (long x = 0; x < W; ++x) row[size_t(x)] &= 0x00FFFFFFu;
            putPICTscan(*out, w, row.data());
            progress.step(y, H);
        }
        release_all_shapes_temporary(doc);
    }
    // The last packed row may end at an odd position, and the end opcode 0x00FF, at which
    // draw_opcodes stops, must begin at an even one.
    counted.align();
    const UInt8 end[2] = {0x00, 0xFF};
    counted.write(end, 2);
    // The field has room for only the low 16 bits of the picture's length, counted without the
    // leading 512 bytes: 70000 is stored as 4464.
    put_be16(w.record, UInt32(g_position - long(kHeaderZeros)) & 0xFFFF);
    out->flush();
    // The length is known only now, so the start of the header is written over itself. putPICTscan
    // changes only the band part of the record, so these 40 bytes differ from the first writing in
    // the size alone.
    out->seekp(std::streamoff(kHeaderZeros));
    out->write(reinterpret_cast<const char*>(w.record), 40);
    return !finish_output(*out);
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

struct Rect16 {
    long top = 0, left = 0, bottom = 0, right = 0;
    long height() const { return bottom - top; }
    long width() const { return right - left; }
};

// The picture's bytes from a position, every read checked against the file's end.
class Input {
public:
    Input(std::istream& in, long long length) : in_(in), length_(length) {}
    bool seek(long long at) {
        if (at < 0 || at > length_) return false;
        // A read that failed leaves the stream's error flags set, and seekg would then fail too.
        // Clearing them lets read_header try a second base after the first.
        in_.clear();
        in_.seekg(std::streamoff(at));
        at_ = at;
        return bool(in_);
    }
    bool read(UInt8* out, size_t n) {
        // On failure at_ stays as it was although the stream may have moved; a seek brings the two
        // back in step.
        if (at_ + (long long)n > length_ || !read_exactly(in_, out, n)) return false;
        at_ += (long long)n;
        return true;
    }
    bool skip(long long n) { return n >= 0 && at_ + n <= length_ && seek(at_ + n); }
    bool u16(UInt16& v) {
        UInt8 b[2];
        if (!read(b, 2)) return false;
        v = be16(b);
        return true;
    }
    bool u32(UInt32& v) {
        UInt8 b[4];
        if (!read(b, 4)) return false;
        v = be32(b);
        return true;
    }
    bool rect(Rect16& r) {
        UInt8 b[8];
        if (!read(b, 8)) return false;
        // Coordinates are signed 16-bit values, so 0xFFF6 is -10. Held as long, the difference of
        // two edges cannot overflow.
        r = {SInt16(be16(b)), SInt16(be16(b + 2)), SInt16(be16(b + 4)), SInt16(be16(b + 6))};
        return true;
    }
    // Evenness is judged from the file's start, which suits pictures at 512 and at 0 alike, as
    // both bases are even.
    bool align() { return (at_ & 1) == 0 || skip(1); }
    long long at() const { return at_; }
    long long left() const { return length_ - at_; }

private:
    std::istream& in_;
    long long length_, at_ = 0;
};

// The drawing surface: ARGB words, clear white where nothing is drawn.
struct Offscreen {
    Rect16 frame;  // the picture's own coordinates
    std::vector<UInt32> pixels;
    long width() const { return frame.width(); }
    long height() const { return frame.height(); }
};

struct PixMapInfo {
    // The defaults describe a bitmap of one bit a pixel, for which the file gives only the row
    // bytes and bounds.
    UInt16 row_bytes = 0, pack_type = 0, pixel_size = 1, cmp_count = 1;
    Rect16 bounds;
    bool pixmap = false;
    UInt32 colours[256] = {};
};

// The colour table after an indexed pixel map.
bool read_colour_table(Input& in, PixMapInfo& p) {
    UInt32 seed = 0;
    UInt16 flags = 0, size = 0;
    if (!in.u32(seed) || !in.u16(flags) || !in.u16(size)) return false;
    // The stored size is one less than the number of entries: 255 means 256. Adding in size_t
    // keeps 0xFFFF from wrapping to zero.
    const size_t entries = size_t(size) + 1;
    // A count over 256 is held against the bytes left before the loop starts; a smaller one just
    // fails at the read that passes the end.
    if (entries > 256 && in.left() < (long long)entries * 8) return false;
    for (size_t i = 0; i < entries; ++i) {
        UInt8 e[8];
        if (!in.read(e, 8)) return false;
        // A device table's entries are in order, their values not indices.
        const size_t index = (flags & 0x8000) ? i : be16(e);
        // Components are 16 bits wide and only their high bytes are kept. Entries with an index
        // past 255 are read but dropped, and an index that no entry sets stays black.
        if (index < 256) p.colours[index] = UInt32(e[2]) << 16 | UInt32(e[4]) << 8 | e[6];
    }
    return true;
}

// The pixel map's fields after its row bytes.
bool read_pixmap(Input& in, PixMapInfo& p) {
    UInt8 f[44];
    // All 44 bytes are taken, though few are kept, so that the input stands at the colour table or
    // the source rectangle next.
    if (!in.read(f, sizeof f)) return false;
    p.bounds = {SInt16(be16(f)), SInt16(be16(f + 2)), SInt16(be16(f + 4)), SInt16(be16(f + 6))};
    p.pack_type = be16(f + 10);
    p.pixel_size = be16(f + 26);
    p.cmp_count = be16(f + 28);
    return true;
}

// Lays one decoded row of the source (row y of its bounds) into the offscreen: the source
// rectangle onto the destination, scaled by nearest pixel, clipped to the frame.
void lay_row(Offscreen& o, const PixMapInfo& p, const Rect16& src, const Rect16& dst, long y,
             const UInt32* row) {
    // A row that passes this test also proves src.height() to be above zero, so both divisions
    // below have a nonzero divisor.
    if (y < src.top || y >= src.bottom || src.width() <= 0 || dst.width() <= 0) return;
    const long sh = src.height(), dh = dst.height();
    // Each row ends where the next begins, so scaling leaves no gaps or overlaps. Two source rows
    // onto four fill 0-1 and 2-3; four onto two give row 0 nothing and row 1 the destination row
    // 0.
    const long first = dst.top + (y - src.top) * dh / sh, last = dst.top + (y + 1 - src.top) * dh / sh;
    for (long dy = first; dy < last; ++dy) {
        const long oy = dy - o.frame.top;
        if (oy < 0 || oy >= o.height()) continue;
        UInt32* out = o.pixels.data() + size_t(oy) * size_t(o.width());
        for (long dx = std::max(dst.left, o.frame.left); dx < std::min(dst.right, o.frame.right);
             ++dx) {
            // Source columns are in the bounds' coordinates, while row is indexed from 0. With
            // bounds and source from 10 to 20 and a destination from 0 to 20, dx = 6 gives 10 + 6
            // * 10 / 20 - 10 = 3.
            const long sx = src.left + (dx - dst.left) * src.width() / dst.width() - p.bounds.left;
            if (sx < 0 || sx >= p.bounds.width()) continue;
            out[dx - o.frame.left] = row[sx];
        }
    }
}

// Runs of 16-bit words, as 16-bit pixel rows are packed; false when the input ends first or a
// run would pass the end of out.
bool unpack_words(const UInt8* src, size_t src_bytes, UInt8* out, size_t out_bytes) {
    size_t at = 0, made = 0;
    while (made < out_bytes) {
        if (at >= src_bytes) return false;
        // The count is signed: 2 is followed by three literal words, -2 by one word to be repeated
        // three times, and -128 makes nothing.
        const auto c = static_cast<signed char>(src[at++]);
        if (c >= 0) {
            const size_t n = (size_t(c) + 1) * 2;
            if (at + n > src_bytes || made + n > out_bytes) return false;
            std::memcpy(out + made, src + at, n);
            at += n;
            made += n;
        } else if (c != -128) {
            const size_t n = size_t(1 - c) * 2;
            if (at + 2 > src_bytes || made + n > out_bytes) return false;
            for (size_t i = 0; i < n; i += 2) {
                out[made + i] = src[at];
                out[made + i + 1] = src[at + 1];
            }
            at += 2;
            made += n;
        }
    }
    return true;
}

enum class Layout { Planes, Words32, RGB24, Words16, Indexed };

// The rows of a pixel image whose header is read; false when they cannot be read.
bool read_bits(Input& in, Offscreen& o, const PixMapInfo& p, const Rect16& src,
               const Rect16& dst) {
    const long width = p.bounds.width(), height = p.bounds.height();
    // An empty image draws nothing and counts as read, with no row bytes taken from the input.
    if (width <= 0 || height <= 0) return true;
    if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
    const size_t W = size_t(width), row_bytes = p.row_bytes & 0x3FFF;
    const UInt16 depth = p.pixmap ? p.pixel_size : 1;
    Layout layout = Layout::Indexed;
    // plain: the bytes a row takes unpacked in the file; unpack_to: what a packed row makes.
    size_t plain = row_bytes, unpack_to = row_bytes, least = (W * depth + 7) / 8;
    bool packed = row_bytes >= 8;
    if (p.pixmap && depth == 32) {
        if (p.cmp_count != 3 && p.cmp_count != 4) return false;
        // Pack type 0 stands for the depth's default: by planes (4) at 32 bits, and by word runs
        // (3) at 16 bits.
        const UInt16 type = p.pack_type == 0 ? 4 : p.pack_type;
        if (type == 4) {
            layout = Layout::Planes;
            // The length comes from the components stored, not from row_bytes: 100 pixels of three
            // components unpack to 300 bytes. Whether the row is packed still depends on
            // row_bytes.
            plain = unpack_to = least = W * p.cmp_count;
        } else if (type == 1) {
            layout = Layout::Words32;
            packed = false;
            least = W * 4;
        } else if (type == 2) {
            layout = Layout::RGB24;
            packed = false;
            plain = least = W * 3;
        } else {
            return false;
        }
    } else if (p.pixmap && depth == 16) {
        const UInt16 type = p.pack_type == 0 ? 3 : p.pack_type;
        if (type != 1 && type != 3) return false;
        layout = Layout::Words16;
        packed = packed && type == 3;
        least = W * 2;
    } else if (depth != 1 && depth != 2 && depth != 4 && depth != 8) {
        return false;
    }
    // The row length comes from the file and may be too short for the width. Refusing it here
    // keeps the pixel loop inside data: 20 pixels of one bit need (20 + 7) / 8 = 3 bytes.
    if (plain < least || unpack_to < least) return false;
    std::vector<UInt8> squeezed, data;
    std::vector<UInt32> row;
    if (!allocate(data, std::max(plain, unpack_to) + 16) || !allocate(row, W + 16)) return false;
    for (long y = 0; y < height; ++y) {
        if (!packed) {
            if (!in.read(data.data(), plain)) return false;
        } else {
            UInt16 count = 0;
            if (row_bytes > 250) {
                if (!in.u16(count)) return false;
            } else {
                UInt8 c = 0;
                if (!in.read(&c, 1)) return false;
                count = c;
            }
            if (!allocate(squeezed, count) || !in.read(squeezed.data(), count)) return false;
            const bool unpacked =
                layout == Layout::Words16
                    ? unpack_words(squeezed.data(), count, data.data(), unpack_to)
                    : UnpackBitsBounded(squeezed.data(), count, data.data(), unpack_to) != 0;
            if (!unpacked) return false;
        }
        const UInt8* d = data.data();
        for (size_t x = 0; x < W; ++x) {
            UInt32 v = 0;
            switch (layout) {
                case Layout::Planes:
                    v = p.cmp_count == 4 ? UInt32(d[x]) << 24 | UInt32(d[W + x]) << 16 |
                                               UInt32(d[2 * W + x]) << 8 | d[3 * W + x]
                                         : UInt32(d[x]) << 16 | UInt32(d[W + x]) << 8 | d[2 * W + x];
                    break;
                case Layout::Words32: {
                    const UInt8* q = d + 4 * x;
                    v = (p.cmp_count == 4 ? UInt32(q[0]) << 24 : 0) | UInt32(q[1]) << 16 |
                        UInt32(q[2]) << 8 | q[3];
                    break;
                }
                case Layout::RGB24:
                    v = UInt32(d[3 * x]) << 16 | UInt32(d[3 * x + 1]) << 8 | d[3 * x + 2];
                    break;
                case Layout::Words16: {
                    const UInt32 w = be16(d + 2 * x);
                    const UInt32 r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
                    // Five bits widen to eight by repeating the top ones below, so that 31 becomes
                    // 255 and 16 becomes 132.
                    v = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
                    break;
                }
                case Layout::Indexed: {
                    const size_t bit = x * depth;
                    // Pixels fill a byte from its high bits down. For x = 5 at depth 2, bit is 10,
                    // so the index is in byte 1, shifted down by 8 - 2 - 2 = 4.
                    const UInt32 index = (d[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                    v = p.pixmap ? p.colours[index] : (index ? 0x000000u : 0xFFFFFFu);
                    break;
                }
            }
            row[x] = v;
        }
        lay_row(o, p, src, dst, p.bounds.top + y, row.data());
    }
    return true;
}

// A bits opcode's header and rows: direct (0x9A, 0x9B) or not (0x90, 0x91, 0x98, 0x99).
bool read_bits_opcode(Input& in, Offscreen& o, UInt16 opcode) {
    PixMapInfo p;
    const bool direct = opcode == 0x9A || opcode == 0x9B;
    if (direct && !in.skip(4)) return false;  // base address
    if (!in.u16(p.row_bytes)) return false;
    // Direct opcodes always carry a pixel map; for the others the high bit of the row bytes tells
    // one from a bitmap.
    p.pixmap = direct || (p.row_bytes & 0x8000) != 0;
    if (p.pixmap) {
        if (!read_pixmap(in, p)) return false;
        if (!direct && !read_colour_table(in, p)) return false;
    } else if (!in.rect(p.bounds)) {
        return false;
    }
    Rect16 src, dst;
    UInt16 mode = 0;
    // The transfer mode is read only to get past it: rows replace what the offscreen holds.
    if (!in.rect(src) || !in.rect(dst) || !in.u16(mode)) return false;
    if (opcode == 0x9B || opcode == 0x91 || opcode == 0x99) {
        UInt16 size = 0;
        // The region is stepped over and does not clip the image. Its size counts the size word
        // itself, hence at least 2 and size - 2 still to skip.
        if (!in.u16(size) || size < 2 || !in.skip(size - 2)) return false;
    }
    return read_bits(in, o, p, src, dst);
}

// The data length of an opcode the reader does not draw; -1 for one it cannot step over.
long long skipped_length(Input& in, UInt16 op) {
    // These helpers consume the size field themselves, so the result covers only the bytes after
    // it, which draw_opcodes then skips. A failed read gives -1, the same as an unknown opcode.
    auto word = [&in]() -> long long {
        UInt16 v = 0;
        return in.u16(v) ? (long long)v : -1;
    };
    auto word_at = [&in](long long skip_first) -> long long {
        UInt16 v = 0;
        if (!in.skip(skip_first) || !in.u16(v)) return -1;
        return v;
    };
    auto long_word = [&in]() -> long long {
        UInt32 v = 0;
        return in.u32(v) ? (long long)v : -1;
    };
    switch (op) {
        case 0x0000: case 0x001C: case 0x001E: case 0x0017: case 0x0018: case 0x0019:
            return 0;
        case 0x0004: return 1;
        case 0x0003: case 0x0005: case 0x0008: case 0x000D: case 0x0011: case 0x0015:
        case 0x0016: case 0x0023: case 0x00A0:
            return 2;
        case 0x0006: case 0x0007: case 0x000B: case 0x000C: case 0x000E: case 0x000F:
        case 0x0021: case 0x0068: case 0x0069: case 0x006A: case 0x006B: case 0x006C:
        case 0x006D: case 0x006E: case 0x006F:
            return 4;
        case 0x001A: case 0x001B: case 0x001D: case 0x001F: case 0x0022:
            return 6;
        case 0x0002: case 0x0009: case 0x000A: case 0x0010: case 0x0020:
            return 8;
        case 0x0C00: return 24;
        default: break;
    }
    if (op == 0x0029 || op == 0x002A) {
        UInt8 b[2];
        return in.read(b, 2) ? b[1] : -1;
    }
    if (op == 0x002B) {
        UInt8 b[3];
        return in.read(b, 3) ? b[2] : -1;
    }
    if (op == 0x00A1) {
        const long long n = word_at(2);
        return n;
    }
    if ((op >= 0x0030 && op <= 0x0037) || (op >= 0x0040 && op <= 0x0047) ||
        (op >= 0x0050 && op <= 0x0057))
        return 8;
    if ((op >= 0x0038 && op <= 0x003F) || (op >= 0x0048 && op <= 0x004F) ||
        (op >= 0x0058 && op <= 0x005F) || (op >= 0x0078 && op <= 0x007F) ||
        (op >= 0x0088 && op <= 0x008F) || (op >= 0x00B0 && op <= 0x00CF) ||
        (op >= 0x8000 && op <= 0x80FF))
        return 0;
    if (op >= 0x0060 && op <= 0x0067) return 12;
    // Polygons, regions and the reserved ones that say their own size (the size word counted).
    if ((op >= 0x0070 && op <= 0x0077) || (op >= 0x0080 && op <= 0x0087) || op == 0x0001) {
        const long long n = word();
        // The size word has already been read: a region of size 10 leaves 8 bytes.
        return n < 2 ? -1 : n - 2;
    }
    if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002C && op <= 0x002F) ||
        (op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
        (op >= 0x00A2 && op <= 0x00AF))
        return word();
    if ((op >= 0x00D0 && op <= 0x00FE) || op >= 0x8100) return long_word();
    // The high byte is half the data length, so 0x0200 is followed by 4 bytes.
    if (op >= 0x0100 && op <= 0x7FFF) return (long long)(op >> 8) * 2;
    return -1;
}

enum class Drawn { Ok, Unreadable };

// The picture's opcodes from after its version into the offscreen.
Drawn draw_opcodes(Input& in, Offscreen& o) {
    for (;;) {
        if (!in.align()) return Drawn::Unreadable;
        UInt16 op = 0;
        if (!in.u16(op)) return Drawn::Unreadable;
        // Only the end opcode counts as success; running out of bytes first makes the picture
        // unreadable. Each pass consumes at least an opcode, so the loop cannot go on for ever.
        if (op == 0x00FF) return Drawn::Ok;
        if (op == 0x0090 || op == 0x0091 || op == 0x0098 || op == 0x0099 || op == 0x009A ||
            op == 0x009B) {
            if (!read_bits_opcode(in, o, op)) return Drawn::Unreadable;
            continue;
        }
        if (op == 0x0028) {
            UInt8 b[5];
            // Four bytes of position, then a count, then that many bytes of text, which is not
            // drawn.
            if (!in.read(b, 5) || !in.skip(b[4])) return Drawn::Unreadable;
            continue;
        }
        // Pattern opcodes carry pixel patterns of their own layout: not stepped over.
        const long long n = skipped_length(in, op);
        if (n < 0 || !in.skip(n)) return Drawn::Unreadable;
    }
}

// The header at base: the frame, and the coordinates the opcodes use (the extended header's
// source rectangle, else the frame) with the resolution; false when it is no version 2 picture.
bool read_header(Input& in, long long base, Rect16& space, double& dpi, Rect16* frame_out) {
    if (!in.seek(base)) return false;
    UInt16 size = 0, version_op = 0, version = 0;
    Rect16 frame;
    if (!in.u16(size) || !in.rect(frame) || !in.u16(version_op) || !in.u16(version)) return false;
    // Given out before the version test, so that read_PICT_size has a frame even when this returns
    // false.
    if (frame_out) *frame_out = frame;
    if (version_op != 0x0011 || version != 0x02FF) return false;
    space = frame;
    dpi = 72;
    const long long after_version = in.at();
    UInt16 header_op = 0;
    UInt8 h[24];
    if (in.u16(header_op) && header_op == 0x0C00 && in.read(h, sizeof h)) {
        if (SInt16(be16(h)) == -2) {
            const UInt32 hres = be32(h + 4);
            // The resolution is 16.16 fixed point: 0x012C0000 / 65536 is 300. A value below 1.0
            // leaves the 72 set above.
            if (hres >= 65536) dpi = double(hres) / 65536.0;
            space = {SInt16(be16(h + 12)), SInt16(be16(h + 14)), SInt16(be16(h + 16)),
                     SInt16(be16(h + 18))};
        }
        return true;
    }
    // Without the header opcode, the bytes just tried belong to the drawing, so the input goes
    // back for draw_opcodes to read them.
    return in.seek(after_version);
}

}  // namespace

canvas* open_PICT(std::istream& stream, const TKVStringUTF8& path, bool reverting, bool) {
    const long long length = input_length(stream);
    // An unknown length becomes 0, which makes the reads below fail and ends in the unreadable
    // alert.
    Input in(stream, length < 0 ? 0 : length);
    Offscreen o;
    double dpi = 72;
    // The file's 512 bytes of application data come first; a picture without them is taken too.
    if (!read_header(in, (long long)kHeaderZeros, o.frame, dpi, nullptr) &&
        !read_header(in, 0, o.frame, dpi, nullptr)) {
        format_alert(kPICTUnreadableAlert);
        return nullptr;
    }
    const long W = o.width(), H = o.height();
    if (W < 1 || H < 1 || W > kMaxPictureSide || H > kMaxPictureSide) {
        format_alert(kPICTUnreadableAlert);
        return nullptr;
    }
    // Before the offscreen is had: packed rows are the densest its pixels come.
    if (!input_can_hold(W, H, length, kPackBitsPixelsPerByte)) {
        format_alert(kFormatClaimsTooMuchAlert);
        return nullptr;
    }
    // No offscreen, no document: a white picture under the file's name would pass for it.
    if (!allocate(o.pixels, size_t(W) * size_t(H))) {
        format_alert(kFormatMemoryAlert);
        return nullptr;
    }
    std::fill(o.pixels.begin(), o.pixels.end(), 0x00FFFFFFu);
    if (draw_opcodes(in, o) != Drawn::Ok) {
        format_alert(kPICTUnreadableAlert);
        return nullptr;
    }
    // Alpha that is zero throughout means no channel, which matches save_PICT clearing it for a
    // canvas that has none. A word above 0x00FFFFFF must have a nonzero top byte.
    const bool has_alpha = std::any_of(o.pixels.begin(), o.pixels.end(),
                                       [](UInt32 p) { return p > 0x00FFFFFFu; });
    canvas* doc = new_read_document(short(H), short(W), path, reverting);
    if (!doc) return nullptr;
    user_mask* channel = nullptr;
    if (has_alpha) {
        channel = new_user_mask(doc, doc, nullptr);
        unsigned char name[kMaskNameLength + 2] = {0};
        if (channel) {
            const std::string text(channel->name.StrGet() ? channel->name.StrGet() : "");
            // The mask takes a Pascal string: the length goes in the first byte, cut to
            // kMaskNameLength, and the text follows it.
            name[0] = UInt8(std::min<size_t>(text.size(), kMaskNameLength));
            std::copy_n(text.begin(), name[0], name + 1);
        }
        // A document without its channel would lose the alpha unnoticed, so on failure the channel
        // and the document are both given up.
        if (!channel || !new_mask(doc, doc, kMaskCanvasChannel, name, channel)) {
            if (channel) dispose_user_mask(channel);
            discard_read_document(doc, reverting);
            format_alert(kFormatMemoryAlert);
            return nullptr;
        }
    }
    for (long y = 0; y < H; ++y) {
        UInt32* row = o.pixels.data() + size_t(y) * size_t(W);
        // The channel has to take its row first, because the next loop clears the alpha in place.
        if (channel) RIP_pb_put_mask(channel->pixels, short(y), 0, short(W), row, 3, false);
        for (long x = 0; x < W; ++x) row[x] &= 0x00FFFFFFu;
        RIP_pb_put(doc->pd, short(y), 0, short(W), row);
    }
    doc->resolution = float(dpi_to_dpu(dpi));
    doc->resolution_unit = 1;
    doc->selection_state = 0;
    doc->selection_rect = Rect{0, 0, 0, 0};
    return doc;
}

void read_PICT_size(std::istream& stream, short* height, short* width, bool* too_large) {
    if (too_large) *too_large = false;
    const long long length = input_length(stream);
    Input in(stream, length < 0 ? 0 : length);
    // The second attempt writes its frame to unused, so that frame keeps what was found at 512. If
    // neither place holds a version 2 picture, that frame gives the size, or zeros when the file
    // was too short for one.
    Rect16 space, frame, unused;
    double dpi = 72;
    // As the reader takes it: after the 512 bytes of application data, else from the start; a
    // version 1 picture, or one without the extended header, gives its frame.
    const bool version2 = read_header(in, (long long)kHeaderZeros, space, dpi, &frame) ||
                          read_header(in, 0, space, dpi, &unused);
    const Rect16& r = version2 ? space : frame;
    give_held_picture_size(r.height(), r.width(),
                           input_can_hold(r.width(), r.height(), length, kPackBitsPixelsPerByte),
                           height, width, too_large);
}
