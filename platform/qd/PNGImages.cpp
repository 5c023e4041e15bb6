#include "platform/qd/PNGImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "platform/files/Files.h"

namespace {

[[noreturn]] void JumpOut(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Silent(png_structp, png_const_charp) {}

// Deflate never packs more than this many bytes into one: a header claiming more rows than the
// file's size could hold at that rate is a lie told before any pixel memory is taken.
constexpr double kMostDeflateRatio = 1032.0;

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
    // Declared before the jump point, so that a jump back finds them as they were.
    std::vector<png_byte> rgba, whole;
    std::vector<UInt32> argb;
    if (setjmp(png_jmpbuf(r.png))) return PNGReadResult::Damaged;
    png_init_io(r.png, r.file);
    png_set_sig_bytes(r.png, 8);
    png_set_chunk_malloc_max(r.png, 8L << 20);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (width == 0 || height == 0) return PNGReadResult::Damaged;
    if (maxSide <= 0 || width > png_uint_32(maxSide) || height > png_uint_32(maxSide))
        return PNGReadResult::TooLarge;
    const double packed_row = 1.0 + (double(width) * png_get_bit_depth(r.png, r.info) *
                                         png_get_channels(r.png, r.info) + 7) / 8;
    if (double(st.st_size) * kMostDeflateRatio < packed_row * double(height))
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
