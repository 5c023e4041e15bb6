/*
 * Converts between 0x00RRGGBB pixels and PNG files, writing through libpng's simplified API and
 * reading through ReadPNGImage.
 */
#include <png.h>

#include "platform/qd/PNGImages.h"
#include "tests/support/platform/ScreenTesting.h"

bool WritePixelsPNG(const ScreenPixels& p, const std::string& path) {
    // A pixel vector longer than the size needs is accepted, and the rest of it is not written.
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() < size_t(p.width) * size_t(p.height))
        return false;
    std::vector<png_byte> rgb(size_t(p.width) * size_t(p.height) * 3);
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
        // 0x00336699 becomes the bytes 0x33, 0x66, 0x99.
        rgb[3 * i] = png_byte(p.pixels[i] >> 16);
        rgb[3 * i + 1] = png_byte(p.pixels[i] >> 8);
        rgb[3 * i + 2] = png_byte(p.pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without gaps.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool ReadPixelsPNG(const std::string& path, ScreenPixels* out) {
    PNGImage image;
    if (!out || !ReadPNGImage(path, &image, 32767)) return false;
    out->width = image.width;
    out->height = image.height;
    out->pixels.resize(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) out->pixels[i] = image.pixels[i] & 0xFFFFFF;
    return true;
}
