#include "platform/qd/PNGImages.h"

#include <png.h>

bool ReadPNGImage(const std::string& path, PNGImage* out, int maxSide) {
    if (!out) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_ARGB;
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(maxSide) ||
        image.height > png_uint_32(maxSide)) {
        png_image_free(&image);
        return false;
    }
    std::vector<png_byte> argb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.resize(size_t(out->width) * size_t(out->height));
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = (UInt32(argb[4 * i]) << 24) | (UInt32(argb[4 * i + 1]) << 16) |
                         (UInt32(argb[4 * i + 2]) << 8) | argb[4 * i + 3];
    png_image_free(&image);
    return true;
}
