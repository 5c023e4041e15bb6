/*
 * Exercises low-level helpers: word fills, sorts, C and Pascal text routines, pixel mixing,
 * minimum and maximum, bounds and byte swaps. Many of them write into raw memory supplied by the
 * caller, so several tests put a known value just past the range and check that it survives. The
 * sorts see records only as bytes: they take a base address, a count, a record size and a
 * comparator that says whether its first record belongs after its second. No test depends on
 * another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "core/KVUtils.h"

namespace {

TEST(Fills, WriteExactlyTheCountAndNothingForNoneOrNegative) {
    SInt32 w[6] = {9, 9, 9, 9, 9, 9};
    longfilllong(w, 0, 1);
    longfilllong(w, -3, 1);
    eng_filllong(w, 0, 1);
    filllong(w, 0, 1);
    for (SInt32 v : w) EXPECT_EQ(v, 9);
    // The three fills cover elements 0-1, 2-3 and 4, side by side, so an overrun would show in a
    // neighbour or in the 9 left at the end.
    filllong(w, 2, -1);
    eng_filllong(w + 2, 2, 5);
    longfilllong(w + 4, 1, 6);
    const SInt32 want[6] = {-1, -1, 5, 5, 6, 9};
    EXPECT_TRUE(std::equal(w, w + 6, want));
}

TEST(Fills, FilllongHandlesCountsBeyondSixteenBits) {
    std::vector<SInt32> w(70000, 0);
    // The count is 69999; held in 16 bits it would wrap to 4463 and leave most of the array at
    // zero.
    filllong(w.data(), UInt32(w.size() - 1), 3);
    EXPECT_EQ(std::count(w.begin(), w.end() - 1, 3), SInt32(w.size() - 1));
    EXPECT_EQ(w.back(), 0);
}

// Returning true for "greater" yields ascending order. Equal values return false, so duplicates
// never ask to be swapped.
bool shortGreater(void* a, void* b) { return *static_cast<SInt16*>(a) > *static_cast<SInt16*>(b); }

struct Record {
    SInt32 key;
    char payload[296];  // larger than the shared swap buffer
};
bool recordGreater(void* a, void* b) {
    return static_cast<Record*>(a)->key > static_cast<Record*>(b)->key;
}

TEST(Sorts, ElevenDescendingShortsComeOutAscending) {
    SInt16 v[11];
    // The values run from 10 down to 0, so after sorting each one equals its index.
    for (int i = 0; i < 11; ++i) v[i] = SInt16(10 - i);
    quicksort(reinterpret_cast<char*>(v), 11, 2, shortGreater);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v[i], i);
}

TEST(Sorts, ZeroOrOneRecordIsUntouchedAndComparatorNeverCalled) {
    // The counter is static because a lambda that captures nothing can still convert to a plain
    // function pointer. It outlives the test body, hence the reset on the next line.
    static int calls;
    calls = 0;
    auto counting = [](void*, void*) {
        ++calls;
        return true;
    };
    SInt16 one = 5;
    quicksort(reinterpret_cast<char*>(&one), 1, 2, counting);
    lquicksort(nullptr, 0, 2, counting);
    EXPECT_EQ(one, 5);
    EXPECT_EQ(calls, 0);
}

TEST(Sorts, RandomArraysWithDuplicatesSortBothWays) {
    // The fixed seed gives the same arrays on each run, so a failure can be reproduced.
    std::mt19937 gen(7);
    for (UInt32 n : {2u, 10u, 11u, 12u, 100u, 5000u, 40000u}) {
        std::vector<SInt16> v(n);
        // Only 50 different values occur, so the larger arrays are full of duplicates.
        for (auto& x : v) x = SInt16(gen() % 50);
        auto want = v;
        std::sort(want.begin(), want.end());
        auto a = v, b = v;
        quicksort(reinterpret_cast<char*>(a.data()), n, 2, shortGreater);
        lquicksort(reinterpret_cast<char*>(b.data()), n, 2, shortGreater);
        EXPECT_EQ(a, want) << n;
        EXPECT_EQ(b, want) << n;
    }
}

TEST(Sorts, RecordsLargerThanTheSwapBufferSortWhole) {
    std::vector<Record> recs(40);
    for (size_t i = 0; i < recs.size(); ++i) {
        // 17 and 40 have no common factor, so each key from 0 to 39 occurs exactly once: 0, 17,
        // 34, 11 and so on.
        recs[i].key = SInt32((i * 17) % 40);
        // The payload repeats the key, so a swap that moved only part of a record would leave a
        // last byte that disagrees with it.
        std::memset(recs[i].payload, int(recs[i].key), sizeof recs[i].payload);
    }
    lquicksort(reinterpret_cast<char*>(recs.data()), UInt32(recs.size()), SInt16(sizeof(Record)),
               recordGreater);
    for (size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].key, SInt32(i));
        EXPECT_EQ(recs[i].payload[sizeof recs[i].payload - 1], char(i));
    }
}

TEST(Text, ScanCaseCompareCopy) {
    // A character that is not found gives the index of the terminator, here 3, and not a negative
    // value.
    EXPECT_EQ(scnstr("abc", 'x'), 3);
    EXPECT_EQ(scnstr("abc", 'b'), 1);
    char s[] = "Hello, World 42";
    lower(s, 5);
    EXPECT_STREQ(s, "hello, World 42");
    upper(s, SInt16(sizeof s - 1));
    EXPECT_STREQ(s, "HELLO, WORLD 42");
    EXPECT_TRUE(cmpbuf("abcd", "abce", 3));
    EXPECT_FALSE(cmpbuf("abcd", "abce", 4));
    EXPECT_TRUE(cmpbuf("x", "y", 0));
    char out[16];
    char* end = cpystr(out, "copy");
    // The returned pointer stands on the terminating zero, where a further copy could continue the
    // text.
    EXPECT_EQ(end, out + 4);
    EXPECT_STREQ(out, "copy");
}

TEST(Text, IntegersToAndFromText) {
    struct {
        // -32768 is the critical case: its positive counterpart does not fit in 16 bits, so the
        // digits cannot come from simply negating it in that width.
        SInt16 v;
        const char* text;
    } cases[] = {{0, "0"}, {-305, "-305"}, {10000, "10000"}, {-32768, "-32768"}, {7, "7"}};
    for (auto& c : cases) {
        char buf[16];
        char* end = inttotext(buf, c.v);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(end, buf + std::strlen(c.text));
        EXPECT_EQ(texttoint(c.text), c.v);
    }
    // Characters that are not digits are skipped and do not end the number, so the 2 after the 'a'
    // still counts.
    EXPECT_EQ(texttoint("-1a2"), -12);
    EXPECT_EQ(texttoint(""), 0);
}

TEST(Text, PascalStringsCopyCompareAndConcatenateWithinCapacity) {
    unsigned char a[256] = {3, 'a', 'b', 'c'}, b[256] = {2, 'd', 'e'}, c[256];
    pstring::pstrcpy(c, a);
    EXPECT_TRUE(pstring::pcomp(a, c));
    pstring::pstrcat(c, b);
    EXPECT_EQ(c[0], 5);
    EXPECT_EQ(std::memcmp(c + 1, "abcde", 5), 0);
    EXPECT_FALSE(pstring::pcomp(a, c));

    // Appending past 255 characters keeps the string within its 256 bytes.
    unsigned char big[300], more[256];
    std::memset(big, 'x', sizeof big);
    big[0] = 250;
    more[0] = 10;
    std::memset(more + 1, 'y', 10);
    // Only five of the ten characters fit after the 250 present. Byte 255 is the last one written,
    // and byte 256 must keep its filler.
    pstring::pstrcat(big, more);
    EXPECT_EQ(big[0], 255);
    EXPECT_EQ(big[255], 'y');
    EXPECT_EQ(big[256], 'x');
}

// The top byte of a pixel is its transparency: 0xFF is empty and 0 is opaque. Weights run to
// 65535, and multiplying by 257 widens an 8-bit value to that range, since 255 * 257 = 65535. A
// weight of 128 * 257 over an empty pixel leaves 255 - 128 = 127, or 0x7F.
TEST(TransMix, FullWeightIntoEmptyPixelAndZeroWeightIntoOpaquePixel) {
    EXPECT_EQ(TransMix(0x00123456, 0xFF000000, 65535), 0x00123456u);
    EXPECT_EQ(TransMix(0x00ABCDEF, 0xFFFFFFFF, 65535), 0x00ABCDEFu);
    EXPECT_EQ(TransMix(0x00123456, 0x00A0B0C0, 0), 0x00A0B0C0u);
    // Half coverage over an empty pixel keeps the colour and half the transparency.
    EXPECT_EQ(TransMix(0x00102030, 0xFF000000, 128 * 257), 0x7F102030u);
    // Full weight over an opaque pixel replaces its colour.
    EXPECT_EQ(TransMix(0x00102030, 0x00FFFFFF, 65535), 0x00102030u);
}

TEST(TransMix, SameColourKeepsChannelsAndTakesNewTransparency) {
    const UInt32 r = TransMix(0x00406080, 0x80406080, 200 * 257);
    EXPECT_EQ(r & 0x00FFFFFFu, 0x00406080u);
    EXPECT_LT(r >> 24, 0x80u);
}

TEST(MinMax, CompareInTheirOwnWidth) {
    // Read as signed, 0xFFFFFFFF would be -1 and would win the comparison.
    EXPECT_EQ(KV_Min(UInt32(0xFFFFFFFF), UInt32(1)), 1u);
    EXPECT_EQ(KV_Min(SInt32(-1), SInt32(1)), -1);
    EXPECT_EQ(KV_Min(SInt16(-2), SInt16(3)), -2);
    EXPECT_EQ(KV_Max(SInt16(-2), SInt16(3)), 3);
    EXPECT_EQ(GetDoubleTime(), 32u);
}

TEST(Bounds, IncludeTheirEdges) {
    Bounds b;
    // Empty bounds start inverted, with the maximum near the lowest integer, so the first point
    // added sets all four edges.
    null_bounds(&b);
    EXPECT_EQ(b.max_x, -2147483647);
    BPoint p{3, 4};
    add_point_to_bounds(&p, &b);
    EXPECT_EQ(b.min_x, 3);
    EXPECT_EQ(b.min_y, 4);
    EXPECT_EQ(b.max_x, 3);
    EXPECT_EQ(b.max_y, 4);
    Bounds other{-1, 0, 10, 10};
    // The other rectangle already contains (3, 4), so the union equals it. The last checks thus
    // also show that bounds lie within themselves.
    add_bounds_to_bounds(&other, &b);
    EXPECT_TRUE(point_within_bounds(&p, &b));
    BPoint edge{10, 10}, out{11, 10};
    EXPECT_TRUE(point_within_bounds(&edge, &b));
    EXPECT_FALSE(point_within_bounds(&out, &b));
    // Sharing the single corner (10, 10) is enough not to be outside; starting at x = 11 is not.
    Bounds touching{10, 10, 20, 20}, apart{11, 0, 20, 5};
    EXPECT_FALSE(bounds_outside_bounds(&touching, &b));
    EXPECT_TRUE(bounds_outside_bounds(&apart, &b));
    EXPECT_TRUE(bounds_within_bounds(&other, &b));
    EXPECT_FALSE(bounds_within_bounds(&touching, &b));
}

TEST(ByteOrder, SwapsReverseTheBytesInPlace) {
    unsigned short s = 0x1234;
    short_swap(&s);
    EXPECT_EQ(s, 0x3412);
    UInt32 l = 0x11223344;
    long_swap(&l);
    EXPECT_EQ(l, 0x44332211u);
    UInt64 d = 0x0102030405060708ull;
    double_swap(&d);
    EXPECT_EQ(d, 0x0807060504030201ull);
    unsigned char three[3] = {1, 2, 3};
    Swap(3, three);
    EXPECT_EQ(three[0], 3);
}

}  // namespace
