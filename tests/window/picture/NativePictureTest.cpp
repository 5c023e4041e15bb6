#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/platform/TempFolder.h"
#include "window/picture/NativePicture.h"

namespace {

using Picture = std::unique_ptr<NativePicture>;

// Pixels of blue, green, red, alpha, all of one colour.
std::vector<unsigned char> solid(int w, int h, unsigned char b, unsigned char g, unsigned char r,
                                 unsigned char a = 255) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < w * h; ++i) bytes.insert(bytes.end(), {b, g, r, a});
    return bytes;
}

Picture raw(int w, int h, const std::vector<unsigned char>& bytes, bool alpha = true,
            bool invert = false) {
    return Picture(NativePicture::Load(bytes.data(), int(bytes.size()), w, h, w, alpha, invert));
}

UInt32 pixel(const NativePicture& p, size_t x, size_t y) {
    return CGImageGetPixelARGB(p.GetPicture(), x, y);
}

class NativePictures : public ::testing::Test {
protected:
    // A PNG of that size, made through the picture itself.
    std::string png(const std::string& name, int w, int h) {
        Picture p = raw(w, h, solid(w, h, 10, 20, 30));
        const std::string path = folder_ / name;
        EXPECT_TRUE(p->SaveToPNG(TKVStringUTF8(path.c_str())));
        return path;
    }
    TestTempFolder folder_;
};

}  // namespace

TEST_F(NativePictures, AFolderGivesTheSizeThatFitsAndSwitchesOnlyWhenItMust) {
    mkdir((folder_ / "sizes").c_str(), 0700);
    png("sizes/b.png", 32, 12);
    png("sizes/a.png", 64, 24);
    png("sizes/c.png", 16, 6);
    std::FILE* junk = std::fopen((folder_ / "sizes/notes.txt").c_str(), "w");
    std::fputs("not a picture", junk);
    std::fclose(junk);
    const TKVStringUTF8 sizes((folder_ / "sizes").c_str());

    struct Case {
        long resolution;
        long width;  // 0: no picture
    };
    for (const Case& c : {Case{0, 64}, Case{20, 32}, Case{32, 32}, Case{100, 0}}) {
        SCOPED_TRACE(c.resolution);
        Picture p(NativePicture::Load(sizes, c.resolution, true));
        EXPECT_EQ(p ? p->getWidth() : 0, c.width);
    }
    Picture p(NativePicture::Load(sizes, 0, true));
    ASSERT_EQ(p->getReferences().size(), 3u);
    EXPECT_EQ(p->getReferences().front().width, 16);
    // By height the size must be exceeded: 12 skips the 12-high file.
    EXPECT_EQ(p->SetResolution(12, false), 24);
    EXPECT_EQ(p->SetResolution(11, false), 12);
    // The width already held decodes nothing: the image stays the same object.
    CGImageRef held = p->GetPicture();
    EXPECT_EQ(p->SetResolution(30, true), 32);
    EXPECT_EQ(p->GetPicture(), held);
    EXPECT_EQ(p->SetResolution(1000, true), 32);  // nothing fits: unchanged
}

TEST_F(NativePictures, FilesAndBytesDecodeOrAreRefused) {
    const std::string file = png("one.png", 5, 4);
    Picture p(NativePicture::Load(TKVStringUTF8(file.c_str()), 0, true));
    ASSERT_TRUE(p);
    EXPECT_EQ(pixel(*p, 2, 2), 0xFF1E140Au);
    EXPECT_FALSE(NativePicture::Load(TKVStringUTF8((folder_ / "missing.png").c_str()), 0, true));

    // PNG bytes in memory decode too; a few bytes of nothing do not.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::vector<unsigned char> data(4096);
    data.resize(std::fread(data.data(), 1, data.size(), f));
    std::fclose(f);
    EXPECT_TRUE(Picture(NativePicture::Load(data.data(), int(data.size()), 0, 0, 0, true, false)));
    const unsigned char nothing[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(NativePicture::Load(nothing, 8, 0, 0, 0, true, false));

    // Raw bytes: blue, green, red, alpha, the alpha turned round when asked.
    const std::vector<unsigned char> one = {10, 20, 30, 40};
    EXPECT_EQ(pixel(*raw(1, 1, one, false), 0, 0), 0xFF1E140Au);
    EXPECT_EQ(pixel(*raw(1, 1, one, true, true), 0, 0) >> 24, 215u);
    EXPECT_EQ(pixel(*raw(1, 1, one, true, false), 0, 0) >> 24, 40u);
    const std::vector<unsigned char> thumb = {10, 20, 30, 99};
    Picture t(NativePicture::LoadThumbnail(thumb.data(), 4, 1, 1, 1));
    EXPECT_EQ(pixel(*t, 0, 0), 0xFF0A141Eu);

    // Too few bytes for the rows, or rows shorter than the width, are refused.
    const std::vector<unsigned char> short_rows = solid(4, 4, 1, 2, 3);
    EXPECT_FALSE(NativePicture::Load(short_rows.data(), int(short_rows.size()) - 1, 4, 4, 4, true,
                                     false));
    EXPECT_FALSE(NativePicture::Load(short_rows.data(), int(short_rows.size()), 4, 4, 3, true,
                                     false));
    EXPECT_FALSE(NativePicture::LoadThumbnail(short_rows.data(), 8, 4, 4, 4));
}

TEST_F(NativePictures, CropOverlayAndComparisonFollowThePixels) {
    Picture big = raw(100, 80, solid(100, 80, 0, 0, 255));
    Picture cut(NativePicture::Crop(big.get(), 50, 50));
    EXPECT_EQ(cut->getWidth(), 50);
    EXPECT_EQ(cut->getHeight(), 50);
    Picture whole(NativePicture::Crop(big.get(), 500, 500));
    EXPECT_EQ(whole->getWidth(), 100);
    EXPECT_EQ(whole->getHeight(), 80);

    // Equal pictures compare equal; any change, or emptiness, makes them differ.
    Picture a = raw(10, 10, solid(10, 10, 1, 2, 3)), b = raw(10, 10, solid(10, 10, 1, 2, 3));
    EXPECT_FALSE(*a != *a);
    EXPECT_FALSE(*a != *b);
    NativePicture empty1, empty2;
    EXPECT_TRUE(empty1 != empty2);
    EXPECT_EQ(a->getRawBitmap()[0], 3);  // red first
    const long size = a->getRawBitmapSize();
    EXPECT_EQ(size, 400);

    // An overlay at half the width lands in the middle and the cache follows the new image.
    Picture white = raw(4, 2, solid(4, 2, 255, 255, 255));
    a->ApplyOverlay(white.get(), 0.5f, 1.0f);
    EXPECT_TRUE(*a != *b);
    EXPECT_EQ(pixel(*a, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(*a, 0, 0), 0xFF030201u);
    EXPECT_EQ(a->getRawBitmap()[(5 * 10 + 5) * 4], 255);

    // Sharing an image: the copy holds the same picture.
    NativePicture shared(b.get());
    EXPECT_FALSE(shared != *b);
    shared = *a;
    EXPECT_FALSE(shared != *a);
}

// The cache of a big-endian image holds blue, green, red; of any other image red, green, blue.
TEST_F(NativePictures, TheRawCacheOfABigEndianImageHoldsBlueGreenRed) {
    const unsigned char rgbx[] = {200, 100, 50, 0, 200, 100, 50, 0};
    CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, rgbx, sizeof rgbx, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    struct Case {
        CGBitmapInfo info;
        unsigned char first, third;
    } cases[] = {{kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Big, 50, 200},
                 {kCGImageAlphaNoneSkipLast, 200, 50}};
    for (const Case& c : cases) {
        CGImageRef image = CGImageCreate(2, 1, 8, 32, 8, rgb, c.info, data, nullptr, false, kCGRenderingIntentDefault);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(CGImageGetBitmapInfo(image), c.info);
        NativePicture picture(image);
        CGImageRelease(image);
        ASSERT_EQ(picture.getRawBitmapSize(), 8);
        for (int px : {0, 1}) {
            EXPECT_EQ(picture.getRawBitmap()[4 * px], c.first) << c.info;
            EXPECT_EQ(picture.getRawBitmap()[4 * px + 1], 100) << c.info;
            EXPECT_EQ(picture.getRawBitmap()[4 * px + 2], c.third) << c.info;
        }
        // A copy keeps the layout, so two such pictures still compare equal.
        NativePicture copy(&picture);
        EXPECT_FALSE(copy != picture);
    }
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(data);
}

TEST_F(NativePictures, VariantsGreyAndGlow) {
    // A 20-pixel picture with an opaque middle and clear edges.
    std::vector<unsigned char> bytes = solid(20, 20, 0, 0, 0, 0);
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 14; ++x) bytes[size_t(y * 20 + x) * 4 + 3] = 255;
    Picture p = raw(20, 20, bytes);
    Picture disabled(p->getDisabled(0.5f));
    EXPECT_NEAR(double(pixel(*disabled, 10, 10) >> 24), 128, 1);
    Picture selected(p->getSelectedGlow()), hover(p->getHoverGlow());
    for (NativePicture* glow : {selected.get(), hover.get()}) {
        EXPECT_EQ(pixel(*glow, 10, 10), pixel(*p, 10, 10));  // the picture stays on top
        EXPECT_GT(pixel(*glow, 5, 10) >> 24, 0u);            // the halo shows beside it
        EXPECT_EQ(pixel(*glow, 0, 0) >> 24, 0u);             // and fades out
    }
    EXPECT_GT(pixel(*selected, 5, 10) & 0xFF, (pixel(*selected, 5, 10) >> 16) & 0xFF);  // blue
    NativePicture empty;
    EXPECT_FALSE(Picture(empty.getDisabled(1.0f))->Valid());
}

TEST_F(NativePictures, SavingReportsFailures) {
    NativePicture empty;
    EXPECT_FALSE(empty.SaveToPNG(TKVStringUTF8((folder_ / "empty.png").c_str())));
    Picture p = raw(2, 2, solid(2, 2, 1, 2, 3));
    EXPECT_FALSE(p->SaveToPNG(TKVStringUTF8((folder_ / "no/such/folder.png").c_str())));
    // A disk that takes only a few bytes fails the writes that the file's end depends on.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 16;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = p->SaveToPNG(TKVStringUTF8((folder_ / "cut.png").c_str()));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(NativePicture::Load(TKVStringUTF8((folder_ / "cut.png").c_str()), 0, true));
}
