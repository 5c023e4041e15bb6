/*
 * Saves and loads ScreenPixels as 8-bit RGB PNG files through libpng's simplified interface, one
 * 0xRRGGBB value a pixel.
 */
#include <png.h>

#include "platform/testing/ScreenTesting.h"

bool WritePixelsPNG(const ScreenPixels& p, const std::string& path) {
    // The product is taken in size_t, so large sizes do not overflow int. Surplus pixels are
    // ignored.
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() < size_t(p.width) * size_t(p.height))
        return false;
    std::vector<png_byte> rgb(size_t(p.width) * size_t(p.height) * 3);
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
        // The casts keep the low byte: 0x123456 is stored as 0x12, 0x34, 0x56, and the bits above
        // 24 are lost.
        rgb[3 * i] = png_byte(p.pixels[i] >> 16);
        rgb[3 * i + 1] = png_byte(p.pixels[i] >> 8);
        rgb[3 * i + 2] = png_byte(p.pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool ReadPixelsPNG(const std::string& path, ScreenPixels* out) {
    if (!out) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read and before PNG_IMAGE_SIZE, which depends on it. libpng converts
    // other formats to this one.
    image.format = PNG_FORMAT_RGB;
    // A picture too large for one allocation is refused rather than trusted.
    if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767) {
        png_image_free(&image);
        return false;
    }
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Reached after a complete decode, so a failed read leaves the caller's picture as it was.
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.resize(size_t(out->width) * size_t(out->height));
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = (UInt32(rgb[3 * i]) << 16) | (UInt32(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    png_image_free(&image);
    return true;
}
