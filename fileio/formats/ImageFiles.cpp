/*
 * Recognises a picture by its leading bytes, then decodes it into opaque 32-bit rows or encodes
 * such pixels to a file. Reading is built on one row-streaming function: it picks the decoder,
 * evens out the differences between the two libraries, and turns their results into one set of
 * codes. The whole-picture reader merely collects those rows. Writing goes to a temporary path
 * first, and the result takes the place of the target only once the encoder has succeeded.
 */
#include "fileio/formats/ImageFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "fileio/formats/JPEGMaps.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/qd/PNGImages.h"

#include <png.h>

ImageFileFormat image_file_format(const std::string& path) {
    unsigned char head[8] = {};
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ImageFileFormat::Unknown;
    ssize_t n;
    // A signal can interrupt the read before any byte arrives; only that failure is retried.
    do n = ::read(fd, head, sizeof head);
    while (n < 0 && errno == EINTR);
    close(fd);
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG needs its full eight-byte signature, so a shorter file cannot match; JPEG is settled by
    // three bytes.
    if (n == 8 && std::memcmp(head, kPNG, 8) == 0) return ImageFileFormat::PNG;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageFileFormat::JPEG;
    return ImageFileFormat::Unknown;
}

namespace {

// Blends each channel with white by its alpha, adding 127 so the division rounds to nearest. Black
// at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127, hence 0xFF7F7F7F.
UInt32 over_white(UInt32 argb) {
    const UInt32 a = argb >> 24;
    if (a == 0xFF) return argb;
    auto mix = [a](UInt32 c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix((argb >> 16) & 0xFF) << 16 | mix((argb >> 8) & 0xFF) << 8 |
           mix(argb & 0xFF);
}

}  // namespace

short read_image_rows(const std::string& path, short maxSide,
                      const std::function<bool(short width, short height)>& begin,
                      const std::function<void(short y, const UInt32* pixels)>& row) {
    // Only a regular file is read: a FIFO or device named like a picture must not hold the program.
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The format test answers Unknown for a file it cannot open too, so this separate opening is
    // what tells the two results apart.
    if (fd < 0) return kImageCannotOpen;
    close(fd);
    std::vector<UInt32> line;
    switch (image_file_format(path)) {
        case ImageFileFormat::JPEG: {
            const short r = jDecompressRows(
                path, maxSide, maxSide,
                [&](short height, short width) {
                    // The JPEG reader passes height first, while begin takes width first. The row
                    // buffer gets its size here, and its length then serves as the width for every
                    // row.
                    line.resize(size_t(width));
                    return begin(width, height);
                },
                [&](short y, const UInt32* in) {
                    // JPEG rows arrive with a zero top byte, which is set to make them opaque.
                    for (size_t x = 0; x < line.size(); ++x) line[x] = in[x] | 0xFF000000u;
                    row(y, line.data());
                });
            if (r == kJPEGTooLargeErr) return kImageTooLarge;
            if (r == kJPEGFileErr) return kImageCannotOpen;
            // A false from begin comes back as a codec error, so it ends up as damaged too.
            return r == kJPEGNoErr ? kImageReadNoErr : kImageDamaged;
        }
        case ImageFileFormat::PNG: {
            const PNGReadResult r = ReadPNGRows(
                path, maxSide,
                [&](int width, int height) {
                    line.resize(size_t(width));
                    return begin(short(width), short(height));
                },
                [&](int y, const UInt32* in) {
                    for (size_t x = 0; x < line.size(); ++x) line[x] = over_white(in[x]);
                    row(short(y), line.data());
                });
            switch (r) {
                case PNGReadResult::Read: return kImageReadNoErr;
                case PNGReadResult::CannotOpen: return kImageCannotOpen;
                case PNGReadResult::TooLarge: return kImageTooLarge;
                default: return kImageDamaged;
            }
        }
        default:
            return kImageUnknownFormat;
    }
}

short read_image_file(const std::string& path, short maxSide, short& width, short& height,
                      std::vector<UInt32>& pixels) {
    // Rows gather in a local vector, and the caller's size and pixels change only after a complete
    // read.
    std::vector<UInt32> out;
    short w = 0, h = 0;
    const short r = read_image_rows(
        path, maxSide,
        [&](short columns, short rows) {
            w = columns;
            h = rows;
            out.reserve(size_t(w) * size_t(h));
            return true;
        },
        [&](short, const UInt32* in) { out.insert(out.end(), in, in + w); });
    if (r != kImageReadNoErr) return r;
    width = w;
    height = h;
    pixels = std::move(out);
    return kImageReadNoErr;
}

namespace {

// RGB rows through libpng's own writer, with the resolution as its physical-pixel chunk (pixels
// per metre) when there is one.
bool write_png(const std::string& path, short width, short height, const std::vector<UInt32>& pixels,
               double dpi) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(width) * 3);
    // Volatile because it changes after setjmp: without that its value would be indeterminate
    // after a longjmp.
    volatile bool ok = false;
    // A libpng error jumps back here with a nonzero value, skipping the block and leaving ok
    // false. The row buffer is built before this point, so no jump passes over its construction.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The upper bound keeps the converted value within the chunk's integer range. 72 per inch
        // becomes 2834.6 per metre, stored as 2835.
        if (dpi > 0 && dpi < 1e6) {
            const auto per_metre = png_uint_32(dpi / 0.0254 + 0.5);
            png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
        }
        png_write_info(png, info);
        for (short y = 0; y < height; ++y) {
            const UInt32* from = pixels.data() + size_t(y) * size_t(width);
            for (short x = 0; x < width; ++x) {
                row[3 * size_t(x)] = png_byte(from[x] >> 16);
                row[3 * size_t(x) + 1] = png_byte(from[x] >> 8);
                row[3 * size_t(x) + 2] = png_byte(from[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The file is closed whether or not encoding worked, and a failed close counts as failure
    // because buffered bytes may be written only then.
    return std::fclose(out) == 0 && ok;
}

}  // namespace

short write_image_file(const std::string& path, ImageFileFormat format, short width, short height,
                       const std::vector<UInt32>& pixels, double resolution) {
    // Checked before the replacement begins, since the encoders read width * height pixels without
    // knowing the vector's length.
    if (width < 1 || height < 1 || pixels.size() < size_t(width) * size_t(height))
        return kImageCannotWrite;
    if (format != ImageFileFormat::JPEG && format != ImageFileFormat::PNG) return kImageUnknownFormat;
    FSFileReplacement file(path);
    if (file.Begin() != noErr) return kImageCannotWrite;
    const bool written = format == ImageFileFormat::JPEG
                             ? jCompressPixMap(file.TemporaryPath(), width, height, pixels.data()) == kJPEGNoErr
                             : write_png(file.TemporaryPath(), width, height, pixels, resolution);
    // Commit runs only when encoding succeeded, so a partial picture never replaces the existing
    // file.
    if (!written || file.Commit() != noErr) return kImageCannotWrite;
    return kImageReadNoErr;
}
