// Packed colour patterns: flat colours and grids byte for byte, records that claim more than is
// there, and the composite method mapping.
#include <gtest/gtest.h>

#include <vector>

#include "editing/text/ColorPattern.h"

namespace {

// Taking ints lets the tests write bytes such as 0xFF without a narrowing error where char is
// signed.
std::vector<char> Bytes(std::initializer_list<int> b) {
    std::vector<char> v;
    for (int x : b) v.push_back(char(x));
    return v;
}

TEST(ColorPattern, FlatColourPacksToFiveBigEndianBytesAndBack) {
    CColorPattern p;
    p.colour.Put(0x00FF8040);
    ASSERT_EQ(p.GetPackedSize(), 5);
    std::vector<char> out(5);
    // PackData advances the pointer it is given, so a copy goes in and out keeps the start for the
    // comparison.
    char* cursor = out.data();
    p.PackData(cursor);
    EXPECT_EQ(cursor, out.data() + 5);
    EXPECT_EQ(out, Bytes({0x00, 0x00, 0xFF, 0x80, 0x40}));
    CColorPattern q;
    const char* in = out.data();
    ASSERT_TRUE(q.UnpackData(in, 5));
    EXPECT_EQ(in, out.data() + 5);
    EXPECT_EQ(q.colour.Get(), 0x00FF8040u);
}

TEST(ColorPattern, GridReadsItsPixelsAndKeepsTheColourItHad) {
    // Kind byte 0xFF reads back as -1. Then come four big-endian shorts, 0, 0, 2, 3, giving two
    // rows of three pixels.
    std::vector<char> rec = Bytes({0xFF, 0, 0, 0, 0, 0, 2, 0, 3});
    for (int i = 0; i < 6; ++i)
        for (int b : {0x00, 0x10, 0x20, i}) rec.push_back(char(b));
    rec.push_back(0x77);  // what follows the record is not read
    CColorPattern p;
    p.colour.Put(0x123456);
    const char* in = rec.data();
    ASSERT_TRUE(p.UnpackData(in, long(rec.size())));
    // Nine header bytes plus 6 pixels of 4 bytes make 33, so the cursor stops before the trailing
    // 0x77.
    EXPECT_EQ(in, rec.data() + 33);
    EXPECT_EQ(p.kind, -1);
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(p.pixels[5].Get(), 0x00102005u);
    EXPECT_EQ(p.colour.Get(), 0x123456u);
    EXPECT_EQ(p.GetPackedSize(), 33);
    std::vector<char> again(33);
    char* out = again.data();
    p.PackData(out);
    EXPECT_EQ(again, std::vector<char>(rec.begin(), rec.end() - 1));
}

// A refusal consumes at most the kind byte, even when the whole header was readable, and leaves
// pixels null. The largest grid spans -32768 to 32767 by 0 to 32767: 65535 * 32767 pixels fit in
// 32 signed bits, but four times as many bytes do not.
TEST(ColorPattern, RecordsThatDoNotFitOrHaveNoPixelsAreRefused) {
    struct Case {
        const char* what;
        std::vector<char> bytes;
        long consumed;  // where the cursor stands after the refusal
    } cases[] = {
        {"nothing", {}, 0},
        {"flat colour cut short", Bytes({0, 1, 2}), 1},
        {"grid header cut short", Bytes({1, 0, 0, 0}), 1},
        {"empty grid", Bytes({1, 0, 0, 0, 0, 0, 0, 0, 5}), 1},
        {"inverted grid", Bytes({1, 0, 4, 0, 0, 0, 4, 0, 0}), 1},
        {"grid larger than what remains", Bytes({1, 0x80, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF, 1, 2, 3, 4}),
         1},
    };
    for (const Case& c : cases) {
        CColorPattern p;
        const char* in = c.bytes.data();
        EXPECT_FALSE(p.UnpackData(in, long(c.bytes.size()))) << c.what;
        EXPECT_EQ(in - c.bytes.data(), c.consumed) << c.what;
        EXPECT_EQ(p.pixels, nullptr) << c.what;
    }
}

TEST(ColorPattern, CompositeMethodsMapOntoTheCompositors) {
    // Indexed by method number. Several methods share a result: 1, 4, 11 and 25 all give 6.
    const short expected[26] = {0, 6, 1, 2, 6, 3, 4, 0, 0, 5, 0, 6, 7,
                                8, 9, 10, 0, 11, 12, 13, 0, 14, 15, 16, 17, 6};
    for (short m = 0; m < 26; ++m) EXPECT_EQ(convert_composite_method(m), expected[m]) << m;
    // Numbers just outside the table on either side give 0, the same result as method 0.
    EXPECT_EQ(convert_composite_method(26), 0);
    EXPECT_EQ(convert_composite_method(-1), 0);
}

}  // namespace
