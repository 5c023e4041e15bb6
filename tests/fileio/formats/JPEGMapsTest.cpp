#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fileio/formats/JPEGMaps.h"
#include "platform/testing/TempFolder.h"

namespace {

class JPEGMaps : public ::testing::Test {
protected:
    TestTempFolder tmp;
};

TEST_F(JPEGMaps, AGreyMapReadsBackWithItsSizeAndNearlyItsValues) {
    const short rows = 7, columns = 13;
    std::vector<UInt8> grey(size_t(rows) * columns);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = UInt8(i < grey.size() / 2 ? 40 : 200);
    const std::string path = tmp / "pen.jpg";
    ASSERT_EQ(jCompressByteMap(path, columns, rows, grey.data()), kJPEGNoErr);
    short h = 0, w = 0;
    std::vector<UInt8> back;
    ASSERT_EQ(jDecompressByteMap(path, h, w, back), kJPEGNoErr);
    EXPECT_EQ(h, rows);
    EXPECT_EQ(w, columns);
    ASSERT_EQ(back.size(), grey.size());
    EXPECT_NEAR(back.front(), 40, 12);
    EXPECT_NEAR(back.back(), 200, 12);
}

TEST_F(JPEGMaps, APixelMapKeepsItsChannelsAndAColourOneTurnsGrey) {
    const std::string path = tmp / "icon.jpg";
    std::vector<UInt32> pixels(30 * 30, 0xFF0000u);
    ASSERT_EQ(jCompressPixMap(path, 30, 30, pixels.data()), kJPEGNoErr);
    short h = 0, w = 0;
    std::vector<UInt32> back;
    ASSERT_EQ(jDecompressPixMap(path, h, w, back, false), kJPEGNoErr);
    ASSERT_EQ(back.size(), 900u);
    EXPECT_GT((back[450] >> 16) & 0xFF, 230u);
    EXPECT_LT(back[450] & 0xFFFF, 0x2020u);
    EXPECT_EQ(back[450] >> 24, 0u);
    std::vector<UInt8> grey;
    ASSERT_EQ(jDecompressByteMap(path, h, w, grey), kJPEGNoErr);
    EXPECT_NEAR(grey[450], 255 * 30 / 100, 8);
}

TEST_F(JPEGMaps, MissingTruncatedAndForeignFilesAreErrorsAndChangeNothing) {
    short h = 5, w = 6;
    std::vector<UInt32> pixels(3, 7);
    EXPECT_EQ(jDecompressPixMap(tmp / "none.jpg", h, w, pixels, false), kJPEGFileErr);
    std::ofstream(tmp / "text.jpg") << "not a picture";
    EXPECT_EQ(jDecompressPixMap(tmp / "text.jpg", h, w, pixels, false), kJPEGCodecErr);
    const std::string path = tmp / "cut.jpg";
    std::vector<UInt32> big(64 * 64, 0x336699u);
    ASSERT_EQ(jCompressPixMap(path, 64, 64, big.data()), kJPEGNoErr);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(tmp / "head.jpg", std::ios::binary) << bytes.substr(0, 20);
    EXPECT_EQ(jDecompressPixMap(tmp / "head.jpg", h, w, pixels, false), kJPEGCodecErr);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(pixels.size(), 3u);
    EXPECT_EQ(jCompressPixMap(tmp / "x.jpg", 0, 3, big.data()), kJPEGCodecErr);
    EXPECT_EQ(jCompressPixMap(tmp / "no/such/x.jpg", 2, 2, big.data()), kJPEGFileErr);
}

}  // namespace
