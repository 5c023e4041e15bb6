#include "platform/qd/PNGImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "platform/files/Files.h"

namespace {

[[noreturn]] void JumpOut(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Silent(png_structp, png_const_charp) {}

// Deflate never packs more than this many bytes into one: a header claiming more rows than the
// file's size could hold at that rate is a lie told before any pixel memory is taken.
constexpr double kMostDeflateRatio = 1032.0;

constexpr size_t kReadPieceBytes = 64 * 1024;

// Everything libpng holds for one read, released on every way out.
struct Reader {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

}  // namespace

namespace {

// The bytes of a PNG held in memory, handed to libpng as it reads; reading past them is damage.
struct MemorySource {
    const UInt8* data;
    size_t size, at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* m = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (!m || n > m->size - m->at) png_error(png, "short");
    std::memcpy(out, m->data + m->at, n);
    m->at += n;
}

// The read once the reader's input is set and the signature checked: the claimed size is
// refused before any pixel memory is taken, then the rows are handed over.
PNGReadResult ReadRows(Reader& r, double input_size, int maxSide, long long maxPixels,
                       const std::function<bool(int, int)>& begin,
                       const std::function<void(int, const UInt32*)>& row) {
    // Declared before the jump point, so that a jump back finds them as they were.
    std::vector<png_byte> rgba, whole;
    std::vector<UInt32> argb;
    if (setjmp(png_jmpbuf(r.png))) return PNGReadResult::Damaged;
    png_set_sig_bytes(r.png, 8);
    png_set_chunk_malloc_max(r.png, 8L << 20);
    // Every chunk's CRC is checked, the image data's too, so damage to the packed data is
    // refused; the inflated data's own check sum adds nothing to that but its time, about half
    // of the inflating.
    png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (width == 0 || height == 0) return PNGReadResult::Damaged;
    if (maxSide <= 0 || width > png_uint_32(maxSide) || height > png_uint_32(maxSide))
        return PNGReadResult::TooLarge;
    if (maxPixels > 0 && (unsigned long long)width * height > (unsigned long long)maxPixels)
        return PNGReadResult::TooLarge;
    const double packed_row = 1.0 + (double(width) * png_get_bit_depth(r.png, r.info) *
                                         png_get_channels(r.png, r.info) + 7) / 8;
    if (input_size * kMostDeflateRatio < packed_row * double(height))
        return PNGReadResult::Damaged;

    const int type = png_get_color_type(r.png, r.info);
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(width) * 4) return PNGReadResult::Damaged;
    if (!begin(int(width), int(height))) return PNGReadResult::Damaged;
    rgba.resize(size_t(width) * 4);
    argb.resize(width);
    auto hand_over = [&](png_uint_32 y, const png_byte* from) {
        for (png_uint_32 x = 0; x < width; ++x, from += 4)
            argb[x] = (UInt32(from[3]) << 24) | (UInt32(from[0]) << 16) | (UInt32(from[1]) << 8) | from[2];
        row(int(y), argb.data());
    };
    if (passes == 1) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(r.png, rgba.data(), nullptr);
            hand_over(y, rgba.data());
        }
    } else {
        // An interlaced picture's passes each add to every row: it is put together whole first.
        whole.resize(size_t(width) * 4 * height);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(r.png, whole.data() + size_t(y) * width * 4, nullptr);
        for (png_uint_32 y = 0; y < height; ++y) hand_over(y, whole.data() + size_t(y) * width * 4);
    }
    png_read_end(r.png, nullptr);
    return PNGReadResult::Read;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<UInt8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

}  // namespace

PNGReadResult ReadPNGRows(const std::string& path, int maxSide,
                          const std::function<bool(int, int)>& begin,
                          const std::function<void(int, const UInt32*)>& row) {
    Reader r;
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return PNGReadResult::CannotOpen;
    struct stat st;
    if (fstat(fd, &st) != 0 || !(r.file = fdopen(fd, "rb"))) {
        close(fd);
        return PNGReadResult::CannotOpen;
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return PNGReadResult::Damaged;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Silent);
    if (!r.png) return PNGReadResult::Damaged;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return PNGReadResult::Damaged;
    png_init_io(r.png, r.file);
    // The pixels are read in pieces of this size: libpng's own took a read call every 8 KB.
    png_set_compression_buffer_size(r.png, kReadPieceBytes);
    return ReadRows(r, double(st.st_size), maxSide, 0, begin, row);
}

PNGReadResult ReadPNGRowsFromMemory(const UInt8* data, size_t size, int maxSide,
                                    long long maxPixels,
                                    const std::function<bool(int, int)>& begin,
                                    const std::function<void(int, const UInt32*)>& row) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return PNGReadResult::Damaged;
    Reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Silent);
    if (!r.png) return PNGReadResult::Damaged;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return PNGReadResult::Damaged;
    MemorySource source{data, size, 8};
    png_set_read_fn(r.png, &source, ReadFromMemory);
    return ReadRows(r, double(size), maxSide, maxPixels, begin, row);
}

bool EncodePNG(int width, int height, bool alpha,
               const std::function<void(int y, UInt32* pixels)>& row, std::vector<UInt8>& out) {
    out.clear();
    if (width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Silent);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Declared before the jump point, so that a jump back finds them as they were.
    std::vector<UInt32> argb;
    std::vector<png_byte> bytes;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        argb.resize(size_t(width));
        bytes.resize(size_t(width) * (alpha ? 4 : 3));
        png_set_write_fn(png, &out, AppendToVector, NoFlush);
        // Speed before size: the clipboard's picture is read once, soon after it is made.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                     alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            row(y, argb.data());
            png_byte* to = bytes.data();
            for (int x = 0; x < width; ++x) {
                const UInt32 v = argb[size_t(x)];
                *to++ = png_byte(v >> 16);
                *to++ = png_byte(v >> 8);
                *to++ = png_byte(v);
                if (alpha) *to++ = png_byte(v >> 24);
            }
            png_write_row(png, bytes.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) out.clear();
    return ok;
}

bool ReadPNGImage(const std::string& path, PNGImage* out, int maxSide) {
    if (!out) return false;
    PNGImage image;
    const PNGReadResult result = ReadPNGRows(
        path, maxSide,
        [&](int width, int height) {
            image.width = width;
            image.height = height;
            image.pixels.reserve(size_t(width) * size_t(height));
            return true;
        },
        [&](int, const UInt32* pixels) { image.pixels.insert(image.pixels.end(), pixels, pixels + image.width); });
    if (result != PNGReadResult::Read) return false;
    *out = std::move(image);
    return true;
}
