#include "fileio/formats/ImageFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "fileio/formats/JPEGMaps.h"
#include "platform/files/FileReplacement.h"
#include "platform/qd/PNGImages.h"

#include <png.h>

ImageFileFormat image_file_format(const std::string& path) {
    unsigned char head[8] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ImageFileFormat::Unknown;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n == 8 && std::memcmp(head, kPNG, 8) == 0) return ImageFileFormat::PNG;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageFileFormat::JPEG;
    return ImageFileFormat::Unknown;
}

namespace {

UInt32 over_white(UInt32 argb) {
    const UInt32 a = argb >> 24;
    if (a == 0xFF) return argb;
    auto mix = [a](UInt32 c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix((argb >> 16) & 0xFF) << 16 | mix((argb >> 8) & 0xFF) << 8 |
           mix(argb & 0xFF);
}

}  // namespace

short read_image_file(const std::string& path, short maxSide, short& width, short& height,
                      std::vector<UInt32>& pixels) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return kImageCannotOpen;
    std::fclose(f);
    switch (image_file_format(path)) {
        case ImageFileFormat::JPEG: {
            const short r = jDecompressPixMap(path, height, width, pixels, false, maxSide, maxSide);
            if (r == kJPEGTooLargeErr) return kImageTooLarge;
            if (r == kJPEGFileErr) return kImageCannotOpen;
            if (r != kJPEGNoErr || width < 1 || height < 1) return kImageDamaged;
            for (UInt32& p : pixels) p |= 0xFF000000u;
            return kImageReadNoErr;
        }
        case ImageFileFormat::PNG: {
            PNGImage image;
            // Read with room for one more pixel, so that too large and damaged are told apart.
            if (!ReadPNGImage(path, &image, maxSide + 1)) return kImageDamaged;
            if (image.width > maxSide || image.height > maxSide) return kImageTooLarge;
            if (image.width < 1 || image.height < 1) return kImageDamaged;
            width = short(image.width);
            height = short(image.height);
            pixels = std::move(image.pixels);
            for (UInt32& p : pixels) p = over_white(p);
            return kImageReadNoErr;
        }
        default:
            return kImageUnknownFormat;
    }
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
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
    return std::fclose(out) == 0 && ok;
}

}  // namespace

short write_image_file(const std::string& path, ImageFileFormat format, short width, short height,
                       const std::vector<UInt32>& pixels, double resolution) {
    if (width < 1 || height < 1 || pixels.size() < size_t(width) * size_t(height))
        return kImageCannotWrite;
    if (format != ImageFileFormat::JPEG && format != ImageFileFormat::PNG) return kImageUnknownFormat;
    FSFileReplacement file(path);
    if (file.Begin() != noErr) return kImageCannotWrite;
    const bool written = format == ImageFileFormat::JPEG
                             ? jCompressPixMap(file.TemporaryPath(), width, height, pixels.data()) == kJPEGNoErr
                             : write_png(file.TemporaryPath(), width, height, pixels, resolution);
    if (!written || file.Commit() != noErr) return kImageCannotWrite;
    return kImageReadNoErr;
}
