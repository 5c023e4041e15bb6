/*
 * Copies rectangles of pixels between differently laid out images, and shrinks or converts single
 * rows. CopyPixelsRect clips both sections, picks a route from the modes and pixel strides, and
 * checks with reaches_within that both sides fit their buffers before a byte is written. RGB
 * sources, and CMYK into CMYK, go plane by plane through copy_planes; bitmap, grayscale and
 * indexed sources are decoded one pixel at a time into a Pixel and stored in one of three
 * destination shapes. The row functions after it are independent: they check no buffer sizes, so
 * the caller must supply rows long enough for count pixels. Nothing here keeps state between
 * calls.
 */
#include "plugins/host/PSPixelCopy.h"

#include <algorithm>
#include <cstring>

#include "core/KVErrors.h"

namespace {

// Kept apart from kKVErrGeneric so that a caller can tell 16-bit grayscale or indexed pixels
// headed for an interleaved destination from other refusals.
constexpr int32_t kNotSupported = int32_t(0x80010006u);
// Stands in for a colour table the source lacks, so lookups need no null test; its 256 entries
// cover every 8-bit index.
constexpr uint8_t kNoTable[256] = {};

// The number of entries of codes that count. The larger of whole bytes per pixel and planes wins,
// so 32 bits with 3 planes gives 4 positions; the upper limit of 16 is the size of the codes
// array.
int32_t positions(const sEntireImageInfo& i) {
    return std::clamp(std::max(i.bits_per_pixel / 8, i.planes), 1, 16);
}

// When a code appears twice the lowest position wins; -1 tells the caller that the image has no
// such plane.
int first_with(const sEntireImageInfo& i, int16_t code) {
    for (int p = 0; p < positions(i); ++p)
        if (i.codes[p] == code) return p;
    return -1;
}

// A section wholly outside the image comes back inverted rather than empty: top 120, bottom 130 in
// an image 100 high becomes 120 to 100. Callers must therefore test for negative sizes.
sSectionInfo clipped(const sSectionInfo& s, const sEntireImageInfo& i) {
    return {std::max(s.top, 0), std::max(s.left, 0), std::min(s.bottom, i.height),
            std::min(s.right, i.width)};
}

// Bitmap, grayscale and indexed pixels of fewer than 8 bits are packed into bytes.
bool packed(const sEntireImageInfo& i) {
    return i.mode >= 0 && i.mode <= 2 && i.bits_per_pixel > 0 && i.bits_per_pixel < 8;
}

// Whether rows x columns pixels from (top, left) stay inside the buffer, each pixel reaching
// at least pixel_bytes bytes (what an interleaved destination writes), rows not overlapping.
// Only a source reads pixels packed in bits.
bool reaches_within(const sEntireImageInfo& i, int32_t top, int32_t left, int32_t rows,
                    int32_t columns, int32_t pixel_bytes, bool source) {
    if (rows <= 0 || columns <= 0) return true;
    // Rejects negative strides and absurd depths first, so that the 64-bit sums below work on
    // bounded, non-negative terms.
    if (i.row_bytes < 0 || i.column_bytes < 0 || i.plane_bytes < 0 || i.planes < 0 ||
        i.planes > 16 || i.depth < 0 || i.depth > 16 || i.bits_per_pixel <= 0 ||
        i.bits_per_pixel > 128 || top < 0 || left < 0)
        return false;
    const int64_t last_row = int64_t(top) + rows - 1;
    int64_t row_reach = 0, plane_row_reach = 0;
    if (source && packed(i)) {
        // Packed rows are measured in bits and rounded up to whole bytes: 6 one-bit pixels from
        // left 3 end at bit 9, and (9 + 7) / 8 gives 2 bytes.
        row_reach = plane_row_reach = ((int64_t(left) + columns) * i.bits_per_pixel + 7) / 8;
    } else {
        if (i.column_bytes < 1) return false;
        // The distance from a pixel's first byte to just past its byte in the last plane. It is 4
        // for four interleaved bytes with plane_bytes 1, and 2001 for three stacked planes 1000
        // bytes apart.
        const int64_t planes_reach = int64_t(positions(i) - 1) * i.plane_bytes + 1;
        const int64_t pixel = std::max<int64_t>(planes_reach, pixel_bytes);
        // Two reaches are kept: this one is for a row within one plane, to compare with row_bytes,
        // while row_reach runs on to the last plane, to compare with the whole buffer.
        plane_row_reach = (int64_t(left) + columns - 1) * i.column_bytes + std::max(1, pixel_bytes);
        row_reach = (int64_t(left) + columns - 1) * i.column_bytes + pixel;
        // Planes stacked one after the other keep their rows apart plane by plane.
        if (int64_t(positions(i) - 1) * i.plane_bytes < i.row_bytes) plane_row_reach = row_reach;
    }
    // Row spacing matters only once a second row is involved; a reach that stays in row 0 may be
    // longer than row_bytes.
    if (last_row > 0 && plane_row_reach > i.row_bytes) return false;
    // Example: 10 rows of 100 one-byte columns, row_bytes 100, three planes 1000 apart. The last
    // row starts at 900, row_reach is 99 + 2001 = 2100, and the total is exactly 3000 bytes. With
    // data_bytes at 0 this last comparison is skipped, but the layout tests above still apply.
    const int64_t reach = last_row * i.row_bytes + row_reach;
    return i.data_bytes <= 0 || reach <= i.data_bytes;
}

// Plane copy by codes between 8-bit descriptions.
int32_t copy_planes(const sEntireImageInfo& src, const uint8_t* s0, sEntireImageInfo& dst,
                    uint8_t* d0, int32_t rows, int32_t columns, const sPlanesList& planes) {
    // The list's count comes from the caller, so it is capped at the 16 codes the array holds.
    const int count = std::min<int>(planes.count, 16);
    for (int n = 0; n < count; ++n) {
        const int16_t code = planes.codes[n];
        const int sp = first_with(src, code);
        int dp = first_with(dst, code);
        // A code the destination does not name goes to the position equal to its place in the
        // list: the second listed code lands in position 1. If the destination has no such
        // position the copy ends there with success, leaving the planes already copied in place.
        if (dp < 0) {
            if (n >= positions(dst)) return 0;
            dp = n;
        }
        const uint8_t fill = uint8_t(dst.fill);
        const int64_t sc = src.column_bytes, dc = dst.column_bytes;
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* d = d0 + int64_t(y) * dst.row_bytes + int64_t(dp) * dst.plane_bytes;
            // A plane the source does not have is still written, with the low byte of the
            // destination's fill value.
            if (sp < 0) {
                for (int32_t x = 0; x < columns; ++x, d += dc) *d = fill;
                continue;
            }
            const uint8_t* s = s0 + int64_t(y) * src.row_bytes + int64_t(sp) * src.plane_bytes;
            int32_t x = 0;
            // Eight pixels per turn, with the rest done singly below: 20 columns take two turns
            // and 4 single steps. Source and destination step by their own column_bytes, so planar
            // and interleaved layouts mix freely.
            for (; x + 8 <= columns; x += 8, s += 8 * sc, d += 8 * dc) {
                d[0] = s[0];
                d[dc] = s[sc];
                d[2 * dc] = s[2 * sc];
                d[3 * dc] = s[3 * sc];
                d[4 * dc] = s[4 * sc];
                d[5 * dc] = s[5 * sc];
                d[6 * dc] = s[6 * sc];
                d[7 * dc] = s[7 * sc];
            }
            for (; x < columns; ++x, s += sc, d += dc) *d = *s;
        }
    }
    return 0;
}

// What one source pixel of a grayscale, bitmap or indexed image gives.
struct Pixel {
    // second carries the other byte of a 16-bit pixel and stays 0 for smaller ones.
    uint8_t red, green, blue, second;
};

// The destination shape for decoded pixels: 3 or 4 bytes together, separate colour planes, or
// separate gray planes. It decides both which source depths are accepted and how a Pixel is
// stored.
enum class Into { kInterleaved, kPlanarRGB, kPlanarGray };

}  // namespace

// The two sections need not match in size: the copy covers the smaller height and width, with no
// scaling. The planes list matters only on the plane route; decoded sources ignore it and place
// their bytes by the destination's shape and codes.
int32_t CopyPixelsRect(const sEntireImageInfo& src, const sSectionInfo& from, sEntireImageInfo& dst,
                       const sSectionInfo& to, const sPlanesList& planes) {
    if (dst.mode != 1 && dst.mode != 3 && dst.mode != 4) return kKVErrGeneric;
    const sSectionInfo a = clipped(from, src), b = clipped(to, dst);
    const int32_t rows = std::min(a.bottom - a.top, b.bottom - b.top);
    const int32_t columns = std::min(a.right - a.left, b.right - b.left);
    // Negative sizes come from sections outside their image and are errors, while an empty overlap
    // below is a success that writes nothing.
    if (rows < 0 || columns < 0 || !src.data || !dst.data) return kKVErrGeneric;
    if (rows == 0 || columns == 0) return 0;

    // CMYK into anything but CMYK falls through to the decoding route, where no case accepts mode
    // 4, so it ends in kKVErrGeneric.
    if (src.mode == 3 || (src.mode == 4 && dst.mode == 4)) {
        if (src.depth != 8 || dst.depth != 8) return kKVErrGeneric;
        if (planes.count <= 0) return 0;
        if (!reaches_within(src, a.top, a.left, rows, columns, 1, false) ||
            !reaches_within(dst, b.top, b.left, rows, columns, 1, false))
            return kKVErrGeneric;
        return copy_planes(
            src, src.data + int64_t(a.top) * src.row_bytes + int64_t(a.left) * src.column_bytes,
            dst, dst.data + int64_t(b.top) * dst.row_bytes + int64_t(b.left) * dst.column_bytes,
            rows, columns, planes);
    }

    Into into;
    // The stride alone selects the interleaved shape, whatever the destination's mode; its codes
    // are then not consulted and the byte order is fixed.
    if (dst.column_bytes == 4 || dst.column_bytes == 3)
        into = Into::kInterleaved;
    else if (dst.column_bytes == 1 && dst.mode == 3)
        into = Into::kPlanarRGB;
    else if (dst.column_bytes == 1 && dst.mode == 1)
        into = Into::kPlanarGray;
    else
        return kKVErrGeneric;

    const int32_t bits = src.bits_per_pixel;
    const bool gray = src.mode == 1, indexed = src.mode == 2;
    // One-bit grayscale and indexed sources count as bitmaps, so they share the clear and set bit
    // rule below.
    const bool bitmap = src.mode == 0 || ((gray || indexed) && bits == 1);
    bool supported = false;
    switch (into) {
        case Into::kInterleaved:
            if ((gray || indexed) && bits == 16) return kNotSupported;
            supported = bitmap || ((gray || indexed) && (bits == 8 || bits == 4 || bits == 2));
            break;
        case Into::kPlanarRGB:
            supported = bitmap ||
                        (indexed && (bits == 16 || bits == 8 || bits == 4 || bits == 2)) ||
                        (gray && (bits == 8 || bits == 4 || bits == 2));
            break;
        case Into::kPlanarGray:
            // Indexed pixels of 1, 2 or 4 bits are refused for gray planes; grayscale is accepted
            // at all the depths listed here.
            supported = (bitmap && !indexed) || ((gray || indexed) && (bits == 16 || bits == 8)) ||
                        (gray && (bits == 4 || bits == 2));
            break;
    }
    if (!supported || src.mode < 0 || src.mode > 2) return kKVErrGeneric;
    // A bitmap is read as one bit per pixel whatever its description says. The adjusted copy makes
    // the reach check measure the same bits the loop will read.
    const int32_t source_bits = src.mode == 0 ? 1 : bits;
    sEntireImageInfo source = src;
    source.bits_per_pixel = source_bits;
    // Interleaved pixels are stored as 3 or 4 adjacent bytes regardless of plane_bytes, so the
    // check has to allow for that full width.
    const int32_t written = into == Into::kInterleaved ? dst.column_bytes : 1;
    if (!reaches_within(source, a.top, a.left, rows, columns, 1, true) ||
        !reaches_within(dst, b.top, b.left, rows, columns, written, false))
        return kKVErrGeneric;

    const uint8_t* red = src.red ? src.red : kNoTable;
    const uint8_t* green = src.green ? src.green : kNoTable;
    const uint8_t* blue = src.blue ? src.blue : kNoTable;
    // The bitmap rule: a clear bit takes entry 0, or entry 1's inverse when the two are equal.
    const uint8_t set_bit = red[1];
    // Only the red table is used. If entries 0 and 1 are both 0, set bits give 0 and clear bits
    // 255, so the two stay distinguishable; with entries 255 and 0 the table is followed as it
    // stands.
    const uint8_t clear_bit = red[0] == red[1] ? uint8_t(~red[1]) : red[0];
    // One-bit indexed pixels get their true table colours only in separate RGB planes; interleaved
    // destinations receive the gray from the bitmap rule.
    const bool entries = indexed && source_bits == 1 && into == Into::kPlanarRGB;
    // Stretches small gray values over the full byte: 15 * 17 and 3 * 85 both give 255.
    const int scale = source_bits == 4 ? 17 : source_bits == 2 ? 85 : 1;

    // Destination planes by code.
    int p_red = -1, p_green = -1, p_blue = -1, p_second = -1;
    // Positions left at -1 are skipped when storing, so a destination may lack any of these
    // planes.
    if (into == Into::kPlanarRGB) {
        p_red = first_with(dst, kPlaneRed);
        p_green = first_with(dst, kPlaneGreen);
        p_blue = first_with(dst, kPlaneBlue);
        p_second = first_with(dst, kPlaneTransparency);
    } else if (into == Into::kPlanarGray) {
        // In a gray destination code 0 names the gray plane and code 1 the plane for the second
        // byte, not red and green.
        p_red = first_with(dst, 0);
        p_second = first_with(dst, 1);
    }
    const bool has_second = source_bits == 16;

    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = src.data + int64_t(a.top + y) * src.row_bytes;
        uint8_t* d =
            dst.data + int64_t(b.top + y) * dst.row_bytes + int64_t(b.left) * dst.column_bytes;
        for (int32_t x = 0; x < columns; ++x, d += dst.column_bytes) {
            uint32_t value;
            uint8_t second = 0;
            if (source_bits < 8) {
                // Pixels are packed from the high bit down. With 2 bits per pixel, column 5 starts
                // at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, then masked with 3.
                const int64_t bit = (int64_t(a.left) + x) * source_bits;
                value = uint32_t(s[bit >> 3] >> (8 - source_bits - int(bit & 7))) &
                        ((1u << source_bits) - 1);
            } else {
                const uint8_t* p = s + (int64_t(a.left) + x) * src.column_bytes;
                value = p[0];
                // The two bytes of a 16-bit pixel are separate 8-bit values here: the first is the
                // gray or index, the second sits plane_bytes further on.
                if (has_second) second = p[src.plane_bytes];
            }
            Pixel px;
            if (entries) {
                px = {red[value], green[value], blue[value], 0};
            } else if (bitmap) {
                const uint8_t v = value ? set_bit : clear_bit;
                px = {v, v, v, 0};
            } else if (indexed) {
                px = {red[value], green[value], blue[value], second};
            } else {
                const uint8_t g = uint8_t(value * scale);
                px = {g, g, g, second};
            }
            switch (into) {
                case Into::kInterleaved:
                    if (dst.column_bytes == 4) {
                        // The leading transparency byte is always cleared, which matches the host
                        // strips' order of transparency, red, green, blue.
                        d[0] = 0;
                        d[1] = px.red;
                        d[2] = px.green;
                        d[3] = px.blue;
                    } else {
                        d[0] = px.red;
                        d[1] = px.green;
                        d[2] = px.blue;
                    }
                    break;
                case Into::kPlanarRGB:
                case Into::kPlanarGray:
                    if (p_red >= 0) d[int64_t(p_red) * dst.plane_bytes] = px.red;
                    if (p_green >= 0) d[int64_t(p_green) * dst.plane_bytes] = px.green;
                    if (p_blue >= 0) d[int64_t(p_blue) * dst.plane_bytes] = px.blue;
                    // For sources below 16 bits the second plane is not touched, so what it held
                    // before remains.
                    if (has_second && p_second >= 0)
                        d[int64_t(p_second) * dst.plane_bytes] = px.second;
                    break;
            }
        }
    }
    return 0;
}

// Measures from the top left corner and counts packed pixels in bits, as for a source. With
// data_bytes at 0 only the layout is tested, not the size.
bool PSImageFitsItsBuffer(const sEntireImageInfo& image, int32_t rows, int32_t columns) {
    return reaches_within(image, 0, 0, rows, columns, 1, true);
}

// Judges the source's mode, planes and depths alone; it looks at neither buffer, sections nor
// destination, so CopyPixelsRect can still refuse an image accepted here.
int32_t CopyPixelsFromRectToRect_CanHandleThisSrcImage(const sEntireImageInfo& i) {
    const int32_t bits = i.bits_per_pixel;
    bool ok = false;
    switch (i.mode) {
        case 0:
            ok = i.planes == 1 && bits == 1;
            break;
        case 1:
            ok = (i.planes == 1 && (bits == 2 || bits == 4) && bits == i.depth) ||
                 (i.planes == 1 && bits >= 8) || (i.planes >= 2 && bits >= 8);
            break;
        case 2:
            ok = (i.planes == 1 && (bits == 2 || bits == 4 || bits == 8) && bits == i.depth) ||
                 (i.planes == 2 && bits == 16);
            break;
        case 3:
            ok = i.planes >= 3 && bits >= 24 && i.depth == 8;
            break;
        case 4:
            ok = i.planes >= 4 && bits >= 32 && i.depth == 8;
            break;
        default:
            break;
    }
    return ok ? 0 : kKVErrGeneric;
}

namespace {
// Each output pixel is the average of n neighbouring pixels, n being the whole part of rate,
// computed per byte. At rate 2.5, n is 2 and the outputs start at pixels 0, 2 and 5, so pixel 4 is
// passed over.
template <int Bytes>
void scale_down(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                float rate) {
    const int32_t n = std::max(1, int32_t(rate));
    // A row narrower than one averaging group leaves the destination unwritten.
    if (width < n) return;
    float position = 0;
    for (int32_t o = 0; o < count; ++o, position += rate) {
        // Holding the start at width - n keeps the last groups inside the row; outputs past that
        // point repeat the final group.
        const int32_t first = std::min(int32_t(position), width - n);
        for (int b = 0; b < Bytes; ++b) {
            uint32_t sum = 0;
            for (int32_t k = 0; k < n; ++k) sum += source[int64_t(first + k) * Bytes + b];
            destination[int64_t(o) * Bytes + b] = uint8_t(sum / uint32_t(n));
        }
    }
}
}  // namespace

void ScaleDown_Gray_Row(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                        float rate) {
    scale_down<1>(width, count, source, destination, rate);
}
void ScaleDown_RGB_Row(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                       float rate) {
    scale_down<3>(width, count, source, destination, rate);
}
void ScaleDown_ARGB_Row(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                        float rate) {
    scale_down<4>(width, count, source, destination, rate);
}

// Columns are averaged but rows are merely picked: at rate 2, output rows 0, 1, 2 come from source
// rows 0, 2, 4. The result keeps the old row_bytes, and width and height in the description are
// left unchanged for the caller to handle.
void DownsampleImageInPlace(sEntireImageInfo& image, int32_t rows, int32_t columns, float rate) {
    // A rate below 1 would make the picked row fall behind the output row, reading rows already
    // overwritten.
    if (!image.data || rate < 1 || columns <= 0 || columns > image.width) return;
    void (*reduce)(int32_t, int32_t, const uint8_t*, uint8_t*, float) =
        image.column_bytes == 4   ? ScaleDown_ARGB_Row
        : image.column_bytes == 3 ? ScaleDown_RGB_Row
        : image.column_bytes == 1 ? ScaleDown_Gray_Row
                                  : nullptr;
    if (!reduce) return;
    float s = 0;
    for (int32_t i = 0; i < rows && s < float(image.height); ++i, s += rate) {
        const int32_t from = int32_t(s);
        // Output row i never passes source row floor(s) >= i, so rows not yet read stay.
        reduce(image.width, columns, image.data + int64_t(from) * image.row_bytes,
               image.data + int64_t(i) * image.row_bytes, rate);
    }
}

void ConvertRow_32Bit_ReverseByteOrder(int32_t count, const uint8_t* s, uint8_t* d) {
    for (int32_t i = 0; i < count; ++i, s += 4, d += 4) {
        // All four bytes are read before any is written, so source and destination may be the same
        // row.
        const uint8_t p[4] = {s[0], s[1], s[2], s[3]};
        d[0] = p[3];
        d[1] = p[2];
        d[2] = p[1];
        d[3] = p[0];
    }
}
// Reversing blue, green, red, transparency yields the host order directly.
void ConvertRow_32BitBGRA_To_32Bit(int32_t count, const uint8_t* s, uint8_t* d) {
    ConvertRow_32Bit_ReverseByteOrder(count, s, d);
}
void ConvertRow_32BitARGB_To_32BitRGBA(int32_t count, const uint8_t* s, uint8_t* d) {
    for (int32_t i = 0; i < count; ++i, s += 4, d += 4) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        v = v << 8 | v >> 24;
        std::memcpy(d, &v, 4);
    }
}
// Output pixels are shorter than input ones, so running forward works in place: pixel i is written
// at 3 * i, never beyond its own source at 4 * i.
void ConvertRow_32BitARGB_To_24BitRGB(int32_t count, const uint8_t* s, uint8_t* d) {
    for (int32_t i = 0; i < count; ++i, s += 4, d += 3) {
        const uint8_t r = s[1], g = s[2], b = s[3];
        d[0] = r;
        d[1] = g;
        d[2] = b;
    }
}
// Keeps the order of the first three bytes and drops the fourth.
void ConvertRow_32BitBGRA_To_24BitBGR(int32_t count, const uint8_t* s, uint8_t* d) {
    for (int32_t i = 0; i < count; ++i, s += 4, d += 3) {
        const uint8_t b = s[0], g = s[1], r = s[2];
        d[0] = b;
        d[1] = g;
        d[2] = r;
    }
}
void ConvertRow_24BitRGB_To_32Bit0RGB(int32_t count, const uint8_t* s, uint8_t* d) {
    // Runs from the row's end so the row can grow in place: pixel i writes bytes from 4 * i on,
    // while the pixels still to be read end before 3 * i. Going forward would overwrite unread
    // pixels.
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t r = s[3 * i], g = s[3 * i + 1], b = s[3 * i + 2];
        uint8_t* p = d + int64_t(i) * 4;
        p[0] = 0;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
}
// Swaps to red, green, blue while widening; it also runs backwards for use in place.
void ConvertRow_24BitBGR_To_32Bit(int32_t count, const uint8_t* s, uint8_t* d) {
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t b = s[3 * i], g = s[3 * i + 1], r = s[3 * i + 2];
        uint8_t* p = d + int64_t(i) * 4;
        p[0] = 0;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
}

namespace {
// Spreads 0 to 31 over 0 to 255: 31 gives 248 + 7 = 255, and 16 gives 128 + 4 = 132.
uint8_t widen5(uint32_t c) { return uint8_t(c * 8 + c / 4); }
// 1-5-5-5 words to A, R, G, B (four bytes) or B, G, R (three), from the row's end.
void from_1555(int32_t count, const uint8_t* s, uint8_t* d, bool little, bool bgr) {
    for (int32_t i = count - 1; i >= 0; --i) {
        // The word is put together from bytes, so the result does not depend on the machine's own
        // byte order.
        const uint8_t lo = little ? s[2 * i] : s[2 * i + 1];
        const uint8_t hi = little ? s[2 * i + 1] : s[2 * i];
        const uint32_t v = uint32_t(hi) << 8 | lo;
        const uint8_t a = (v & 0x8000) ? 255 : 0;
        // Shifts bind tighter than the mask, so each colour is five bits: 0x7C00 gives red 255,
        // green 0 and blue 0, with a transparency byte of 0 because the top bit is clear.
        const uint8_t r = widen5(v >> 10 & 31), g = widen5(v >> 5 & 31), b = widen5(v & 31);
        if (bgr) {
            uint8_t* p = d + int64_t(i) * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        } else {
            uint8_t* p = d + int64_t(i) * 4;
            p[0] = a;
            p[1] = r;
            p[2] = g;
            p[3] = b;
        }
    }
}
}  // namespace

// PC words have their low byte first; ConvertRow_16Bit_To_32Bit takes the high byte first.
void ConvertRow_16BitPC_To_32Bit(int32_t count, const uint8_t* s, uint8_t* d) {
    from_1555(count, s, d, true, false);
}
void ConvertRow_16Bit_To_32Bit(int32_t count, const uint8_t* s, uint8_t* d) {
    from_1555(count, s, d, false, false);
}
void ConvertRow_16BitPC_To_24BitBGR(int32_t count, const uint8_t* s, uint8_t* d) {
    from_1555(count, s, d, true, true);
}
void ConvertRow_8BitGray_To_32Bit(int32_t count, const uint8_t* s, uint8_t* d) {
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t g = s[i];
        uint8_t* p = d + int64_t(i) * 4;
        p[0] = 0;
        p[1] = p[2] = p[3] = g;
    }
}

namespace {
// entry is the distance between table entries, 3 or 4 bytes. Indexes are not checked, so the table
// must reach the highest index in the row. The indexes may share the destination's memory, but the
// table must not, since it is read throughout.
void from_bgr_table(int32_t count, const uint8_t* table, int entry, const uint8_t* indexes,
                    uint8_t* d) {
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t* e = table + int64_t(indexes[i]) * entry;
        const uint8_t b = e[0], g = e[1], r = e[2];
        uint8_t* p = d + int64_t(i) * 4;
        p[0] = 0;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
}
}  // namespace

void ConvertRow_8BitIndicesIntoBGRColorTable_To_32Bit(int32_t count, const uint8_t* table,
                                                      const uint8_t* indexes, uint8_t* d) {
    from_bgr_table(count, table, 3, indexes, d);
}
// The fourth byte of each table entry is skipped, not copied into the transparency byte.
void ConvertRow_8BitIndicesIntoBGRXColorTable_To_32Bit(int32_t count, const uint8_t* table,
                                                       const uint8_t* indexes, uint8_t* d) {
    from_bgr_table(count, table, 4, indexes, d);
}
void SpreadRow_2PixelsPerByte_To_1PixelPerByte(int32_t count, const uint8_t* s, uint8_t* d) {
    // The high half of a byte is the left pixel: 0xA3 gives 10, then 3. An odd count uses just the
    // high half of the last byte. Backward order lets the row expand in place.
    for (int32_t i = count - 1; i >= 0; --i) d[i] = uint8_t(s[i / 2] >> (i % 2 ? 0 : 4) & 15);
}
void SpreadRow_8PixelsPerByte_To_1PixelPerByte(int32_t count, const uint8_t* s, uint8_t* d) {
    // The highest bit is the leftmost pixel, so 0xA0 gives 1, 0, 1 and then zeros. The results are
    // 0 or 1, ready to serve as table indexes.
    for (int32_t i = count - 1; i >= 0; --i) d[i] = uint8_t(s[i / 8] >> (7 - i % 8) & 1);
}
