#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileio/documents/OpenDialogInfo.h"
#include "tests/support/platform/TempFolder.h"

namespace {

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// Header fields, little- and big-endian.
void le16(std::vector<unsigned char>& b, size_t at, unsigned long v) {
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}
void le32(std::vector<unsigned char>& b, size_t at, unsigned long v) {
    le16(b, at, v & 0xFFFF);
    le16(b, at + 2, v >> 16);
}
void be16(std::vector<unsigned char>& b, size_t at, unsigned long v) {
    b[at] = (unsigned char)(v >> 8);
    b[at + 1] = (unsigned char)v;
}
void be32(std::vector<unsigned char>& b, size_t at, unsigned long v) {
    be16(b, at, v >> 16);
    be16(b, at + 2, v & 0xFFFF);
}

// The memory line is the pixels at four bytes each, in kilobytes rounded up; kinds without a
// size reader show 0 by 0, other kinds and missing files nothing.
TEST(OpenDialogInfo, TheSizeReadersGiveTheLines) {
    TestTempFolder tmp;
    const std::string gif = tmp / "a.gif", psd = tmp / "a.psd", eps = tmp / "a.eps";
    Write(gif, {'G', 'I', 'F', '8', '9', 'a', 100, 0, 50, 0});
    std::vector<unsigned char> header(26, 0);
    header[0] = '8', header[1] = 'B', header[2] = 'P', header[3] = 'S', header[5] = 1;
    header[17] = 50, header[21] = 100;  // height, then width
    Write(psd, header);
    Write(eps, {'%', '!'});
    const OpenFileInfo g = open_file_info(gif, FOUR_CHAR_CODE("GIFf"));
    EXPECT_TRUE(g.shown);
    EXPECT_EQ(g.height, 50);
    EXPECT_EQ(g.width, 100);
    EXPECT_EQ(g.kilobytes, 20u);  // (100 * 4 * 50 + 1023) / 1024
    const OpenFileInfo p = open_file_info(psd, FOUR_CHAR_CODE("8BPS"));
    EXPECT_EQ(p.height, 50);
    EXPECT_EQ(p.width, 100);
    const OpenFileInfo e = open_file_info(eps, FOUR_CHAR_CODE("EPSF"));
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.kilobytes, 0u);
    EXPECT_FALSE(open_file_info(gif, FOUR_CHAR_CODE("TEXT")).shown);
    EXPECT_FALSE(open_file_info(tmp / "gone.gif", FOUR_CHAR_CODE("GIFf")).shown);
    // A damaged header claims nothing.
    Write(gif, {'G', 'I'});
    const OpenFileInfo d = open_file_info(gif, FOUR_CHAR_CODE("GIFf"));
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(d.kilobytes, 0u);
}

// The header of each picture kind claiming a size past a document's largest, and one just
// within it: the first gives no size and says it is too large (never a side that wrapped round
// to a negative or a small one); the second no size either while the file is too short to hold
// it (opening refuses it so), and its size once the file is long enough.
TEST(OpenDialogInfo, ASizePastTheLimitIsNoneAndTooLarge) {
    TestTempFolder tmp;
    struct Kind {
        const char* name;
        OSType type;
        std::vector<unsigned char> (*header)(unsigned long side);
        unsigned long long holds;  // a length that holds the largest picture, in its densest coding
    };
    const Kind kinds[] = {
        {"GIF", FOUR_CHAR_CODE("GIFf"),
         [](unsigned long side) {
             std::vector<unsigned char> b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
             le16(b, 6, unsigned(std::min(side, 65535ul)));
             le16(b, 8, unsigned(std::min(side, 65535ul)));
             return b;
         },
         1ull << 17},
        {"PSD", FOUR_CHAR_CODE("8BPS"),
         [](unsigned long side) {
             std::vector<unsigned char> b(26, 0);
             b[0] = '8', b[1] = 'B', b[2] = 'P', b[3] = 'S', b[5] = 1;
             be32(b, 14, side);
             be32(b, 18, side);
             return b;
         },
         1ull << 23},
        {"BMP", FOUR_CHAR_CODE("BMP "),
         [](unsigned long side) {
             std::vector<unsigned char> b(54, 0);
             b[0] = 'B', b[1] = 'M';
             le32(b, 10, 54);
             le32(b, 18, side);
             le32(b, 22, side);
             le16(b, 26, 1);
             le16(b, 28, 24);
             return b;
         },
         54 + 49148ull * 16382},  // every row of 16,382 pixels, padded to four bytes
        {"PCX", FOUR_CHAR_CODE("PCX "),
         [](unsigned long side) {
             std::vector<unsigned char> b(128, 0);
             b[0] = 10, b[3] = 8, b[65] = 1;
             le16(b, 8, unsigned(std::min(side, 65536ul) - 1));
             le16(b, 10, unsigned(std::min(side, 65536ul) - 1));
             le16(b, 66, unsigned(std::min(side, 65535ul)));
             return b;
         },
         1ull << 24},
        {"Targa", FOUR_CHAR_CODE("TPIC"),
         [](unsigned long side) {
             std::vector<unsigned char> b(18, 0);
             b[2] = 2, b[16] = 24;
             le16(b, 12, unsigned(std::min(side, 65535ul)));
             le16(b, 14, unsigned(std::min(side, 65535ul)));
             return b;
         },
         18 + 16382ull * 16382},
        {"TIFF", FOUR_CHAR_CODE("TIFF"),
         [](unsigned long side) {
             std::vector<unsigned char> b(8 + 2 + 2 * 12 + 4, 0);
             b[0] = 'I', b[1] = 'I', b[2] = 42;
             le32(b, 4, 8);
             le16(b, 8, 2);
             for (unsigned i = 0; i < 2; ++i) {
                 le16(b, 10 + 12 * i, 256 + i);
                 le16(b, 12 + 12 * i, 4);  // LONG
                 le32(b, 14 + 12 * i, 1);
                 le32(b, 18 + 12 * i, side);
             }
             return b;
         },
         1ull << 16},
        {"PICT", FOUR_CHAR_CODE("PICT"),
         [](unsigned long side) {
             std::vector<unsigned char> b(512 + 14, 0);
             const unsigned half = unsigned(std::min(side, 65534ul) / 2);
             be16(b, 514, 0x10000 - half);  // top, left, bottom, right
             be16(b, 516, 0x10000 - half);
             be16(b, 518, unsigned(std::min(side, 65534ul)) - half);
             be16(b, 520, unsigned(std::min(side, 65534ul)) - half);
             be16(b, 522, 0x0011);
             be16(b, 524, 0x02FF);
             return b;
         },
         1ull << 23},
    };
    for (const Kind& k : kinds) {
        const std::string path = tmp / (std::string("big.") + k.name);
        Write(path, k.header(100000));
        const OpenFileInfo big = open_file_info(path, k.type);
        EXPECT_TRUE(big.shown) << k.name;
        EXPECT_TRUE(big.too_large) << k.name;
        EXPECT_EQ(big.height, 0) << k.name;
        EXPECT_EQ(big.width, 0) << k.name;
        EXPECT_EQ(big.kilobytes, 0u) << k.name;
        Write(path, k.header(16382));
        const OpenFileInfo short_file = open_file_info(path, k.type);
        EXPECT_FALSE(short_file.too_large) << k.name;
        EXPECT_EQ(short_file.height, 0) << k.name;
        EXPECT_EQ(short_file.width, 0) << k.name;
        // Grown without writing, the file holds its claim.
        std::filesystem::resize_file(path, k.holds);
        const OpenFileInfo most = open_file_info(path, k.type);
        EXPECT_FALSE(most.too_large) << k.name;
        EXPECT_EQ(most.height, 16382) << k.name;
        EXPECT_EQ(most.width, 16382) << k.name;
        std::filesystem::remove(path);
    }
}

}  // namespace
