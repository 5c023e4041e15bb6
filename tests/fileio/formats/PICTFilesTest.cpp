// PICT files: our own written in bands of packed component planes and read back with their
// pixels, channel and resolution; ImageMagick reading ours and ours reading ImageMagick's;
// damaged pictures refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FormatFixture.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/PICTFiles.h"

namespace {

unsigned be16(const std::string& b, size_t at) {
    return unsigned(UInt8(b[at])) << 8 | UInt8(b[at + 1]);
}

class PICTFiles : public FormatTest {
protected:
    canvas* Open(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Keep(open_PICT(in, TKVStringUTF8(path.c_str()), false, false));
    }
    // The first rows of band headers found (each DirectBitsRect's destination top).
    static std::vector<unsigned> BandTops(const std::string& b, unsigned width) {
        std::vector<unsigned> tops;
        for (size_t at = 564; at + 70 <= b.size(); ++at)
            if (be16(b, at) == 0x009A && be16(b, at + 2) == 0 && be16(b, at + 4) == 0x00FF &&
                be16(b, at + 6) == (width * 4 | 0x8000))
                tops.push_back(be16(b, at + 60));
        return tops;
    }
};

TEST_F(PICTFiles, OurPicturesReadBackWithTheirPixelsChannelAndResolution) {
    // 2,100 wide: rows that do not pack take more than their plain bytes and 64 more.
    for (short w : {1, 2, 23, 62, 63, 300, 2100}) {
        SCOPED_TRACE(w);
        const std::string name = "ours" + std::to_string(w) + ".pct";
        canvas* doc = Picture(9, w, name, 150.0f);
        if (w == 2100)
            for (short y = 0; y < 9; ++y) {
                std::vector<UInt32> row(static_cast<size_t>(w), 0u);
                UInt32 seed = UInt32(y) * 7919u + 1;
                for (UInt32& p : row) p = (seed = seed * 1664525u + 1013904223u) >> 8;
                RIP_pb_put(doc->pd, y, 0, w, row.data());
            }
        Channel(doc, [](int y, int x) { return (x * 13 + y * 7) & 255; });
        ASSERT_FALSE(save_PICT(doc, false));
        canvas* back = Open(At(name));
        ASSERT_NE(back, nullptr);
        std::vector<UInt32> expected = Pixels(doc);
        for (UInt32& p : expected) p &= 0x00FFFFFFu;
        EXPECT_EQ(Pixels(back), expected);
        EXPECT_FLOAT_EQ(back->resolution, 150.0f);
        user_mask* m = first_channel(back);
        ASSERT_NE(m, nullptr);
        for (short y = 0; y < 9; ++y)
            for (short x = 0; x < w; ++x) {
                UInt8 v = 0;
                RIP_pb_get_mask_packed(m->pixels, y, x, 1, &v, false);
                ASSERT_EQ(v, (x * 13 + y * 7) & 255) << y << "," << x;
            }
        short h = 0, width = 0;
        std::ifstream in(At(name), std::ios::binary);
        read_PICT_size(in, &h, &width);
        EXPECT_EQ(h, 9);
        EXPECT_EQ(width, w);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(PICTFiles, RowsArePackedWithTheLengthTheirSizeAsksAndBandsSplitTheRows) {
    // One pixel: 4 plain bytes a row, no length.
    ASSERT_FALSE(save_PICT(Picture(2, 1, "one.pct"), false));
    std::string b = Bytes(At("one.pct"));
    EXPECT_EQ(b.size(), 634u + 8 + 2);
    // 62 wide: 8-bit lengths; 63 wide (252 bytes): 16-bit lengths.
    ASSERT_FALSE(save_PICT(Picture(1, 62, "62.pct"), false));
    b = Bytes(At("62.pct"));
    EXPECT_EQ(size_t(UInt8(b[634])) + 634 + 1 + (((635 + UInt8(b[634])) & 1) ? 1 : 0) + 2, b.size());
    ASSERT_FALSE(save_PICT(Picture(1, 63, "63.pct"), false));
    b = Bytes(At("63.pct"));
    EXPECT_EQ(be16(b, 634) + 634 + 2 + (((636 + be16(b, 634)) & 1) ? 1 : 0) + 2, b.size());
    // 1000 x 300: 65 rows a band.
    ASSERT_FALSE(save_PICT(Picture(300, 1000, "bands.pct"), false));
    b = Bytes(At("bands.pct"));
    EXPECT_EQ(BandTops(b, 1000), (std::vector<unsigned>{0, 65, 130, 195, 260}));
    EXPECT_EQ(be16(b, 512), (b.size() - 512) & 0xFFFF);
    EXPECT_EQ(be16(b, b.size() - 2), 0x00FFu);
    canvas* back = Open(At("bands.pct"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->height, 300);
    // 150 pixels an inch: the frame in points, the resolution in both directions.
    ASSERT_FALSE(save_PICT(Picture(150, 300, "dpi.pct", 150.0f), false));
    b = Bytes(At("dpi.pct"));
    EXPECT_EQ(be16(b, 518), 72u);
    EXPECT_EQ(be16(b, 520), 144u);
    EXPECT_EQ(be16(b, 532), 150u);
    EXPECT_EQ(be16(b, 536), 150u);
    // Too wide, or empty.
    EXPECT_TRUE(save_PICT(Picture(2, 4096, "wide.pct"), false));
    EXPECT_EQ(Alerts(), std::vector<short>{kPICTTooWideAlert});
}

TEST_F(PICTFiles, ImageMagickReadsOursAndOursReadsImageMagicks) {
    for (short w : {23, 100}) {
        SCOPED_TRACE(w);
        const std::string name = "magick" + std::to_string(w) + ".pct";
        canvas* doc = Picture(9, w, name);
        ASSERT_FALSE(save_PICT(doc, false));
        EXPECT_EQ(Tool("read magick " + At(name)), Listing(doc->width, doc->height, Pixels(doc)));
    }
    // Written by ImageMagick from a PPM: true colour and a palette picture.
    for (const char* kind : {"TrueColor", "Palette"}) {
        SCOPED_TRACE(kind);
        canvas* src = Picture(9, 23, "src.pct");
        std::vector<UInt32> px = Pixels(src);
        if (std::string(kind) == "Palette")
            for (UInt32& p : px) p = (p & 0xC0C0C0u);
        std::string ppm = "P6\n23 9\n255\n";
        for (UInt32 p : px) ppm += std::string{char(p >> 16), char(p >> 8), char(p)};
        Write(At("src.ppm"), ppm);
        const std::string out = At(std::string(kind) + ".pct");
        Run("/usr/bin/convert " + At("src.ppm") + " -type " + kind + " PICT:" + out);
        canvas* doc = Open(out);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Listing(doc->width, doc->height, Pixels(doc)), Tool("read magick " + out));
    }
}

TEST_F(PICTFiles, DamagedPicturesAreRefused) {
    canvas* doc = Picture(20, 30, "good.pct");
    ASSERT_FALSE(save_PICT(doc, false));
    const std::string good = Bytes(At("good.pct"));
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string unknown = good, huge = good, long_row = good;
    unknown[634] = char(0x00);  // the rows' first length becomes an opcode stream
    unknown[564] = char(0x00);
    unknown[565] = char(0x12);  // a pattern opcode, not stepped over
    huge[540 + 4] = char(0x7F);  // source rectangle 32,000 tall
    long_row[634] = char(0xFF);  // a row longer than the file holds
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 530)},
        {"cut in the rows", good.substr(0, good.size() / 2)},
        {"no end", good.substr(0, good.size() - 2)},
        {"unknown opcode", unknown},
        {"too large", huge},
        {"long row", long_row},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.alerts.clear();
        Write(At("bad.pct"), c.bytes);
        EXPECT_EQ(Open(At("bad.pct")), nullptr);
        EXPECT_EQ(Alerts(), std::vector<short>{kPICTUnreadableAlert});
    }
}

}  // namespace
