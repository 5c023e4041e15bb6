// The GIF LZW coder: exact code streams for small inputs laid out by hand, round trips at every
// code size through row-by-row calls and fresh tables, and damaged streams the decoder refuses or
// steps over.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fileio/formats/gif/GIFLZW.h"

namespace {

// Codes of given widths packed least significant bit first; only whole bytes kept.
struct Bits {
    std::vector<UInt8> bytes;
    UInt32 acc = 0;
    int used = 0;
    void add(int code, int width) {
        acc |= UInt32(code) << used;
        used += width;
        while (used >= 8) {
            bytes.push_back(UInt8(acc));
            acc >>= 8;
            used -= 8;
        }
    }
};

std::vector<UInt8> compress(const std::vector<std::vector<UInt8>>& rows, short b) {
    std::vector<UInt8> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<UInt8> buf(size_t(LZW_compress_bound(long(rows[i].size()))));
        long n = -1;
        EXPECT_TRUE(LZW_compress(rows[i].data(), long(rows[i].size()), buf.data(), &n, b, i == 0,
                                 i + 1 == rows.size()));
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

// Decodes in portions of `step` bytes; false when the decoder refused the data.
bool decompress(const std::vector<UInt8>& data, short b, std::vector<UInt8>& indices, size_t step = 7,
                bool* ended = nullptr) {
    std::vector<UInt8> out(4 << 20);
    UInt8* to = out.data();
    long room = long(out.size());
    bool more = true, first = true;
    for (size_t at = 0; at < data.size() || first; at += step) {
        const UInt8* from = data.data() + at;
        long count = long(std::min(step, data.size() - std::min(at, data.size())));
        if (!LZW_uncompress(&from, &count, &to, &room, &more, b, first)) return false;
        first = false;
        if (!more) break;
        EXPECT_EQ(count, 0);
    }
    indices.assign(out.data(), to);
    if (ended) *ended = !more;
    return true;
}

TEST(GIFLZW, OneIndexAtCodeSizeEightIsClearIndexEndAndFiveZerosInNineBytes) {
    Bits want;
    want.add(256, 9);
    want.add(77, 9);
    want.add(257, 9);
    for (int i = 0; i < 5; ++i) want.add(0, 9);
    EXPECT_EQ(want.used, 0);
    EXPECT_EQ(compress({{77}}, 8), want.bytes);
    EXPECT_EQ(want.bytes.size(), 9u);
}

TEST(GIFLZW, AtCodeSizeTwoTheFourthCodeAfterTheClearIsTheFirstOfFourBits) {
    // 0 assigns 6, 1 assigns 7, 2 assigns 8 (3 bits each); then 3 and the pending 0 at 4 bits.
    Bits want;
    for (int code : {4, 0, 1, 2}) want.add(code, 3);
    for (int code : {3, 0, 5, 0, 0, 0, 0, 0}) want.add(code, 4);
    EXPECT_EQ(compress({{0, 1, 2, 3, 0}}, 2), want.bytes);
}

TEST(GIFLZW, RowsRoundTripAtEveryCodeSizeWithRunsThatFillTheTable) {
    std::mt19937 random(191);
    for (short b = 2; b <= 8; ++b) {
        std::vector<std::vector<UInt8>> rows;
        std::vector<UInt8> all;
        for (int r = 0; r < 60; ++r) {
            std::vector<UInt8> row(size_t(300 + r * 37));
            for (size_t x = 0; x < row.size(); ++x) {
                // Noise, then long runs of one index (strings growing until the store is full).
                row[x] = r % 3 == 0 ? UInt8(random() % (1u << b)) : UInt8((r / 3) % (1 << b));
            }
            all.insert(all.end(), row.begin(), row.end());
            rows.push_back(row);
        }
        const std::vector<UInt8> data = compress(rows, b);
        std::vector<UInt8> back;
        bool ended = false;
        ASSERT_TRUE(decompress(data, b, back, 5 + size_t(b), &ended)) << "code size " << b;
        EXPECT_TRUE(ended);
        EXPECT_EQ(back, all) << "code size " << b;
    }
}

TEST(GIFLZW, ARunOfOneIndexFlushesTheTableBeforeTheStoreRunsOut) {
    // A run's strings grow by one each: the store's room, not the code count, ends the table.
    const std::vector<UInt8> run(3000000, 5);
    const std::vector<UInt8> data = compress({run}, 8);
    EXPECT_GT(LZW_store_room(), 0);
    std::vector<UInt8> back;
    ASSERT_TRUE(decompress(data, 8, back, 4096));
    EXPECT_EQ(back, run);
}

TEST(GIFLZW, TheDecoderTakesCodesAtTheFreeCodeAndRefusesCodesAboveIt) {
    // Clear, 1, then 6 = the free code: "1 1"; then 7 = the free code again.
    Bits ok;
    for (int code : {4, 1, 6, 7}) ok.add(code, 3);
    ok.add(5, 4);
    ok.add(0, 8);
    std::vector<UInt8> back;
    ASSERT_TRUE(decompress(ok.bytes, 2, back));
    EXPECT_EQ(back, (std::vector<UInt8>{1, 1, 1, 1, 1, 1}));

    Bits bad;
    for (int code : {4, 1, 7}) bad.add(code, 3);
    bad.add(0, 8);
    EXPECT_FALSE(decompress(bad.bytes, 2, back));
}

TEST(GIFLZW, RepeatedClearsNoLeadingClearAndAFreeCodeWithNothingBeforeItAreSteppedOver) {
    struct Case {
        const char* what;
        std::vector<int> codes;  // at 3 bits, from wide_from on at 4
        std::vector<UInt8> indices;
        size_t wide_from = 99;
    };
    const Case cases[] = {
        {"repeated clears", {4, 4, 4, 2, 3, 5}, {2, 3}},
        {"no clear first", {2, 3, 6, 5}, {2, 3, 2, 3}, 3},
        {"a free code first", {4, 6, 1, 5}, {1}},
        {"a free code after a clear", {4, 1, 4, 6, 2, 5}, {1, 2}},
    };
    for (const Case& c : cases) {
        Bits bits;
        for (size_t i = 0; i < c.codes.size(); ++i) bits.add(c.codes[i], i < c.wide_from ? 3 : 4);
        bits.add(0, 8);
        std::vector<UInt8> back;
        bool ended = false;
        ASSERT_TRUE(decompress(bits.bytes, 2, back, 1, &ended)) << c.what;
        EXPECT_TRUE(ended) << c.what;
        EXPECT_EQ(back, c.indices) << c.what;
    }
}

TEST(GIFLZW, AfterTheEndCodeAndWithoutDataNothingMoreIsMade) {
    Bits bits;
    for (int code : {4, 1, 5, 2, 2}) bits.add(code, 3);
    bits.add(0, 8);
    std::vector<UInt8> out(8192);
    UInt8* to = out.data();
    long room = long(out.size());
    bool more = true;
    const UInt8* from = bits.bytes.data();
    long count = long(bits.bytes.size());
    ASSERT_TRUE(LZW_uncompress(&from, &count, &to, &room, &more, 2, true));
    EXPECT_FALSE(more);
    EXPECT_EQ(to - out.data(), 1);
    count = 4;
    from = bits.bytes.data();
    more = true;
    ASSERT_TRUE(LZW_uncompress(&from, &count, &to, &room, &more, 2, false));
    EXPECT_FALSE(more);
    EXPECT_EQ(to - out.data(), 1);
    // An empty portion at the start gives nothing and keeps going.
    from = nullptr;
    count = 0;
    more = true;
    ASSERT_TRUE(LZW_uncompress(&from, &count, &to, &room, &more, 2, true));
    EXPECT_TRUE(more);
    EXPECT_FALSE(LZW_uncompress(&from, &count, &to, &room, &more, 9, true));
}

}  // namespace
