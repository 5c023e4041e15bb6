/*
 * Tests the conversions between C strings and Pascal strings, whose first byte is the length, and
 * the reading and writing of big-endian integers. Capacities given to the converters are whole
 * buffer sizes, and text too long for one is cut rather than refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/ByteOrder.h"
#include "platform/core/PascalStrings.h"

namespace {

std::string pstr(ConstStringPtr p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length byte uses one place of the capacity: 4 leaves room for 3 characters, 256 for 255 and
// 1 for none.
TEST(PascalStrings, CToPascalTruncatesToCapacity) {
    struct Case {
        std::string in;
        size_t capacity;
        std::string out;
    } cases[] = {
        {"", 256, ""},        {"abc", 256, "abc"},
        {"abcdef", 4, "abc"}, {std::string(300, 'x'), 256, std::string(255, 'x')},
        {"abc", 1, ""},
    };
    for (const auto& c : cases) {
        Str255 p;
        CopyCStringToPascal(c.in.c_str(), p, c.capacity);
        EXPECT_EQ(pstr(p), c.out) << c.in.size() << " into " << c.capacity;
    }
}

TEST(PascalStrings, PascalToCTerminatesWithinCapacity) {
    Str255 p;
    c2pstrcpy(p, "hello");
    char small[4];
    CopyPascalStringToC(p, small, sizeof small);
    EXPECT_STREQ(small, "hel");
    char big[256];
    p2cstrcpy(big, p);
    EXPECT_STREQ(big, "hello");
}

TEST(PascalStrings, InPlaceConversionsRoundTrip) {
    char buf[16] = "lumivar";
    // Seven characters take eight bytes either way, with a length byte in front or a terminator
    // behind, so the same buffer serves both.
    StringPtr p = c2pstr(buf);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(pstr(p), "lumivar");
    EXPECT_STREQ(p2cstr(p), "lumivar");
}

TEST(PascalStrings, ConcatenateAndCompare) {
    Str255 a, b;
    c2pstrcpy(a, "abc");
    c2pstrcpy(b, "abd");
    EXPECT_LT(PLstrcmp(a, b), 0);
    EXPECT_GT(PLstrcmp(b, a), 0);
    Str255 ab;
    c2pstrcpy(ab, "ab");
    EXPECT_GT(PLstrcmp(a, ab), 0);
    PLstrcpy(b, a);
    EXPECT_EQ(PLstrcmp(a, b), 0);
    PLstrcat(a, b);
    EXPECT_EQ(pstr(a), "abcabc");

    Str255 full;
    CopyCStringToPascal(std::string(250, 'y').c_str(), full);
    // 250 + 6 characters would be 256, one more than a length byte can hold, so the last c is
    // dropped.
    PLstrcat(full, a);
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(pstr(full).substr(250), "abcab");
}

TEST(ByteOrder, BigEndianBuffers) {
    unsigned char buf[8];
    WriteBigEndian32(buf, 0x12345678u);
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(buf[3], 0x78);
    EXPECT_EQ(ReadBigEndian32(buf), 0x12345678u);
    WriteBigEndian16(buf, 0xBEEF);
    EXPECT_EQ(ReadBigEndian16(buf), 0xBEEF);
    WriteBigEndian64(buf, 0x0102030405060708ull);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[7], 8);
    EXPECT_EQ(ReadBigEndian64(buf), 0x0102030405060708ull);
    // Holds whichever byte order the machine has, as the two conversions cancel out.
    EXPECT_EQ(EndianU32_NtoB(EndianU32_BtoN(0xCAFEBABEu)), 0xCAFEBABEu);
    EXPECT_EQ(EndianS16_BtoN(EndianS16_NtoB(-2)), -2);
    static_assert(FOUR_CHAR_CODE("ram ") == 0x72616D20u);
    static_assert(FOUR_CHAR_CODE("ram ") == 'ram ');
}

}  // namespace
