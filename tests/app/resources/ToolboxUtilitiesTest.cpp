/*
 * Checks the small helpers for Pascal and C strings, number texts, rounding, colours, random
 * values and memory fills, mostly through tables of inputs and expected results. Number texts
 * depend on the global decimal_point, which a scoped guard sets and clears. Buffers are checked
 * beyond their expected end as well, so a write that runs too far shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/resources/ToolboxUtilities.h"
#include "core/KVRandom.h"
#include "platform/core/PascalStrings.h"

namespace {
std::string P(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Every test sees the point as the separator unless it sets another.
struct DecimalPoint {
    explicit DecimalPoint(char c) { decimal_point = c; }
    // Puts back zero and not the earlier character, so a guard nested in another would also wipe
    // the outer one's separator when it ends.
    ~DecimalPoint() { decimal_point = 0; }
};
}  // namespace

TEST(ToolboxUtilities, PascalAppendsKeepTheirBufferAndTheSafeFormStopsAt254) {
    struct Case {
        size_t a, b;
        int plain, safe;
    } cases[] = {{200, 55, 255, 254}, {200, 54, 254, 254}, {200, 53, 253, 253}, {200, 100, 255, 254}};
    for (const Case& c : cases) {
        // A full Pascal string takes 256 bytes, indexes 0 to 255. The extra byte at index 256
        // holds a marker that an append must not touch.
        unsigned char a[257], b[256], s[257];
        c2pstrcpy(a, std::string(c.a, 'a').c_str());
        c2pstrcpy(b, std::string(c.b, 'b').c_str());
        // Copied before the first append, so both forms start from the same 200 characters. With
        // 55 more, the plain form reaches 255 and the safe form stops at 254.
        std::memcpy(s, a, 256);
        a[256] = s[256] = 0x5A;
        pstrcat(a, b);
        safe_pstrcat(s, b);
        EXPECT_EQ(a[0], c.plain) << c.a << "+" << c.b;
        EXPECT_EQ(s[0], c.safe) << c.a << "+" << c.b;
        EXPECT_EQ(a[256], 0x5A);
        EXPECT_EQ(s[256], 0x5A);
    }
    Str255 x, y;
    c2pstrcpy(x, std::string(40, 'x').c_str());
    p31strcpy(y, x);
    EXPECT_EQ(y[0], 31);
    p32strcpy(y, x);
    EXPECT_EQ(y[0], 32);
    // A null source is accepted and gives an empty string.
    pstrcpy(y, nullptr);
    EXPECT_EQ(y[0], 0);
    c2pstrcpy(x, "Abc");
    c2pstrcpy(y, "abc");
    EXPECT_FALSE(pcomp(x, y));
    pstrcpy(y, x);
    EXPECT_TRUE(pcomp(x, y));
}

TEST(ToolboxUtilities, CStringsAndInPlaceConversions) {
    char s[64] = "world";
    // Puts the second text in front of the first, in place, so the buffer needs room for both;
    // strntac does the same with at most the given number of characters.
    strtac(s, "hello ");
    EXPECT_STREQ(s, "hello world");
    strntac(s, "abcdef", 2);
    EXPECT_STREQ(s, "abhello world");
    char blanks[] = "   7";
    remove_blanks(blanks);
    EXPECT_STREQ(blanks, "7");
    char text[16] = "name";
    // Converts in place: the characters move up by one to make room for the length byte, and
    // ToCstr moves them back.
    ToPstr(text);
    EXPECT_EQ(text[0], 4);
    EXPECT_STREQ(ToCstr(reinterpret_cast<unsigned char*>(text)), "name");
    DecimalPoint point('.');
    // The separator goes too once no decimals are left, so "7.00" becomes "7". A bare "0" has no
    // separator to stop at and ends up empty.
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"0.00", "0"}, {"12.50", "12.5"}, {"7.00", "7"}, {"0", ""}}) {
        char t[16];
        std::strcpy(t, in);
        remove_trailing_zeros(t);
        EXPECT_STREQ(t, out) << in;
    }
}

TEST(ToolboxUtilities, NumberTextsFollowTheDecimalSeparator) {
    struct Case {
        float value;
        bool percent;
        const char* point;
        // Values print with one decimal at most, and a zero decimal is dropped; 1234.6 is rounded
        // to a whole number instead.
        const char* comma;
    } cases[] = {{99.5f, false, "99.5", "99,5"}, {250.0f, false, "250", "250"},
                 {1234.6f, false, "1235", "1235"}, {12.5f, true, "12.5%", "12,5%"},
                 {7.0f, false, "7", "7"}};
    for (const Case& c : cases) {
        char out[64];
        {
            DecimalPoint point('.');
            float_percent_to_cstring_trimmed(c.value, out, c.percent);
            EXPECT_STREQ(out, c.point);
        }
        DecimalPoint comma(',');
        float_percent_to_cstring_trimmed(c.value, out, c.percent);
        EXPECT_STREQ(out, c.comma);
    }
    DecimalPoint comma(',');
    char out[256];
    float_itext(out, 3.14159f, 2);
    EXPECT_STREQ(out, "3,14");
    double_itext(out, 2.25);
    // One decimal is kept. 2.25 is exact in binary, a true tie, and it goes to the even digit 2.
    EXPECT_STREQ(out, "2,2");
    double_itext_prec(out, -1.5, 3);
    // A given precision is kept in full, trailing zeros included.
    EXPECT_STREQ(out, "-1,500");
    long_itext(out, -42);
    EXPECT_STREQ(out, "-42");
}

TEST(ToolboxUtilities, PercentTextsAreRightAlignedToThreeCharacters) {
    struct Case {
        short value;
        const char* padded;
        // The minus sign counts towards the three characters, so -5 gets one blank and -42 none.
        // The percent sign comes on top, and 9999 is wider than the field but is not cut.
        const char* trimmed;
    } cases[] = {{5, "  5%", "5%"},     {-5, " -5%", "-5%"},   {150, "150%", "150%"},
                 {42, " 42%", "42%"},   {-42, "-42%", "-42%"}, {9999, "9999%", "9999%"}};
    for (const Case& c : cases) {
        Str255 out;
        percent_to_pstring(c.value, out, true);
        EXPECT_EQ(P(out), c.padded);
        percent_to_pstring_trimmed(c.value, out, true);
        EXPECT_EQ(P(out), c.trimmed);
    }
    Str255 out;
    percent_to_pstring(5, out, false);
    EXPECT_EQ(P(out), "  5");
}

TEST(ToolboxUtilities, RoundingAndColours) {
    // Halves go towards zero here, as 3.5 giving 3 shows, while iround below takes them away from
    // zero.
    for (auto [x, r] : std::vector<std::pair<double, long>>{
             {2.5, 2}, {-2.5, -2}, {2.6, 3}, {-2.6, -3}, {0.4, 0}, {3.5, 3}})
        EXPECT_EQ(drnd(x), r) << x;
    for (auto [x, r] : std::vector<std::pair<float, short>>{{2.5f, 3}, {-2.5f, -3}, {2.4f, 2}})
        EXPECT_EQ(iround(x), r) << x;
    RGBColor c;
    // Each 8-bit part is repeated in both halves of its 16-bit component, so 0x80 becomes 0x8080
    // and 0xFF reaches the full 0xFFFF.
    make_RGBColor(&c, 0x00FF8000);
    EXPECT_EQ(c.red, 0xFFFF);
    EXPECT_EQ(c.green, 0x8080);
    EXPECT_EQ(c.blue, 0);
}

TEST(ToolboxUtilities, ConcentratedRandomStaysBetweenZeroAndOne) {
    // A fixed seed makes the count below repeatable.
    KVSetRandomSeed(12345);
    long below_quarter = 0;
    for (int i = 0; i < 2000; ++i) {
        const Fixed f = ConcFixRand();
        ASSERT_GE(f, 0);
        ASSERT_LE(f, 0x10000);
        // In 16.16 fixed point 0x10000 is one and 0x4000 a quarter. An even spread would put about
        // 500 of the 2000 values here, so a count above 600 shows the concentration.
        if (f < 0x4000) ++below_quarter;
    }
    // Twice the distance of a mean of three from the middle: far more often small than large.
    EXPECT_GT(below_quarter, 600);
}

TEST(ToolboxUtilities, FillShortFillsExactlyCountFromAnyStart) {
    std::vector<short> buffer(80, 7);
    // The starts shift the address by 0, 2, 6 and 16 bytes, and the counts lie on both sides of 8.
    // The longest fill ends at 8 + 60 = 68, leaving untouched elements behind it to check.
    for (int start : {0, 1, 3, 8}) {
        for (UInt16 count : {0, 1, 7, 8, 9, 33, 60}) {
            std::fill(buffer.begin(), buffer.end(), 7);
            fillshort(buffer.data() + start, count, -2);
            for (int i = 0; i < 80; ++i)
                ASSERT_EQ(buffer[i], (i >= start && i < start + count) ? -2 : 7)
                    << start << " " << count << " " << i;
        }
    }
    // An odd address takes single stores.
    std::vector<char> raw(64, 0);
    auto* odd = reinterpret_cast<short*>(raw.data() + 1);
    // Twenty shorts from byte 1 cover bytes 1 to 40, so bytes 0 and 41 must stay zero. Both halves
    // of the value are 1, which makes the check independent of byte order.
    fillshort(odd, 20, 0x0101);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[40], 1);
    EXPECT_EQ(raw[41], 0);
}

TEST(ToolboxUtilities, SystemVersionAndCancelFlag) {
    GetMacOSVersion();
    EXPECT_GE(MacOsVersion, 0x1040);
    EXPECT_TRUE(systemX);
    aborted = false;
    EXPECT_FALSE(test_abort());
    aborted = true;
    EXPECT_TRUE(test_abort());  // a cancel seen stays seen until cleared
    // The flag is global and test_abort does not clear it, so it is reset here for whatever runs
    // next.
    aborted = false;
}
