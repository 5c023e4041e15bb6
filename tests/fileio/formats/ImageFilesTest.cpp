#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "fileio/formats/ImageFiles.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class ImageFiles : public ::testing::Test {
protected:
    TestTempFolder tmp;
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Put32(std::string& s, size_t at, UInt32 v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}

// The PNG with its header claiming another size (and its checksum made to match).
std::string Claiming(std::string png, UInt32 width, UInt32 height) {
    Put32(png, 16, width);
    Put32(png, 20, height);
    Put32(png, 29, UInt32(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

// An interlaced RGB picture written through libpng itself: red rising left to right.
void WriteInterlaced(const std::string& path, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_byte> image(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image[(size_t(y) * width + x) * 3] = png_byte(x);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = image.data() + size_t(y) * width * 3;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

struct Rows {
    short width = 0, height = 0, seen = 0;
    bool begun = false;
    std::vector<UInt32> pixels;
};

short ReadRows(const std::string& path, short maxSide, Rows& r) {
    return read_image_rows(
        path, maxSide,
        [&](short w, short h) {
            r.begun = true;
            r.width = w;
            r.height = h;
            return true;
        },
        [&](short y, const UInt32* in) {
            EXPECT_EQ(y, r.seen);
            ++r.seen;
            r.pixels.insert(r.pixels.end(), in, in + r.width);
        });
}

// Plain and interlaced PNG pictures arrive row by row in order, with their transparency
// composited over white; JPEG pictures arrive the same way.
TEST_F(ImageFiles, PicturesArriveRowByRowFromTheTop) {
    std::vector<UInt32> pixels(40 * 30);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = UInt32(i % 40) << 16;
    ASSERT_EQ(write_image_file(tmp / "a.png", ImageFileFormat::PNG, 40, 30, pixels), kImageReadNoErr);
    WriteInterlaced(tmp / "i.png", 40, 30);
    ASSERT_EQ(write_image_file(tmp / "a.jpg", ImageFileFormat::JPEG, 40, 30, pixels), kImageReadNoErr);
    for (const char* name : {"a.png", "i.png", "a.jpg"}) {
        Rows r;
        ASSERT_EQ(ReadRows(tmp / name, 100, r), kImageReadNoErr) << name;
        EXPECT_EQ(r.width, 40);
        EXPECT_EQ(r.height, 30);
        EXPECT_EQ(r.seen, 30);
        ASSERT_EQ(r.pixels.size(), 1200u);
        EXPECT_EQ(r.pixels[0] >> 24, 0xFFu);
        EXPECT_NEAR(double((r.pixels[30 * 40 - 1] >> 16) & 0xFF), 39.0, 6.0) << name;
    }
}

// A header's claim is checked against the file before anything is made for it: a few dozen bytes
// claiming a picture of the largest size are damaged, one a side larger is too large, and a file
// cut inside its rows is damaged.
TEST_F(ImageFiles, AClaimTheFileCannotHoldIsRefusedBeforeAnythingIsMade) {
    std::vector<UInt32> pixels(64 * 64, 0x336699u);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] ^= UInt32(i * 2654435761u) & 0xFFFFFF;
    ASSERT_EQ(write_image_file(tmp / "s.png", ImageFileFormat::PNG, 64, 64, pixels), kImageReadNoErr);
    const std::string small = Bytes(tmp / "s.png");
    struct Case {
        std::string bytes;
        short result;
        bool begun;
    };
    for (const Case& c : {Case{Claiming(small, 16382, 16382), kImageDamaged, false},
                          Case{Claiming(small, 16383, 16383), kImageTooLarge, false},
                          Case{Claiming(small, 64, 0), kImageDamaged, false},
                          Case{small.substr(0, small.size() / 2), kImageDamaged, true},
                          Case{small.substr(0, 40), kImageDamaged, false}}) {
        std::ofstream(tmp / "c.png", std::ios::binary) << c.bytes;
        Rows r;
        EXPECT_EQ(ReadRows(tmp / "c.png", 16382, r), c.result);
        EXPECT_EQ(r.begun, c.begun);
        short w = 0, h = 0;
        std::vector<UInt32> out(3, 7);
        EXPECT_EQ(read_image_file(tmp / "c.png", 16382, w, h, out), c.result);
        EXPECT_EQ(out.size(), 3u);
    }
}

// A FIFO named like a picture is refused at once instead of waiting for a writer, even when
// one holds it open with bytes waiting.
TEST_F(ImageFiles, APictureThatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = tmp / "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "\x89PNG\r\n\x1a\n-not-a-picture-", 23), 23);
    short w = 0, h = 0;
    std::vector<UInt32> pixels;
    EXPECT_EQ(image_file_format(fifo), ImageFileFormat::Unknown);
    EXPECT_EQ(read_image_file(fifo, 100, w, h, pixels), kImageCannotOpen);
    EXPECT_EQ(read_image_file(tmp.path(), 100, w, h, pixels), kImageCannotOpen);
    close(writer);
}

}  // namespace
